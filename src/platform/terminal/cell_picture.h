// The 320 x 200 canvas as terminal cells: two pixels a cell, in half blocks and 256 colours.
//
// Each cell is the upper half block U+2580 with the foreground the upper pixel's palette
// index and the background the lower one's (SGR 38;5;n and 48;5;n); a cell whose two pixels
// are alike is a space in that background. Cells are about twice as tall as wide, so a half
// cell is a square dot. The VGA's 320 x 200 filled a 4:3 screen, so the whole picture is 320
// columns by 240 dots, 120 rows: each 5 canvas rows are shown as 6 dots, the middle one of
// the five twice. A terminal of at least 320 x 120 cells gets the largest whole multiple of
// that which fits; a smaller one the largest 4:3 picture that fits, each dot the canvas pixel
// nearest its centre. The picture is centred, and around it the cells are palette index 0,
// as the VGA's overscan border shows register 0.
//
// The colours the cells carry are the palette indices themselves where the terminal's
// palette is the DAC (the palette path), or, where it cannot be (the direct path), each
// register's colour: 24-bit (SGR 38;2;r;g;b) or the nearest of the 256-colour cube and grey
// ramp (16 to 255, not the sixteen a terminal's theme recolours). Then a palette change
// rewrites the cells whose colour changed, which is what a terminal video player costs.
#pragma once

#include <cstdint>

#include "platform/frame_format.h"
#include "platform/platform.h"
#include "platform/host/picture_fit.h"
#include "platform/terminal/output_buffer.h"

namespace platform::terminal {

// The largest terminal laid out; a larger one keeps its right and lower part unused.
constexpr int max_columns = 1024;
constexpr int max_rows = 512;
constexpr int max_cells = max_columns * max_rows;

// The full picture's size in cells: a column for each canvas pixel, and the 4:3 unit
// picture's 240 dots two to a cell.
constexpr int full_picture_columns = frame_width;
constexpr int full_picture_rows = host::unit_picture_height / 2;

// One cell's two palette indices: upper | lower << 8.
using Cell = std::uint16_t;
constexpr Cell make_cell(std::uint8_t upper, std::uint8_t lower) {
    return Cell(upper | lower << 8);
}

struct CellLayout {
    int columns = 0;                 // the terminal's size used, in cells
    int rows = 0;
    host::PictureRect picture{0, 0, 0, 0};  // in columns and dots (half rows) of the terminal
    std::uint16_t canvas_column[max_columns];  // for each of the picture's columns
    std::uint8_t canvas_row[2 * max_rows];     // for each of the picture's dot rows
};

// Called when the terminal's size is known or changes. Lays the picture out on columns x rows
// cells (each at least 1; capped at max_columns x max_rows).
void lay_out_cells(int columns, int rows, CellLayout& layout);

// Called for each frame to show. The cells of the whole terminal, row by row.
void fill_cells(const std::uint8_t* canvas, const CellLayout& layout, Cell* cells);

// How the cells' colours are written.
enum class ColourForm : std::uint8_t {
    indexed,     // the palette index: SGR 38;5;n, the terminal's palette the DAC
    cube,        // the register's colour, the nearest of 16..255: SGR 38;5;n
    truecolour,  // the register's colour, 24-bit: SGR 38;2;r;g;b
};

// The colour each palette index is drawn in.
struct CellColours {
    ColourForm form = ColourForm::indexed;
    std::uint32_t of[256];  // indexed and cube: 0..255; truecolour: 0xRRGGBB
};

// Called once for the palette path: each index is itself.
void use_indices(CellColours& colours);
// Called for each frame to show on the direct path: each index the colour its register holds.
void use_registers(const DacEntry* registers, ColourForm form, CellColours& colours);
// The nearest colour of the 256-colour cube and grey ramp (16..255) to 8-bit red, green, blue.
std::uint8_t nearest_cube_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// What the encoder takes the terminal to hold: its cells' colours, and the cursor and colours
// left by what was sent last. A fresh one (or after clearing the screen) knows nothing.
struct CellScreen {
    bool valid = false;     // shown holds what the terminal shows
    int cursor_row = -1;    // -1: not known
    int cursor_column = -1;
    std::int64_t foreground = -1;  // -1: not known
    std::int64_t background = -1;
    std::uint64_t shown[max_cells];  // upper colour | lower colour << 32
};

// Called for each frame to show. Writes the cells of `cells` whose colours (through colours)
// differ from what screen holds (all of them when it holds nothing), and records them there.
// Returns the number of cells written.
int encode_changed_cells(const Cell* cells, const CellLayout& layout, const CellColours& colours,
                         CellScreen& screen, OutputBuffer& out);
// The same with each index its own colour (the palette path).
int encode_changed_cells(const Cell* cells, const CellLayout& layout, CellScreen& screen,
                         OutputBuffer& out);

}  // namespace platform::terminal
