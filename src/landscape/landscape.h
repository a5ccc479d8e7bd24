// Landscape assembly: advert's 4 x 3 plasma tiles, their seams, the blur and the recentring.
#pragma once

#include "display/display.h"

namespace landscape {

// The tile grid: 4 x 3 tiles side by side (their edges are not shared), from the canvas's top
// left corner.
constexpr unsigned tile_step = 65;
constexpr unsigned tile_columns = 4;
constexpr unsigned tile_rows = 3;
constexpr unsigned landscape_width = tile_columns * tile_step;  // 260
constexpr unsigned landscape_height = tile_rows * tile_step;    // 195

// How far recentring moves the picture to the right, in columns, and the rows at the top that
// it blanks.
constexpr unsigned recentre_shift_columns = 30;
constexpr unsigned recentre_blank_rows = 2;
// Recentring's canvas work as two block operations: recentre_move_bytes moved from offset 1
// to offset 1 + recentre_shift_columns, then recentre_fill_bytes from offset 0 set to 0.
constexpr unsigned recentre_move_bytes =
    (landscape_height - 1) * display::screen_width + landscape_width;  // 62,340
constexpr unsigned recentre_fill_bytes =
    recentre_blank_rows * display::screen_width + recentre_shift_columns;  // 670

// Called first in the build, on a canvas just cleared by the mode switch and with the random
// source seeded. Writes the 48 tile corners, each seam-facing pair tied within -2..+2.
void seed_tile_corners();

// Called after seed_tile_corners. Grows the 12 tiles with the intro rule, row by row, left to
// right, so each tile's top and left borders blend with the finished tiles there.
void grow_tiles();

// Called after grow_tiles. Averages the seam columns twice and the seam rows once, in place.
void smooth_seams();

// Called after smooth_seams. Two in-place passes of a vertical then a horizontal average over
// columns 0..259 of rows 0..194; writes nothing outside them.
void blur_landscape();

// Called after the block logo is drawn, with columns 260..319 of rows 0..194 all 0. Moves the
// picture 30 columns right (rows 2..194 survive) and blanks rows 0, 1 and the left margin.
void recentre_picture();

}  // namespace landscape
