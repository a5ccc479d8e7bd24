// The display layer: canvas addressing and wrap, the mode switch, the ramp palette.
#include <gtest/gtest.h>

#include "display/display.h"
#include "platform/headless/headless.h"

namespace {

using display::DacEntry;

// Each TEST_F here starts on a freshly reset headless machine already switched to graphics mode,
// so its canvas and register 0 begin at zero.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        display::set_video_mode(display::graphics_mode);
    }
};

// The index is evaluated again for each read in the failure message, so it must have no side
// effects. The channels are cast to int because a byte would print as a character, and the
// parentheses round DacEntry{r, g, b} keep its commas from splitting the arguments of EXPECT_TRUE.
#define EXPECT_DAC(index, r, g, b)                                                          \
    EXPECT_TRUE(display::read_dac_entry(index) == (DacEntry{r, g, b}))                     \
        << "register " << (index) << " = (" << int(display::read_dac_entry(index).red) << ", " \
        << int(display::read_dac_entry(index).green) << ", "                                \
        << int(display::read_dac_entry(index).blue) << ")"

TEST_F(Display, GraphicsModeClearsTheWholeCanvasAndRegisterZero) {
    platform::video_memory[123] = 9;
    platform::video_memory[65535] = 9;
    platform::dac_registers[0] = {5, 5, 5};
    display::set_video_mode(display::graphics_mode);
    // The counter is wider than a canvas offset: a 16-bit one would wrap from 65,535 to 0 and the
    // loop would not end.
    for (unsigned offset = 0; offset < 65536; ++offset)
        ASSERT_EQ(display::get_pixel(display::CanvasOffset(offset)), 0) << offset;
    EXPECT_DAC(0, 0, 0, 0);
    EXPECT_EQ(display::get_pixel(65535), 0);
    // 65,216 is 65,536 - 320, the offset that column 0 of the row above row 0 wraps to.
    EXPECT_EQ(display::get_pixel(65216), 0);
}

TEST_F(Display, PutPixelXyAddressesWithoutClipping) {
    struct Case {
        std::uint16_t x, y, colour;
        unsigned offset;
        std::uint8_t stored;
    };
    const Case cases[] = {
        {319, 199, 7, 63999, 7},  // bottom-right pixel
        {320, 0, 8, 320, 8},      // runs into row 1
        {0, 205, 9, 64, 9},       // 65,600 wraps to 64
        {5, 5, 256, 1605, 0},     // only the low byte is stored
        {6, 5, 455, 1606, 199},
    };
    for (const Case& c : cases) {
        // Switching the mode again wipes the pixel of the previous case, so the count below sees
        // this case's write alone.
        display::set_video_mode(display::graphics_mode);
        display::put_pixel_xy(c.x, c.y, c.colour);
        EXPECT_EQ(platform::video_memory[c.offset], c.stored) << c.x << "," << c.y;
        int written = 0;
        for (unsigned offset = 0; offset < 65536; ++offset) written += platform::video_memory[offset] != 0;
        // A stored 0 leaves no nonzero byte behind; any other value must leave exactly one.
        EXPECT_EQ(written, c.stored ? 1 : 0);
    }
}

TEST_F(Display, ComplementStoresTwoHundredMinusTheColour) {
    display::put_pixel_xy_complement(309, 3, 3);
    EXPECT_EQ(display::get_pixel(3 * 320 + 309), 197);
    display::put_pixel_xy_complement(0, 0, 201);  // -1 wraps to 255
    EXPECT_EQ(display::get_pixel(0), 255);
}

TEST_F(Display, OffsetsWrapAtSixtyFourKilobytes) {
    const display::CanvasOffset below_row_zero = display::CanvasOffset(5 - 320);
    EXPECT_EQ(below_row_zero, 65221);
    display::put_pixel(63999, 42);
    EXPECT_EQ(display::get_pixel(63999), 42);
    EXPECT_EQ(display::get_pixel(display::CanvasOffset(0 - 1)), 0);
}

TEST(RampSteps, AreTheTruncatedSixtyTwoFortySeconds) {
    const int expected[42] = {1,  2,  4,  5,  7,  8,  10, 11, 13, 14, 16, 17, 19, 20,
                              22, 23, 25, 26, 28, 29, 31, 32, 33, 35, 36, 38, 39, 41,
                              42, 44, 45, 47, 48, 50, 51, 53, 54, 56, 57, 59, 60, 62};
    for (int i = 1; i <= 42; ++i) {
        EXPECT_EQ(display::ramp_step(i), expected[i - 1]) << "v(" << i << ")";
        // The same value by the fixed-point factor 202,886,074,173 / 2^37.
        EXPECT_EQ(display::ramp_step(i), int((std::uint64_t(i) * 202886074173ull) >> 37));
        if (i > 1) {
            const int step = display::ramp_step(i) - display::ramp_step(i - 1);
            EXPECT_TRUE(step == 1 || step == 2) << i;
        }
    }
}

TEST_F(Display, GreenRampPalette) {
    // Registers 1 to 255 form three ramps of 85 after the bases 0, 85 and 170. In each, base + k
    // holds ramp_step(k) up to k = 42, then 63 at k = 43, then the same steps downward, so
    // register 129 = 85 + 44 holds ramp_step(42) = 62.
    display::load_ramp_palette(display::MiddleRamp::green);
    EXPECT_DAC(0, 0, 0, 0);
    EXPECT_DAC(1, 1, 1, 1);
    EXPECT_DAC(42, 62, 62, 62);
    EXPECT_DAC(43, 63, 63, 63);
    EXPECT_DAC(44, 62, 62, 62);
    EXPECT_DAC(85, 1, 1, 1);
    EXPECT_DAC(86, 0, 1, 0);
    EXPECT_DAC(127, 0, 62, 0);
    EXPECT_DAC(128, 0, 63, 0);
    EXPECT_DAC(129, 0, 62, 0);
    EXPECT_DAC(170, 0, 1, 0);
    EXPECT_DAC(171, 0, 0, 1);
    EXPECT_DAC(212, 0, 0, 62);
    EXPECT_DAC(213, 0, 0, 63);
    EXPECT_DAC(214, 0, 0, 62);
    EXPECT_DAC(255, 0, 0, 1);
}

TEST_F(Display, RampPaletteIsSymmetricInEachRampAndRedDiffersOnlyInTheMiddle) {
    display::load_ramp_palette(display::MiddleRamp::green);
    DacEntry green[256];
    for (int i = 0; i < 256; ++i) green[i] = display::read_dac_entry(std::uint8_t(i));
    display::set_video_mode(display::graphics_mode);
    display::load_ramp_palette(display::MiddleRamp::red);
    EXPECT_DAC(86, 1, 0, 0);
    EXPECT_DAC(128, 63, 0, 0);
    EXPECT_DAC(170, 1, 0, 0);
    for (int i = 0; i < 256; ++i) {
        const DacEntry red = display::read_dac_entry(std::uint8_t(i));
        if (i >= 86 && i <= 170) {
            // The middle ramp keeps its levels and only moves them from the green channel to the
            // red one.
            EXPECT_TRUE(red == (DacEntry{green[i].green, 0, 0})) << i;
        } else {
            EXPECT_TRUE(red == green[i]) << i;
        }
    }
    // k = 1 pairs the two ends of a ramp and k = 42 the neighbours of its peak at base + 43, which
    // has no partner.
    for (int base : {0, 85, 170})
        for (int k = 1; k <= 42; ++k)
            EXPECT_TRUE(green[base + k] == green[base + 86 - k]) << base + k;
}

TEST(Retrace, EachWaitIsOneFrame) {
    platform::headless::reset();
    display::wait_retrace_end();
    display::wait_retrace_end();
    EXPECT_EQ(platform::headless::frame(), 2u);
}

}  // namespace
