// The lettering strips: the telephone number down the left margin, the board's name down the right.
#pragma once

#include "lettering/font.h"

namespace lettering {

// The strips' screen columns: a glyph's 11 rows lie across each strip, its top to the edge.
constexpr int left_strip_first_column = 9;
constexpr int left_strip_last_column = left_strip_first_column + glyph_rows - 1;    // 19
constexpr int right_strip_last_column = 309;
constexpr int right_strip_first_column = right_strip_last_column - (glyph_rows - 1);  // 299

// The right strip's text: letters and spaces, ending on the screen (9 rows a letter, 3 a space).
constexpr char right_strip_text[] = "CORVISHAM";

// Called after recentring. Writes the telephone number (area code, hyphen, exchange, hyphen,
// line) in digit glyphs turned a quarter counter-clockwise, read upward in columns 9..19 of
// rows 10..185; each pixel holds its screen row.
void draw_left_strip();

// Called after draw_left_strip. Writes right_strip_text in letter glyphs turned a quarter
// clockwise, read downward in columns 299..309 from row 3; each pixel holds 200 - its row.
void draw_right_strip();

}  // namespace lettering
