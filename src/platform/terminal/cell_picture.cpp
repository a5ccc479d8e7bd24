// The canvas as terminal cells: layout, sampling and the changed cells' escape sequences.
#include "platform/terminal/cell_picture.h"

#include "platform/terminal/escape_sequences.h"

namespace platform::terminal {

// The result depends only on the terminal's size, so one layout serves every frame until that
// changes. The picture is measured in columns across and in dots down, two dots to a row.
void lay_out_cells(int columns, int rows, CellLayout& layout) {
    // These limits keep the lookup tables here and the row buffers in fill_cells within their
    // arrays, and rule out a division by zero. Later code takes the size from the layout, not from
    // the caller's numbers.
    columns = columns < 1 ? 1 : columns > max_columns ? max_columns : columns;
    rows = rows < 1 ? 1 : rows > max_rows ? max_rows : rows;
    layout.columns = columns;
    layout.rows = rows;
    const int dots = 2 * rows;
    int width, height;
    // Both directions must hold the full picture. A 700 x 250 terminal gives across 2 and down 2,
    // so 640 columns by 480 dots, placed at column 30 and dot 10.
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
    // With 240 dots for 200 canvas rows, the first six dots take rows 0, 1, 2, 2, 3, 4. The
    // quotient stays below frame_height, so no dot reads past the canvas.
    for (int y = 0; y < height; ++y)
        layout.canvas_row[y] = std::uint8_t((2 * y + 1) * frame_height / (2 * height));
}

// The caller's array must hold layout.rows * layout.columns cells, and the layout must already be
// filled in.
void fill_cells(const std::uint8_t* canvas, const CellLayout& layout, Cell* cells) {
    const host::PictureRect& picture = layout.picture;
    for (int row = 0; row < layout.rows; ++row) {
        Cell* line = cells + row * layout.columns;
        std::uint8_t upper_row[max_columns];
        std::uint8_t lower_row[max_columns];
        for (int half = 0; half < 2; ++half) {
            std::uint8_t* dots = half ? lower_row : upper_row;
            // Negative above the picture. The test is made for each dot, so a picture may begin or
            // end in the middle of a cell.
            const int y = 2 * row + half - picture.y;
            // Zeroed before the skip below, so that dots outside the picture are index 0 and not
            // leftover stack contents.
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
    // A relative move needs a known column on the same row: from column 10 to 14 it is CSI 4 C. An
    // unknown position is -1, matches no row and gets the absolute form.
    if (screen.cursor_row == row && screen.cursor_column >= 0 && screen.cursor_column < column)
        escape::put_cursor_forward(column - screen.cursor_column, out);
    else
        escape::put_cursor_position(row, column, out);
    screen.cursor_row = row;
    screen.cursor_column = column;
}

// Sets the foreground (or -1: leave it) and the background, as far as they differ.
void set_colours(CellScreen& screen, ColourForm form, std::int64_t foreground, std::int64_t background,
                 OutputBuffer& out) {
    const bool new_foreground = foreground >= 0 && foreground != screen.foreground;
    const bool new_background = background != screen.background;
    // With neither colour to send, put_colours would write a bare CSI m, which resets all
    // attributes.
    if (!new_foreground && !new_background) return;
    escape::put_colours(form == ColourForm::truecolour, new_foreground ? foreground : -1,
                        new_background ? background : -1, out);
    // Only what was sent is recorded; a space leaves the foreground standing for a later half
    // block to reuse.
    if (new_foreground) screen.foreground = foreground;
    if (new_background) screen.background = background;
}

const CellColours& indices_as_colours() {
    static const CellColours colours = [] {
        CellColours made;
        use_indices(made);
        return made;
    }();
    return colours;
}

}  // namespace

void use_indices(CellColours& colours) {
    colours.form = ColourForm::indexed;
    for (int index = 0; index < 256; ++index) colours.of[index] = std::uint32_t(index);
}

std::uint8_t nearest_cube_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    auto nearest_level = [&](int value) {
        int best = 0;
        // A tie keeps the lower level: 115 lies 20 from both 95 and 135 and becomes 95.
        for (int i = 1; i < 6; ++i)
            if ((value - levels[i]) * (value - levels[i]) < (value - levels[best]) * (value - levels[best])) best = i;
        return best;
    };
    auto distance = [&](int r, int g, int b) {
        return (red - r) * (red - r) + (green - g) * (green - g) + (blue - b) * (blue - b);
    };
    const int r = nearest_level(red), g = nearest_level(green), b = nearest_level(blue);
    int best = 16 + 36 * r + 6 * g + b;
    int best_distance = distance(levels[r], levels[g], levels[b]);
    for (int grey = 0; grey < 24; ++grey) {
        const int level = 8 + 10 * grey;
        // Grey must be strictly nearer to win. For 128, 128, 128 the cube offers 135 at distance
        // 147, but grey 12 is exactly 128, so the result is 244.
        if (distance(level, level, level) < best_distance) {
            best = 232 + grey;
            best_distance = distance(level, level, level);
        }
    }
    return std::uint8_t(best);
}

// Fills all 256 entries, since the array has no initial values.
void use_registers(const DacEntry* registers, ColourForm form, CellColours& colours) {
    colours.form = form;
    for (int index = 0; index < 256; ++index) {
        const Rgb8 shown = widened(registers[index]);
        colours.of[index] = form == ColourForm::truecolour ? std::uint32_t(shown.red << 16 | shown.green << 8 | shown.blue)
                          : form == ColourForm::cube       ? nearest_cube_colour(shown.red, shown.green, shown.blue)
                                                           : std::uint32_t(index);
    }
}

int encode_changed_cells(const Cell* cells, const CellLayout& layout, CellScreen& screen,
                         OutputBuffer& out) {
    return encode_changed_cells(cells, layout, indices_as_colours(), screen, out);
}

// Stored cells are found by row * columns and compared by number alone, so a new layout or colour
// form needs a screen with valid false.
int encode_changed_cells(const Cell* cells, const CellLayout& layout, const CellColours& colours,
                         CellScreen& screen, OutputBuffer& out) {
    int written = 0;
    for (int row = 0; row < layout.rows; ++row) {
        const int first = row * layout.columns;
        for (int column = 0; column < layout.columns; ++column) {
            const Cell cell = cells[first + column];
            const std::uint32_t upper = colours.of[cell & 0xFF];
            const std::uint32_t lower = colours.of[cell >> 8];
            // Colours are compared, not indices, so a palette change alone rewrites the affected
            // cells.
            const std::uint64_t shown = upper | std::uint64_t(lower) << 32;
            if (screen.valid && screen.shown[first + column] == shown) continue;
            move_cursor(screen, row, column, out);
            // Two different indices drawn in the same colour also become a space, which needs no
            // foreground.
            if (upper == lower) {
                set_colours(screen, colours.form, -1, lower, out);
                out.put(' ');
            } else {
                set_colours(screen, colours.form, upper, lower, out);
                out.put("\xE2\x96\x80");  // U+2580 upper half block
            }
            screen.shown[first + column] = shown;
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
