// The canvas as terminal cells: layout, sampling and the changed cells' escape sequences.
#include "platform/terminal/cell_picture.h"

namespace platform::terminal {

// Fills layout for fill_cells and encode_changed_cells: the size used, the centred picture
// rectangle and the two tables that map picture dots to canvas pixels. The clamping keeps the
// table indices within max_columns and 2 * max_rows.
void lay_out_cells(int columns, int rows, CellLayout& layout) {
    columns = columns < 1 ? 1 : columns > max_columns ? max_columns : columns;
    rows = rows < 1 ? 1 : rows > max_rows ? max_rows : rows;
    layout.columns = columns;
    layout.rows = rows;
    const int dots = 2 * rows;
    int width, height;
    // The smaller whole multiple wins so both directions fit. For 700 x 250 cells, across and down
    // are both 2, giving 640 columns by 480 dots, placed at column 30 and dot 10 of 500.
    if (columns >= full_picture_columns && rows >= full_picture_rows) {
        const int across = columns / full_picture_columns;
        const int down = rows / full_picture_rows;
        const int scale = across < down ? across : down;
        width = full_picture_columns * scale;
        height = 2 * full_picture_rows * scale;
    } else {
        const host::PictureRect fit = host::fit_picture(columns, dots);
        width = fit.width;
        height = fit.height;
    }
    layout.picture = host::PictureRect{(columns - width) / 2, (dots - height) / 2, width, height};
    // The canvas pixel under each dot's centre: (i + 1/2) * canvas / picture, rounded down.
    for (int x = 0; x < width; ++x)
        layout.canvas_column[x] = std::uint16_t((2 * x + 1) * frame_width / (2 * width));
    // At height 240, dots 0 to 5 take canvas rows 0, 1, 2, 2, 3, 4.
    for (int y = 0; y < height; ++y)
        layout.canvas_row[y] = std::uint8_t((2 * y + 1) * frame_height / (2 * height));
}

// Builds each terminal row from two rows of dots, upper then lower, and packs them into cells. The
// cells array must hold layout.rows * layout.columns entries.
void fill_cells(const std::uint8_t* canvas, const CellLayout& layout, Cell* cells) {
    const host::PictureRect& picture = layout.picture;
    for (int row = 0; row < layout.rows; ++row) {
        Cell* line = cells + row * layout.columns;
        std::uint8_t upper_row[max_columns];
        std::uint8_t lower_row[max_columns];
        for (int half = 0; half < 2; ++half) {
            std::uint8_t* dots = half ? lower_row : upper_row;
            // The dot row relative to the picture. With 121 rows the picture starts at dot 1, so
            // the first cell row has border above and canvas row 0 below.
            const int y = 2 * row + half - picture.y;
            // Zeroing comes before the range check, so dots beside, above and below the picture
            // stay index 0.
            for (int column = 0; column < layout.columns; ++column) dots[column] = 0;
            if (y < 0 || y >= picture.height) continue;
            const std::uint8_t* source = canvas + layout.canvas_row[y] * frame_width;
            for (int x = 0; x < picture.width; ++x)
                dots[picture.x + x] = source[layout.canvas_column[x]];
        }
        for (int column = 0; column < layout.columns; ++column)
            line[column] = make_cell(upper_row[column], lower_row[column]);
    }
}

namespace {

// Moves the cursor to (row, column), 0-based, in the fewest bytes that say it for certain.
void move_cursor(CellScreen& screen, int row, int column, OutputBuffer& out) {
    if (screen.cursor_row == row && screen.cursor_column == column) return;
    out.put("\033[");
    // An unknown position is -1 and fails this test, so the absolute form is sent. From column 10
    // to 13 in the same row this sends ESC [3C; a step of one omits the count, which defaults to
    // 1.
    if (screen.cursor_row == row && screen.cursor_column >= 0 && screen.cursor_column < column) {
        const int ahead = column - screen.cursor_column;
        if (ahead > 1) out.put_decimal(unsigned(ahead));
        out.put('C');
    } else {
        // The terminal counts from 1 and a missing column means 1, so row 4, column 0 becomes ESC
        // [5H.
        out.put_decimal(unsigned(row + 1));
        if (column > 0) {
            out.put(';');
            out.put_decimal(unsigned(column + 1));
        }
        out.put('H');
    }
    screen.cursor_row = row;
    screen.cursor_column = column;
}

// Sets the foreground (or -1: leave it) and the background, as far as they differ.
void set_colours(CellScreen& screen, int foreground, int background, OutputBuffer& out) {
    // Both changes share one sequence, such as ESC [38;5;15;48;5;4m. Unknown colours are -1 and
    // differ from every palette index, so the first use sends them.
    const bool new_foreground = foreground >= 0 && foreground != screen.foreground;
    const bool new_background = background != screen.background;
    if (!new_foreground && !new_background) return;
    out.put("\033[");
    if (new_foreground) {
        out.put("38;5;");
        out.put_decimal(unsigned(foreground));
        screen.foreground = foreground;
        if (new_background) out.put(';');
    }
    if (new_background) {
        out.put("48;5;");
        out.put_decimal(unsigned(background));
        screen.background = background;
    }
    out.put('m');
}

}  // namespace

// The cursor and colours in screen carry over between calls, so the output must reach the terminal
// complete and in order. shown is indexed by layout.columns: after a change of layout, valid must
// be false before the next call.
int encode_changed_cells(const Cell* cells, const CellLayout& layout, CellScreen& screen,
                         OutputBuffer& out) {
    int written = 0;
    for (int row = 0; row < layout.rows; ++row) {
        const int first = row * layout.columns;
        for (int column = 0; column < layout.columns; ++column) {
            const Cell cell = cells[first + column];
            if (screen.valid && screen.shown[first + column] == cell) continue;
            const int upper = cell & 0xFF;
            const int lower = cell >> 8;
            move_cursor(screen, row, column, out);
            if (upper == lower) {
                // A space shows no foreground, so the last one sent stays recorded for a later
                // half block to reuse.
                set_colours(screen, -1, lower, out);
                out.put(' ');
            } else {
                set_colours(screen, upper, lower, out);
                out.put("\xE2\x96\x80");  // U+2580 upper half block
            }
            screen.shown[first + column] = cell;
            ++written;
            // After the last column a terminal may wrap at once or only at the next
            // character: the cursor's place is not known for certain.
            if (column + 1 < layout.columns)
                ++screen.cursor_column;
            else
                screen.cursor_row = screen.cursor_column = -1;
        }
    }
    screen.valid = true;
    return written;
}

}  // namespace platform::terminal
