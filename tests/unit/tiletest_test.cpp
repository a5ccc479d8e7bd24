// tiletest run whole on the headless machine: the tile, its palette, its key and its ends.
#include <gtest/gtest.h>

#include <cstring>

#include "common/random.h"
#include "platform/headless/headless.h"
#include "platform/pc/video_arrays.h"
#include "support/draw_count.h"
#include "tiletest/tiletest.h"

namespace {

namespace headless = platform::headless;

struct Snapshot {
    std::uint8_t canvas[65536];
    platform::DacEntry registers[256];
    std::uint32_t seed_after;
};

// Runs tiletest with the key arriving at frame key_frame, keeping the picture as it stood
// just before the switch back to text mode.
int run_tiletest(Snapshot& shot, std::uint64_t key_frame = 0, bool ctrl_break = false) {
    headless::Options options;
    options.time = {12, 34, 56, 78};
    headless::reset(options);
    if (ctrl_break)
        headless::schedule_ctrl_break(key_frame);
    else
        headless::schedule_ascii(key_frame, 'x');
    headless::set_observer({nullptr,
                            [&shot](std::uint8_t mode) {
                                if (mode != 3) return;
                                std::memcpy(shot.canvas, platform::video_memory, sizeof shot.canvas);
                                std::memcpy(shot.registers, platform::dac_registers, sizeof shot.registers);
                                shot.seed_after = common::random_seed;
                            },
                            nullptr});
    return headless::run(tiletest::run);
}

TEST(Tiletest, GrowsOneTileThroughTheRedRampAndExitsOnAKey) {
    static Snapshot shot;
    EXPECT_EQ(run_tiletest(shot), 0);
    EXPECT_EQ(headless::video_mode(), 3);
    EXPECT_EQ(headless::frame(), 0u) << "tiletest makes no retrace wait";
    EXPECT_EQ(tiletest::roughness, 1);

    // Only the 65 x 65 tile holds anything.
    for (unsigned offset = 0; offset < 65536; ++offset) {
        const unsigned x = offset % 320, y = offset / 320;
        if (x > 64 || y > 64) {
            ASSERT_EQ(shot.canvas[offset], 0) << x << "," << y;
        }
    }
    // The red middle ramp, the gray and blue ramps unchanged.
    EXPECT_EQ(shot.registers[128].red, 63);
    EXPECT_EQ(shot.registers[128].green, 0);
    EXPECT_EQ(shot.registers[43].green, 63);
    EXPECT_EQ(shot.registers[213].blue, 63);

    // Corner values are random_below(256) + 1 for the first four draws at 12:34:56.78.
    EXPECT_EQ(shot.canvas[0], 201);
    EXPECT_EQ(shot.canvas[64], 171);
    EXPECT_EQ(shot.canvas[20480], 144);
    EXPECT_EQ(shot.canvas[20544], 133);

    // With roughness 1 neighbouring pixels differ little; a tile is smooth.
    int largest_step = 0;
    for (unsigned y = 0; y <= 64; ++y)
        for (unsigned x = 1; x <= 64; ++x) {
            const int step = std::abs(shot.canvas[y * 320 + x] - shot.canvas[y * 320 + x - 1]);
            largest_step = std::max(largest_step, step);
        }
    EXPECT_LE(largest_step, 40);

    // 4 corner draws and 5 per split square, plus any repeated centre draw: at this time
    // of day there is none.
    EXPECT_EQ(test_support::draws_between(0x384E0C22u, shot.seed_after), 6829u);
}

TEST(Tiletest, SameTimeOfDaySameTile) {
    static Snapshot first, second;
    run_tiletest(first);
    run_tiletest(second, 50);
    EXPECT_EQ(std::memcmp(first.canvas, second.canvas, sizeof first.canvas), 0);
}

TEST(Tiletest, WaitsForTheKeyAndTakesOnlyTheFirstByteOfAnExtendedKey) {
    headless::reset();
    headless::schedule_key(30, 0x3B00);  // F1: 0 then scan code 0x3B
    EXPECT_EQ(headless::run(tiletest::run), 0);
    EXPECT_EQ(headless::frame(), 30u);
    EXPECT_TRUE(platform::key_available()) << "the scan code stays unread";
}

TEST(Tiletest, CtrlBreakEndsWith255AndLeavesGraphicsMode) {
    static Snapshot shot;
    EXPECT_EQ(run_tiletest(shot, 10, true), 255);
    EXPECT_EQ(headless::video_mode(), 0x13) << "the display stays in graphics mode";
    // "^C" in the ROM font over the tile's top-left cell, colour 15; the second row of the
    // caret is 0x38 and the C's first row 0x3C.
    EXPECT_EQ(platform::video_memory[1 * 320 + 2], 15);
    EXPECT_EQ(platform::video_memory[1 * 320 + 1], 0);
    EXPECT_EQ(platform::video_memory[0 * 320 + 8 + 2], 15);
    EXPECT_FALSE(platform::key_available()) << "the keyboard buffer was emptied";
}

TEST(Tiletest, NoKeyNoEnd) {
    headless::reset();
    EXPECT_EQ(headless::run(tiletest::run), headless::run_starved);
}

}  // namespace
