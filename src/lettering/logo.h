// The block logo: the board's short name KVD as solid block letters in the logo colour.
#pragma once

namespace lettering {

// Called once in the build, after the blur and before recentring. Writes the letters K, V
// and D with the value 1 into columns 20..226 of rows 21..80; reads nothing, and leaves every
// byte outside the letters as it was. Drawing it twice leaves the same canvas.
void draw_block_logo();

}  // namespace lettering
