// Tile subdivision counted on the real code: reads, writes and draws of a whole tile.
#include <gtest/gtest.h>

#include <cstring>

#include "common/random.h"
#include "landscape/tile.h"
#include "platform/headless/headless.h"
#include "support/draw_count.h"

namespace platform::probe {

struct Probe {
    unsigned reads = 0;
    unsigned writes = 0;
    unsigned writes_at[65536] = {};
    unsigned reads_outside = 0;  // reads of bytes that the square's own writes cannot reach
};
Probe counts;

void note_read(std::uint16_t offset) {
    ++counts.reads;
    const unsigned x = offset % 320, y = offset / 320;
    if (x > 64 || y > 64) ++counts.reads_outside;
}
void note_write(std::uint16_t offset, std::uint8_t) {
    ++counts.writes;
    ++counts.writes_at[offset];
}

}  // namespace platform::probe

namespace {

TEST(TileProbe, WholeTileCounts) {
    for (const landscape::TileRule& rule : {landscape::intro_rule, landscape::test_rule(1)}) {
        platform::headless::reset();
        display::set_video_mode(display::graphics_mode);
        display::put_pixel(0, 40);
        display::put_pixel(64, 90);
        display::put_pixel(20480, 140);
        display::put_pixel(20544, 190);
        platform::probe::counts = platform::probe::Probe{};

        const std::uint32_t seed = 0x12345678u;
        common::random_seed = seed;
        landscape::subdivide_tile(0, 64, 20480, 20544, rule);

        // 1,365 squares pass the guard; each reads 4 corners and 4 outside pixels and
        // makes 5 writes, 4 edge draws and at least one centre draw.
        EXPECT_EQ(platform::probe::counts.reads, 1365u * 8);
        EXPECT_EQ(platform::probe::counts.writes, 6825u);
        unsigned once = 0, twice = 0, other = 0;
        for (unsigned offset = 0; offset < 65536; ++offset) {
            const unsigned n = platform::probe::counts.writes_at[offset];
            const unsigned x = offset % 320, y = offset / 320;
            const bool corner = (x == 0 || x == 64) && (y == 0 || y == 64);
            const bool inside = x <= 64 && y <= 64;
            if (!inside || corner) {
                ASSERT_EQ(n, 0u) << x << "," << y;
                continue;
            }
            if (n == 1) ++once;
            else if (n == 2) ++twice;
            else ++other;
        }
        EXPECT_EQ(once, 1617u);
        EXPECT_EQ(twice, 2604u);
        EXPECT_EQ(other, 0u);
        // Right of column 64 and below row 64 (and the hidden tail above row 0).
        EXPECT_GT(platform::probe::counts.reads_outside, 0u);

        const std::uint32_t draws = test_support::draws_between(seed, common::random_seed);
        EXPECT_GE(draws, 6825u);
        EXPECT_LT(draws, 100'000'000u) << "the seed after the tile was never reached";
    }
}

}  // namespace
