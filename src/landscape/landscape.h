// Landscape assembly: advert's 4 x 3 plasma tiles, their seams, the blur and the recentring.
#pragma once

namespace landscape {

// How far recentring moves the picture to the right, in columns.
constexpr unsigned recentre_shift_columns = 30;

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
