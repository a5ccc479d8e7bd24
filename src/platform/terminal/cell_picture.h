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
#pragma once

#include <cstdint>

#include "platform/frame_format.h"
#include "platform/host/picture_fit.h"
#include "platform/terminal/output_buffer.h"

namespace platform::terminal {

// The largest terminal laid out; a larger one keeps its right and lower part unused.
constexpr int max_columns = 1024;
constexpr int max_rows = 512;
constexpr int max_cells = max_columns * max_rows;

// The full picture's size in cells.
constexpr int full_picture_columns = 320;
constexpr int full_picture_rows = 120;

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

// What the encoder takes the terminal to hold: its cells, and the cursor and colours left by
// what was sent last. A fresh one (or after clearing the screen) knows nothing.
struct CellScreen {
    bool valid = false;     // shown holds what the terminal shows
    int cursor_row = -1;    // -1: not known
    int cursor_column = -1;
    int foreground = -1;    // -1: not known
    int background = -1;
    Cell shown[max_cells];
};

// Called for each frame to show. Writes the cells of `cells` that differ from what screen
// holds (all of them when it holds nothing), and records them there. Returns the number of
// cells written.
int encode_changed_cells(const Cell* cells, const CellLayout& layout, CellScreen& screen,
                         OutputBuffer& out);

}  // namespace platform::terminal
