// The lettering strips: stroke-font glyphs turned into the side margins of the picture.
#include "lettering/strips.h"

#include <cstdint>

#include "common/phone.h"
#include "display/display.h"
#include "lettering/font.h"

namespace lettering {
namespace {

// Both strips turn a glyph a quarter by swapping its axes: glyph row r picks the screen column and
// glyph column c the screen row. The left strip counts c upward from a cell's bottom row, the
// right strip downward from its top row, hence the opposite reading directions. Each walks its
// text one cell at a time, and the two share no changing state. Text lengths are checked at
// compile time, so the drawing loops carry no bounds tests.
constexpr int left_strip_cells = 12;
constexpr int left_first_cell_bottom = 185;
constexpr int left_cell_step = digit_glyph_columns + 4;  // 4 rows clear after each glyph
constexpr int right_first_cell_top = 3;
constexpr int right_letter_step = letter_glyph_columns + 2;  // 2 rows clear after each letter
constexpr int right_space_step = 3;

static_assert(sizeof common::phone_area_code + sizeof common::phone_exchange +
                      sizeof common::phone_line - 3 + 2 == left_strip_cells,
              "the left strip holds 10 digits and two hyphens");

// The screen row of the right strip's last glyph pixel: its last letter's cell is rows s..s + 6.
constexpr int right_strip_last_row() {
    int s = right_first_cell_top;
    int last_row = 0;
    for (const char* p = right_strip_text; *p; ++p) {
        if (*p == ' ') {
            s += right_space_step;
            continue;
        }
        // Only a letter moves the last row, so trailing spaces don't count. For nine letters
        // without spaces the last s is 3 + 8 * 9 = 75, giving row 81.
        last_row = s + letter_glyph_columns - 1;
        s += right_letter_step;
    }
    return last_row;
}
static_assert(right_strip_last_row() < display::screen_height,
              "the right strip's text ends on the screen");

}  // namespace

void draw_left_strip() {
    // Exactly the 12 characters and no terminator, so the loop below goes by count.
    char text[left_strip_cells];
    int length = 0;
    const char* const parts[] = {common::phone_area_code, "-", common::phone_exchange, "-",
                                 common::phone_line};
    for (const char* part : parts)
        for (const char* p = part; *p; ++p) text[length++] = *p;

    for (int k = 0; k < left_strip_cells; ++k) {
        const Glyph* glyph = find_digit_glyph(text[k]);
        // A character without a glyph leaves its cell blank but still takes up its place.
        if (!glyph) continue;
        // With 11-column glyphs the step is 15: cell 0 has its bottom at row 185, cell 11 at 20.
        const int cell_bottom = left_first_cell_bottom - left_cell_step * k;
        for_each_glyph_pixel(*glyph, [cell_bottom](int r, int c) {
            const int y = cell_bottom - c;
            display::put_pixel_xy(std::uint16_t(left_strip_first_column + r), std::uint16_t(y),
                                  std::uint16_t(y));
        });
    }
}

void draw_right_strip() {
    int s = right_first_cell_top;
    for (const char* p = right_strip_text; *p; ++p) {
        if (*p == ' ') {
            s += right_space_step;
            continue;
        }
        if (const Glyph* glyph = find_letter_glyph(*p))
            for_each_glyph_pixel(*glyph, [s](int r, int c) {
                const int y = s + c;
                display::put_pixel_xy_complement(std::uint16_t(right_strip_last_column - r),
                                                 std::uint16_t(y), std::uint16_t(y));
            });
        // Advances even when no glyph was found, keeping s in step with right_strip_last_row.
        s += right_letter_step;
    }
}

}  // namespace lettering
