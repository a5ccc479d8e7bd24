// The block logo: the board's short name KVD as solid block letters in the logo colour.
#pragma once

#include <cstdint>

namespace lettering {

// The logo's box on the canvas as it is drawn; recentring then moves it 30 columns right.
constexpr int logo_first_column = 20;
constexpr int logo_last_column = 226;
constexpr int logo_top_row = 21;
constexpr int logo_bottom_row = 80;  // the baseline
constexpr std::uint8_t logo_colour = 1;

// Called once in the build, after the blur and before recentring. Writes the letters K, V
// and D with the value 1 into columns 20..226 of rows 21..80; reads nothing, and leaves every
// byte outside the letters as it was. Drawing it twice leaves the same canvas.
void draw_block_logo();

}  // namespace lettering
