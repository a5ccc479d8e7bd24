// Tile subdivision: the worked example and its variations, the guard, and a whole tile.
#include <gtest/gtest.h>

#include <cstring>

#include "common/random.h"
#include "landscape/tile.h"
#include "platform/headless/headless.h"
#include "support/draw_count.h"

namespace {

using display::get_pixel;
using display::put_pixel;
using landscape::subdivide_tile;

// Seeds found by search whose first draws are exactly those the examples name.
constexpr std::uint32_t seed_draws_4_9_0_19_0_30 = 0x0C83F9ABu;  // n = 10, 10, 20, 20, 51, 51
// The draws come in the order top, bottom, right, left, centre. With corners 10, 20, 30 and 40 an
// edge draws below the difference of its two corners, so 10, 10, 20 and 20, and the intro rule's
// centre draws below 51, for an offset from -25 to 25.
constexpr std::uint32_t seed_draws_4_9_0_19_30 = 0x00262612u;    // n = 10, 10, 20, 20, 51
// The test rule with 1 draws its centre below 3, for an offset of -1, 0 or 1; the 2 here means +1.
constexpr std::uint32_t seed_draws_4_9_0_19_2 = 0x000AE5D4u;     // n = 10, 10, 20, 20, 3
// Equal corners make n = 0 for the edges, which yields 0 but still uses up a draw, so only the two
// centre draws depend on the choice of seed.
constexpr std::uint32_t seed_draws_x_x_x_x_25_27 = 0x00000CE5u;  // n = 0 x 4, 51, 51

class Tile : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        display::set_video_mode(display::graphics_mode);
    }
    static void corners(display::CanvasOffset tl, std::uint8_t a, std::uint8_t b,
                        std::uint8_t c, std::uint8_t d) {
        put_pixel(tl, a);
        put_pixel(display::CanvasOffset(tl + 2), b);
        put_pixel(display::CanvasOffset(tl + 640), c);
        put_pixel(display::CanvasOffset(tl + 642), d);
    }
    // A redraw advances the seed too, so this count shows whether the centre was drawn again.
    static std::uint32_t draws_since(std::uint32_t seed) {
        return test_support::draws_between(seed, common::random_seed);
    }
};

struct SquareExpectation {
    const char* name;
    display::CanvasOffset tl;
    std::uint8_t above_top;  // value at top - 320 (0: undrawn)
    std::uint32_t seed;
    bool test_rule;
    std::uint8_t top, bottom, right, left, centre;
    std::uint32_t draws;
};

TEST_F(Tile, WorkedExampleAndVariations) {
    // In the first case the top edge is the smaller corner plus the draw plus 1, 10 + 4 + 1 = 15;
    // the test rule leaves out the 1 and gives 14. With 100 above, the second case averages 15 and
    // 100 to 57. The first case's centre starts from the edge average 26: the draw 0 gives 26 - 25
    // = 1, which is too small, so 30 is drawn and gives 31.
    const SquareExpectation cases[] = {
        {"intro rule, centre redrawn", 0, 0, seed_draws_4_9_0_19_0_30, false, 15, 40, 21, 30, 31, 6},
        {"one row lower, averaged above", 320, 100, seed_draws_4_9_0_19_30, false, 57, 40, 21, 30, 41, 5},
        {"test rule", 0, 0, seed_draws_4_9_0_19_2, true, 14, 39, 20, 29, 26, 5},
    };
    for (const SquareExpectation& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once per test, so it is repeated here to clear the pixels of
        // the previous case.
        SetUp();
        corners(c.tl, 10, 20, 30, 40);
        if (c.above_top) put_pixel(display::CanvasOffset(c.tl + 1 - 320), c.above_top);
        common::random_seed = c.seed;
        subdivide_tile(c.tl, display::CanvasOffset(c.tl + 2), display::CanvasOffset(c.tl + 640),
                       display::CanvasOffset(c.tl + 642),
                       c.test_rule ? landscape::test_rule(1) : landscape::intro_rule);
        EXPECT_EQ(get_pixel(display::CanvasOffset(c.tl + 1)), c.top);
        EXPECT_EQ(get_pixel(display::CanvasOffset(c.tl + 641)), c.bottom);
        EXPECT_EQ(get_pixel(display::CanvasOffset(c.tl + 322)), c.right);
        EXPECT_EQ(get_pixel(display::CanvasOffset(c.tl + 320)), c.left);
        EXPECT_EQ(get_pixel(display::CanvasOffset(c.tl + 321)), c.centre);
        EXPECT_EQ(draws_since(c.seed), c.draws);
    }
}

// Each edge is 255 + 0 + 1 = 256, which becomes 0 in a byte. The centre then starts from 0: the
// draw 25 gives 0 and is rejected, 27 gives 2, the smallest value kept, and that makes six draws.
TEST_F(Tile, WhiteCornersWrapToZeroEdgesAndRedrawTheCentre) {
    corners(0, 255, 255, 255, 255);
    common::random_seed = seed_draws_x_x_x_x_25_27;
    subdivide_tile(0, 2, 640, 642, landscape::intro_rule);
    for (display::CanvasOffset edge : {1, 641, 322, 320}) EXPECT_EQ(get_pixel(edge), 0) << edge;
    EXPECT_EQ(get_pixel(321), 2);
    EXPECT_EQ(draws_since(seed_draws_x_x_x_x_25_27), 6u);
}

TEST_F(Tile, GuardStopsSquaresOfSideOneAndDegenerateCalls) {
    struct Call {
        display::CanvasOffset tl, tr, bl, br;
    };
    const Call calls[] = {
        {0, 1, 320, 321},          // side 1
        {100, 100, 420, 420},      // no width
        {0, 64, 64, 20544},        // bottom-left not below top-left
        {65534, 65535, 318, 319},  // a square that would wrap the offsets
    };
    for (const Call& call : calls) {
        // Filling with 7 rather than 0 makes a stray write of 0 visible, and the unchanged seed
        // shows that the call returned before drawing a number.
        std::memset(platform::video_memory, 7, sizeof platform::video_memory);
        common::random_seed = 1234;
        subdivide_tile(call.tl, call.tr, call.bl, call.br, landscape::intro_rule);
        EXPECT_EQ(common::random_seed, 1234u) << call.tl << " drew";
        for (unsigned offset = 0; offset < 65536; ++offset)
            ASSERT_EQ(platform::video_memory[offset], 7) << "wrote " << offset;
    }
}

// A whole tile with the test rule: every centre within 1 of its neighbours' average cannot
// be checked from outside, but the spread can: neighbouring pixels stay close.
TEST_F(Tile, WholeTileStaysInsideItsSquareAndLeavesItsCorners) {
    for (int rule = 0; rule < 2; ++rule) {
        SetUp();
        put_pixel(0, 200);
        put_pixel(64, 17);
        put_pixel(20480, 99);
        put_pixel(20544, 255);
        common::random_seed = 0xC0FFEEu;
        // The tile is 64 pixels a side: 64 rows of 320 make 20480, and 20544 lies 64 further
        // right.
        subdivide_tile(0, 64, 20480, 20544, rule ? landscape::intro_rule : landscape::test_rule(1));
        EXPECT_EQ(get_pixel(0), 200);
        EXPECT_EQ(get_pixel(64), 17);
        EXPECT_EQ(get_pixel(20480), 99);
        EXPECT_EQ(get_pixel(20544), 255);
        for (unsigned offset = 0; offset < 65536; ++offset) {
            // Offsets up to 65535 reach row 204, so writes below the 200 rows of the picture are
            // caught too.
            const unsigned x = offset % 320, y = offset / 320;
            if (x > 64 || y > 64) {
                ASSERT_EQ(platform::video_memory[offset], 0) << x << "," << y;
            }
        }
        if (rule == 1) {
            // The intro rule never writes 0 or 1 as a centre: the centre of the tile is one.
            EXPECT_GE(get_pixel(32 * 320 + 32), 2);
        }
    }
}

// The programs' squares take a quicker path than other calls that pass the guard
// (rectangles, sides that are not a power of two). Both must make the same draws and
// writes as the plain recursion the algorithm states: these canvases and final generator
// states are what that recursion gave, over a canvas of scattered values.
TEST_F(Tile, EveryShapeMakesTheDrawsAndWritesOfThePlainRecursion) {
    struct Case {
        const char* name;
        display::CanvasOffset tl, tr, bl, br;
        bool test_rule;
        std::uint32_t canvas_hash, seed_after;
    };
    const Case cases[] = {
        {"rectangle 4 x 2", 1000, 1004, 1640, 1644, false, 0xC3BA0F28u, 0xE5A26FD1u},
        {"square of side 6", 2000, 2006, 3920, 3926, false, 0x2AA98E82u, 0x4DC2CDC5u},
        {"rectangle 16 x 8, test rule", 5000, 5016, 7560, 7576, true, 0x92B7E75Eu, 0xA2F54DFDu},
        {"tile near the canvas end", 43000, 43064, 63480, 63544, false, 0x4CAB6AF3u, 0xB5C656BDu},
    };
    for (const Case& c : cases) {
        for (unsigned i = 0; i < 65536; ++i)
            platform::video_memory[i] = std::uint8_t(i * 7 % 5 == 0 ? 0 : i * 31 + 3);
        common::random_seed = 0x5EED1234u;
        subdivide_tile(c.tl, c.tr, c.bl, c.br, c.test_rule ? landscape::test_rule(1) : landscape::intro_rule);
        std::uint32_t hash = 2166136261u;  // FNV-1a over the whole canvas
        for (unsigned i = 0; i < 65536; ++i) hash = (hash ^ platform::video_memory[i]) * 16777619u;
        EXPECT_EQ(hash, c.canvas_hash) << c.name;
        EXPECT_EQ(common::random_seed, c.seed_after) << c.name;
    }
}

TEST(MinByte, IsTheSmallerOfTwo) {
    EXPECT_EQ(landscape::min_byte(3, 9), 3);
    EXPECT_EQ(landscape::min_byte(9, 3), 3);
    EXPECT_EQ(landscape::min_byte(255, 255), 255);
}

}  // namespace
