// The stroke font of the lettering strips: one-pixel glyphs made of row and column strokes.
#pragma once

#include <cstdint>

namespace lettering {

// A straight run one pixel thick, both ends included: along glyph row `line` over columns
// from..to, or along glyph column `line` over rows from..to.
struct Stroke {
    bool along_row;
    std::uint8_t line;
    std::uint8_t from, to;
};

constexpr int max_strokes = 7;

struct Glyph {
    char character;
    std::uint8_t stroke_count;
    Stroke strokes[max_strokes];
};

constexpr int glyph_rows = 11;          // glyph row 0 is the top, row 10 the bottom
constexpr int digit_glyph_columns = 11;
constexpr int letter_glyph_columns = 7;

// Called by the left strip: the 11 x 11 glyph of a digit or the hyphen, or nullptr.
const Glyph* find_digit_glyph(char character);

// Called by the right strip: the 7 x 11 glyph of a capital letter, or nullptr.
const Glyph* find_letter_glyph(char character);

// Calls plot(r, c) for every pixel of every stroke of the glyph; a pixel shared by two
// strokes comes twice.
template <typename Plot>
void for_each_glyph_pixel(const Glyph& glyph, Plot plot) {
    for (int i = 0; i < glyph.stroke_count; ++i) {
        const Stroke& s = glyph.strokes[i];
        for (int n = s.from; n <= s.to; ++n) {
            if (s.along_row)
                plot(int(s.line), n);
            else
                plot(n, int(s.line));
        }
    }
}

}  // namespace lettering
