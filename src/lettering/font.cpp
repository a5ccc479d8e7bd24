// The stroke font's glyph tables: bars on rows 0, 5 and 10, stems on the sides or the centre.
#include "lettering/font.h"

namespace lettering {
namespace {

constexpr Stroke row(int r, int from, int to) {
    return {true, std::uint8_t(r), std::uint8_t(from), std::uint8_t(to)};
}
constexpr Stroke column(int c, int from, int to) {
    return {false, std::uint8_t(c), std::uint8_t(from), std::uint8_t(to)};
}

// 11 x 11: the digits and the hyphen. 2 and 8 follow the others: 2 is 5 mirrored, 8 is 0
// with a middle bar.
constexpr Glyph digit_glyphs[] = {
    {'0', 4, {row(0, 0, 10), row(10, 0, 10), column(0, 0, 10), column(10, 0, 10)}},
    {'1', 3, {row(0, 0, 5), column(5, 0, 10), row(10, 0, 10)}},
    {'2', 5, {row(0, 0, 10), row(5, 0, 10), row(10, 0, 10), column(10, 0, 5), column(0, 5, 10)}},
    {'3', 4, {row(0, 0, 10), row(5, 5, 10), row(10, 0, 10), column(10, 0, 10)}},
    {'4', 3, {column(0, 0, 5), row(5, 0, 10), column(10, 0, 10)}},
    {'5', 5, {row(0, 0, 10), row(5, 0, 10), row(10, 0, 10), column(0, 0, 5), column(10, 5, 10)}},
    {'6', 5, {row(0, 0, 10), row(5, 0, 10), row(10, 0, 10), column(0, 0, 10), column(10, 5, 10)}},
    {'7', 2, {row(0, 0, 10), column(10, 0, 10)}},
    {'8', 5, {row(0, 0, 10), row(5, 0, 10), row(10, 0, 10), column(0, 0, 10), column(10, 0, 10)}},
    {'9', 5, {row(0, 0, 10), row(5, 0, 10), row(10, 0, 10), column(0, 0, 5), column(10, 0, 10)}},
    {'-', 1, {row(5, 0, 10)}},
};

// 7 x 11: capital letters. The V is the one slanted glyph, three steps a side closed by a
// single pixel; the R's leg stands one column inside its bowl.
constexpr Glyph letter_glyphs[] = {
    {'A', 4, {row(0, 0, 6), row(5, 0, 6), column(0, 0, 10), column(6, 0, 10)}},
    {'B', 6, {row(0, 0, 5), row(5, 0, 6), row(10, 0, 6), column(0, 0, 10), column(5, 0, 5),
              column(6, 5, 10)}},
    {'C', 3, {row(0, 0, 6), row(10, 0, 6), column(0, 0, 10)}},
    {'E', 4, {row(0, 0, 6), row(5, 0, 6), row(10, 0, 6), column(0, 0, 10)}},
    {'F', 3, {row(0, 0, 6), row(5, 0, 6), column(0, 0, 10)}},
    {'G', 5, {row(0, 0, 6), row(10, 0, 6), column(0, 0, 10), row(5, 3, 6), column(6, 5, 10)}},
    {'H', 3, {row(5, 0, 6), column(0, 0, 10), column(6, 0, 10)}},
    {'I', 3, {row(0, 0, 6), row(10, 0, 6), column(3, 0, 10)}},
    {'J', 3, {column(6, 0, 10), row(10, 0, 6), column(0, 5, 10)}},
    {'L', 2, {column(0, 0, 10), row(10, 0, 6)}},
    {'M', 4, {row(0, 0, 6), column(0, 0, 10), column(3, 0, 5), column(6, 0, 10)}},
    {'O', 4, {row(0, 0, 6), row(10, 0, 6), column(0, 0, 10), column(6, 0, 10)}},
    {'P', 4, {row(0, 0, 6), row(5, 0, 6), column(0, 0, 10), column(6, 0, 5)}},
    {'R', 5, {row(0, 0, 6), row(5, 0, 6), column(0, 0, 10), column(6, 0, 5), column(5, 5, 10)}},
    {'S', 5, {row(0, 0, 6), row(5, 0, 6), row(10, 0, 6), column(0, 0, 5), column(6, 5, 10)}},
    {'T', 2, {row(0, 0, 6), column(3, 0, 10)}},
    {'U', 3, {column(0, 0, 10), column(6, 0, 10), row(10, 0, 6)}},
    {'V', 7, {column(0, 0, 3), column(6, 0, 3), column(1, 4, 6), column(5, 4, 6), column(2, 7, 9),
              column(4, 7, 9), row(10, 3, 3)}},
    {'Y', 4, {column(0, 0, 5), column(6, 0, 5), row(5, 0, 6), column(3, 5, 10)}},
};

// Every stroke of every glyph inside its box: glyph_rows rows of `columns` columns.
template <int count>
constexpr bool strokes_inside(const Glyph (&table)[count], int columns) {
    for (const Glyph& glyph : table)
        for (int i = 0; i < glyph.stroke_count; ++i) {
            const Stroke& s = glyph.strokes[i];
            const int lines = s.along_row ? glyph_rows : columns, length = s.along_row ? columns : glyph_rows;
            if (s.line >= lines || s.from > s.to || s.to >= length) return false;
        }
    return true;
}
static_assert(strokes_inside(digit_glyphs, digit_glyph_columns), "a digit stroke leaves the 11 x 11 box");
static_assert(strokes_inside(letter_glyphs, letter_glyph_columns), "a letter stroke leaves the 7 x 11 box");

template <int count>
const Glyph* find_glyph(const Glyph (&table)[count], char character) {
    for (const Glyph& glyph : table)
        if (glyph.character == character) return &glyph;
    return nullptr;
}

}  // namespace

const Glyph* find_digit_glyph(char character) { return find_glyph(digit_glyphs, character); }
const Glyph* find_letter_glyph(char character) { return find_glyph(letter_glyphs, character); }

}  // namespace lettering
