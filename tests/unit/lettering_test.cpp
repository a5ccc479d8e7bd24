// The block logo, the stroke font and the two lettering strips, drawn on the headless canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/phone.h"
#include "display/display.h"
#include "lettering/font.h"
#include "lettering/logo.h"
#include "lettering/strips.h"
#include "platform/headless/headless.h"

namespace {

using platform::video_memory;

constexpr unsigned at(unsigned x, unsigned y) { return y * 320 + x; }

void fresh_graphics_screen() {
    platform::headless::reset();
    display::set_video_mode(display::graphics_mode);
}

// The runs of logo pixels along one row, as "first..last" pieces.
std::string runs_on_row(unsigned y) {
    std::string runs;
    for (unsigned x = 0; x < 320; ++x) {
        if (video_memory[at(x, y)] != 1 || (x > 0 && video_memory[at(x - 1, y)] == 1)) continue;
        unsigned last = x;
        while (last + 1 < 320 && video_memory[at(last + 1, y)] == 1) ++last;
        runs += (runs.empty() ? "" : " ") + std::to_string(x) + ".." + std::to_string(last);
    }
    return runs;
}

TEST(BlockLogo, WritesOnlyTheLettersInTheLogoColour) {
    fresh_graphics_screen();
    // A landscape stand-in that never holds 1, so every logo pixel shows.
    std::uint8_t landscape[65536];
    for (unsigned offset = 0; offset < 64000; ++offset) landscape[offset] = std::uint8_t(offset % 199 + 2);
    std::memset(landscape + 64000, 0, 1536);
    std::memcpy(video_memory, landscape, sizeof landscape);
    platform::DacEntry registers[256];
    std::memcpy(registers, platform::dac_registers, sizeof registers);

    lettering::draw_block_logo();

    unsigned logo_pixels = 0;
    for (unsigned offset = 0; offset < 65536; ++offset) {
        const unsigned x = offset % 320, y = offset / 320;
        if (video_memory[offset] == landscape[offset]) continue;
        ASSERT_EQ(video_memory[offset], 1) << x << "," << y;
        ++logo_pixels;
        ASSERT_TRUE(y >= 21 && y <= 80) << "rows 21..80: " << x << "," << y;
        const bool in_a_box = (x >= 20 && x <= 87) || (x >= 100 && x <= 158) || (x >= 179 && x <= 226);
        ASSERT_TRUE(in_a_box) << "inside the letter boxes: " << x << "," << y;
    }
    EXPECT_EQ(logo_pixels, 4046u);
    EXPECT_EQ(std::memcmp(registers, platform::dac_registers, sizeof registers), 0) << "no register touched";

    // Cross-sections: on top the K's stem and arm, the V's two arms, the D's stem and top
    // bar; at mid-height the K's neck running into its arm, the V's arms, the D's two sides;
    // on the baseline the K's stem and leg, the V's point, the D's stem and bottom bar.
    EXPECT_EQ(runs_on_row(21), "20..29 78..87 100..109 149..158 179..207");
    EXPECT_EQ(runs_on_row(50), "20..58 100..109 149..158 179..188 217..226");
    EXPECT_EQ(runs_on_row(80), "20..29 78..87 124..134 179..207");
    EXPECT_EQ(runs_on_row(65), "20..29 63..72 110..119 139..148 179..188 213..222");

    // Every letter spans its whole box and the whole height.
    const std::pair<unsigned, unsigned> boxes[] = {{20, 87}, {100, 158}, {179, 226}};
    for (auto [first, last] : boxes) {
        bool left = false, right = false, top = false, bottom = false;
        for (unsigned y = 21; y <= 80; ++y) {
            left |= video_memory[at(first, y)] == 1;
            right |= video_memory[at(last, y)] == 1;
        }
        for (unsigned x = first; x <= last; ++x) {
            top |= video_memory[at(x, 21)] == 1;
            bottom |= video_memory[at(x, 80)] == 1;
        }
        EXPECT_TRUE(left && right && top && bottom) << "letter box " << first << ".." << last;
    }

    std::uint8_t once[65536];
    std::memcpy(once, video_memory, sizeof once);
    lettering::draw_block_logo();
    EXPECT_EQ(std::memcmp(once, video_memory, sizeof once), 0) << "drawing twice changes nothing";
}

using Pixel = std::pair<int, int>;  // glyph row, glyph column

std::set<Pixel> glyph_pixels(const lettering::Glyph& glyph) {
    std::set<Pixel> pixels;
    lettering::for_each_glyph_pixel(glyph, [&pixels](int r, int c) { pixels.insert({r, c}); });
    return pixels;
}

TEST(StrokeFont, HasEveryGlyphTheStripsNeedInItsGrid) {
    for (const char* c = "0123456789-"; *c; ++c) {
        const lettering::Glyph* glyph = lettering::find_digit_glyph(*c);
        ASSERT_NE(glyph, nullptr) << *c;
        for (auto [r, column] : glyph_pixels(*glyph))
            EXPECT_TRUE(r >= 0 && r <= 10 && column >= 0 && column <= 10) << *c;
        // The digit style: bars on rows 0, 5 and 10, stems on columns 0, 5 and 10.
        for (int i = 0; i < glyph->stroke_count; ++i) {
            const int line = glyph->strokes[i].line;
            EXPECT_TRUE(line == 0 || line == 5 || line == 10) << *c << " stroke " << i;
        }
    }
    for (const char* c = lettering::right_strip_text; *c; ++c) {
        if (*c == ' ') continue;
        const lettering::Glyph* glyph = lettering::find_letter_glyph(*c);
        ASSERT_NE(glyph, nullptr) << *c;
        for (auto [r, column] : glyph_pixels(*glyph))
            EXPECT_TRUE(r >= 0 && r <= 10 && column >= 0 && column <= 6) << *c;
    }
    // 2 and 8 are glyphs of their own.
    std::set<std::set<Pixel>> shapes;
    for (const char* c = "0123456789-"; *c; ++c) shapes.insert(glyph_pixels(*lettering::find_digit_glyph(*c)));
    EXPECT_EQ(shapes.size(), 11u);
}

TEST(LetteringStrips, MapTheTurnedGlyphsIntoTheMargins) {
    fresh_graphics_screen();
    lettering::draw_left_strip();
    lettering::draw_right_strip();

    // Left: the telephone number read upward, each pixel its row.
    std::string number = std::string(common::phone_area_code) + "-" + common::phone_exchange + "-" + common::phone_line;
    ASSERT_EQ(number.size(), 12u);
    std::set<unsigned> expected;
    for (int k = 0; k < 12; ++k)
        for (auto [r, c] : glyph_pixels(*lettering::find_digit_glyph(number[std::size_t(k)]))) {
            const unsigned x = unsigned(9 + r), y = unsigned(185 - 15 * k - c);
            expected.insert(at(x, y));
            ASSERT_EQ(video_memory[at(x, y)], y) << "character " << k << " pixel " << r << "," << c;
        }
    // Right: CORVISHAM read downward, each pixel 200 minus its row.
    int s = 3;
    for (const char* p = lettering::right_strip_text; *p; ++p) {
        if (*p == ' ') {
            s += 3;
            continue;
        }
        for (auto [r, c] : glyph_pixels(*lettering::find_letter_glyph(*p))) {
            const unsigned x = unsigned(309 - r), y = unsigned(s + c);
            expected.insert(at(x, y));
            ASSERT_EQ(video_memory[at(x, y)], 200 - y) << *p << " pixel " << r << "," << c;
        }
        s += 9;
    }
    EXPECT_EQ(s - 9 + 6, 81) << "the last letter ends on row 81";
    // Nothing else: the rest of the strips' columns and everything beside them stays 0.
    for (unsigned offset = 0; offset < 65536; ++offset)
        if (!expected.count(offset)) {
            ASSERT_EQ(video_memory[offset], 0) << offset % 320 << "," << offset / 320;
        }

    struct Case {
        unsigned x, y;
        int value;
    };
    const Case cases[] = {
        {9, 185, 185},  // glyph pixel (0, 0) of the first digit
        {19, 10, 10},   // glyph pixel (10, 10) of the twelfth
        {309, 3, 197},  // glyph pixel (0, 0) of the C
        {299, 81, 119}, // glyph pixel (10, 6) of the M
        {299, 33, 167}, // the V's single bottom pixel
        {299, 32, 0},   // beside it
        {299, 34, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(video_memory[at(c.x, c.y)], c.value) << c.x << "," << c.y;
    // The first hyphen runs up column 14 across its whole cell, one value per row.
    for (unsigned y = 130; y <= 140; ++y) EXPECT_EQ(video_memory[at(14, y)], y);
    for (unsigned offset = 0; offset < 64000; ++offset) {
        const int v = video_memory[offset];
        if (v) {
            ASSERT_TRUE(v >= 10 && v <= 197) << "a ramp index, never the logo's 1";
        }
    }
}

}  // namespace
