// Landscape assembly on the headless machine: what each step writes, and what it leaves alone.
#include <gtest/gtest.h>

#include <cstring>

#include "common/random.h"
#include "display/display.h"
#include "landscape/landscape.h"
#include "platform/headless/headless.h"
#include "support/seedings.h"

namespace {

using platform::video_memory;

constexpr unsigned at(unsigned x, unsigned y) { return y * 320 + x; }
// The landscape is the upper left 260 by 195 pixels of the canvas, four tiles across and three
// down, each 65 pixels square.
bool in_landscape(unsigned offset) { return offset < 64000 && offset % 320 < 260 && offset / 320 < 195; }

using test_support::Seeding;
using test_support::seedings;

// The random seed follows from the time of day, so a fixed time makes the whole landscape
// repeatable. The clock must be set by the reset before the random source is seeded from it.
void start(platform::TimeOfDay time) {
    platform::headless::Options options;
    options.time = time;
    platform::headless::reset(options);
    display::set_video_mode(display::graphics_mode);
    common::seed_random_source();
}

// The expected draws are computed here apart from the code under test. The seed advances modulo
// 2^32 in the caller's variable, and the high half of seed * n is a number from 0 to n - 1: seed 1
// becomes 0x08088406, and n = 254 then gives 7.
std::uint32_t next(std::uint32_t& seed, std::uint16_t n) {
    seed = seed * 0x08088405u + 1u;
    return std::uint32_t((std::uint64_t(seed) * n) >> 32);
}

TEST(Landscape, SeedingWritesTheFortyEightCornersFromTheirDraws) {
    // At 12:00:00.57 the last step copies 255 with a draw of 4 and stores 1; at 12:00:03.99
    // step 9 copies a copy that holds 0 with a draw of 0 and stores 254.
    struct Case {
        platform::TimeOfDay time;
        unsigned point;
        std::uint8_t value;
    };
    const Case cases[] = {{{12, 34, 56, 78}, 0, 201}, {{12, 0, 0, 57}, 41859, 1}, {{12, 0, 3, 99}, 20864, 254}};
    for (const Case& c : cases) {
        start(c.time);
        // The copy is taken before seeding moves the shared seed on, so the replay below begins
        // with the same draw.
        std::uint32_t seed = common::random_seed;
        landscape::seed_tile_corners();

        std::uint8_t expected[65536] = {};
        // The steps must be replayed in table order, because a copy reads a point that an earlier
        // step has written. A copy adds -2 to 2 and wraps as a byte; a fresh seed lies in 2..255.
        for (const Seeding& s : seedings)
            expected[s.point] = s.source ? std::uint8_t(expected[*s.source] + next(seed, 5) - 2)
                                         : std::uint8_t(next(seed, 254) + 2);
        EXPECT_EQ(std::memcmp(video_memory, expected, sizeof expected), 0);
        EXPECT_EQ(common::random_seed, seed) << "one draw per step";
        EXPECT_EQ(video_memory[c.point], c.value);
        for (const Seeding& s : seedings)
            if (!s.source) {
                // Only fresh seeds have this lower bound, since a copy can wrap to 0 or 1.
                EXPECT_GE(video_memory[s.point], 2) << s.point;
            }
    }
}

TEST(Landscape, FirstFreshSeedsAtTheWorkedTimeOfDay) {
    start({12, 34, 56, 78});
    landscape::seed_tile_corners();
    EXPECT_EQ(video_memory[at(0, 0)], 201);
    EXPECT_EQ(video_memory[at(64, 0)], 171);
    EXPECT_EQ(video_memory[at(0, 64)], 144);
    EXPECT_EQ(video_memory[at(64, 64)], 133);
}

// The four steps run once for the whole suite, and the tests compare the snapshots taken after
// each step. They do not read video memory, which other tests overwrite.
class Built : public ::testing::Test {
protected:
    // Each step changes the canvas in place, so its result has to be saved before the next one
    // runs.
    static void SetUpTestSuite() {
        start({12, 34, 56, 78});
        landscape::seed_tile_corners();
        std::memcpy(seeded, video_memory, sizeof seeded);
        landscape::grow_tiles();
        std::memcpy(grown, video_memory, sizeof grown);
        landscape::smooth_seams();
        std::memcpy(smoothed, video_memory, sizeof smoothed);
        landscape::blur_landscape();
        std::memcpy(blurred, video_memory, sizeof blurred);
    }
    static std::uint8_t seeded[65536], grown[65536], smoothed[65536], blurred[65536];
};
std::uint8_t Built::seeded[65536], Built::grown[65536], Built::smoothed[65536], Built::blurred[65536];

TEST_F(Built, GrowingFillsExactlyTheLandscapeRectangle) {
    for (unsigned offset = 0; offset < 65536; ++offset) {
        // Zero serves as the mark of an unwritten pixel: none may remain inside the rectangle, and
        // nothing else may appear outside it.
        if (in_landscape(offset))
            ASSERT_NE(grown[offset], 0) << offset % 320 << "," << offset / 320;
        else
            ASSERT_EQ(grown[offset], 0) << offset % 320 << "," << offset / 320;
    }
    for (const Seeding& s : seedings) EXPECT_EQ(grown[s.point], seeded[s.point]) << s.point;
}

TEST_F(Built, SmoothingAveragesTheSeamsLast) {
    const unsigned last_columns[] = {65, 130, 195};  // averaged from the new left neighbour
    for (unsigned y = 0; y < 195; ++y) {
        // The seam rows are averaged after the seam columns and overwrite the crossings, so the
        // column rule no longer holds there.
        if (y == 64 || y == 65 || y == 129 || y == 130) continue;
        for (unsigned x : last_columns)
            ASSERT_EQ(smoothed[at(x, y)], (smoothed[at(x - 1, y)] + smoothed[at(x + 1, y)]) / 2) << x << "," << y;
    }
    // The range takes in column 260, just right of the landscape, where averaging zeros gives 0,
    // and leaves out column 0, which keeps its grown values.
    for (unsigned x = 1; x <= 260; ++x)
        for (unsigned y : {65u, 130u})
            ASSERT_EQ(smoothed[at(x, y)], (smoothed[at(x, y - 1)] + smoothed[at(x, y + 1)]) / 2) << x << "," << y;
    for (unsigned y : {64u, 65u, 129u, 130u}) EXPECT_EQ(smoothed[at(0, y)], grown[at(0, y)]) << "row " << y;
    EXPECT_EQ(smoothed[at(260, 64)], 0) << "right of the landscape stays 0";
    // Nothing but seam columns and seam rows changes.
    for (unsigned offset = 0; offset < 65536; ++offset) {
        const unsigned x = offset % 320, y = offset / 320;
        const bool seam = x == 64 || x == 65 || x == 129 || x == 130 || x == 194 || x == 195 ||
                          y == 64 || y == 65 || y == 129 || y == 130;
        if (!seam || !in_landscape(offset)) {
            ASSERT_EQ(smoothed[offset], grown[offset]) << x << "," << y;
        }
    }
}

TEST_F(Built, BlurStaysInsideTheLandscapeAndKeepsItsOuterCorners) {
    for (unsigned offset = 0; offset < 65536; ++offset)
        if (!in_landscape(offset)) {
            ASSERT_EQ(blurred[offset], 0) << offset;
        }
    // The outer corners pass through growing, smoothing and blurring unchanged, so they still
    // equal their seeds.
    for (unsigned corner : {at(0, 0), at(259, 0), at(0, 194), at(259, 194)})
        EXPECT_EQ(blurred[corner], seeded[corner]) << corner;
    // The last horizontal step leaves column 258 the average of 257 and the untouched 259.
    for (unsigned y = 0; y < 195; ++y)
        ASSERT_EQ(blurred[at(258, y)], (blurred[at(257, y)] + blurred[at(259, y)]) / 2) << y;
    // The bytes are promoted to int before the subtraction, so a falling step is negative rather
    // than wrapped. Only neighbours along a row are compared.
    int largest_step = 0;
    for (unsigned y = 0; y < 195; ++y)
        for (unsigned x = 1; x < 260; ++x)
            largest_step = std::max(largest_step, std::abs(blurred[at(x, y)] - blurred[at(x - 1, y)]));
    EXPECT_LE(largest_step, 24) << "two blur passes leave a smooth landscape";
}

TEST(Landscape, RecentringShiftsThePictureThirtyColumnsRight) {
    platform::headless::reset();
    display::set_video_mode(display::graphics_mode);
    // A landscape of distinct nonzero bytes, its right margin 0, and rows 195..199 marked
    // so that any write there shows.
    std::uint8_t before[65536] = {};
    // The pattern repeats every 251 bytes, so a pixel moved by a wrong number of columns or by one
    // row shows: a row down changes the remainder by 320 - 251 = 69.
    for (unsigned offset = 0; offset < 64000; ++offset)
        if (in_landscape(offset) || offset / 320 >= 195) before[offset] = std::uint8_t(offset % 251 + 1);
    std::memcpy(video_memory, before, sizeof before);

    landscape::recentre_picture();

    // Rows 0 and 1 are left out because they end up blank instead of shifted.
    for (unsigned y = 2; y < 195; ++y)
        for (unsigned x = 0; x < 260; ++x)
            ASSERT_EQ(video_memory[at(x + 30, y)], before[at(x, y)]) << x << "," << y;
    for (unsigned offset = 0; offset < 640; ++offset) ASSERT_EQ(video_memory[offset], 0) << "rows 0 and 1";
    for (unsigned y = 0; y < 195; ++y)
        for (unsigned x = 0; x < 30; ++x) {
            ASSERT_EQ(video_memory[at(x, y)], 0) << "left margin " << x << "," << y;
            // 30 blank columns, 260 of picture and 30 blank columns make up the 320 of a row.
            ASSERT_EQ(video_memory[at(290 + x, y)], 0) << "right margin " << x << "," << y;
        }
    for (unsigned offset = at(0, 195); offset < 65536; ++offset)
        ASSERT_EQ(video_memory[offset], before[offset]) << "rows 195..199 and the hidden tail";
}

}  // namespace
