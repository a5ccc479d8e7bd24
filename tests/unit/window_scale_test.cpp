// The window's frame clock and picture scaling: the emulated retrace timing and the sharp
// 4:3 scale, checked as arithmetic (no window needed).
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <vector>

#include "platform/host/picture_fit.h"
#include "platform/window/picture_scale.h"
#include "platform/pc/retrace_clock.h"

namespace {

using namespace platform::pc;
using namespace platform::host;
using namespace platform::window;

TEST(RetraceClock, FramesAreExactly359200DotsOf25175MHz) {
    EXPECT_EQ(retrace_end_ns(0), 0);
    EXPECT_EQ(retrace_end_ns(1007), 14'368'000'000);      // 1007 frames, exactly
    EXPECT_EQ(retrace_end_ns(1), 14'268'123);             // 14,268,123.1 ns, rounded down
    // 70.0863 frames a second: 70,086 of them end within 1,000 s, the next one after.
    EXPECT_EQ(next_retrace_end_after(1'000'000'000'000), 70'087);
    // Over a day of frames the clock neither drifts nor overflows.
    const std::int64_t day = 86'400LL * 25'175'000 / 359'200;
    EXPECT_NEAR(double(retrace_end_ns(day)) / 1e9, 86'400.0, 0.015);
}

TEST(RetraceClock, AWaitEndsTheRetraceInProgressOrTheNextOne) {
    const std::int64_t k = 1234;
    const struct {
        std::int64_t called;
        std::int64_t returns_at_end_of;
    } cases[] = {
        {retrace_start_ns(k) - 1, k},    // in the visible scan: the next retrace
        {retrace_start_ns(k), k},        // the retrace has begun: its own end
        {retrace_end_ns(k) - 1, k},      // late in the retrace: still its end
        {retrace_end_ns(k), k + 1},      // right at its end: a whole frame more
        {retrace_end_ns(k) + 1, k + 1},
        {retrace_end_ns(k - 1) + 1, k},  // just after the previous one: almost a frame
        {0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_retrace_end_after(c.called), c.returns_at_end_of) << "called at " << c.called;
    // Two waits in a row are one frame apart.
    const std::int64_t first = next_retrace_end_after(5'000'000'000);
    EXPECT_EQ(next_retrace_end_after(retrace_end_ns(first)), first + 1);
    EXPECT_EQ(retrace_end_ns(k) - retrace_start_ns(k), retrace_ns);
}

TEST(PictureScale, TheFourByThreePictureFillsTheWindowOrIsLetterboxed) {
    const struct {
        int width, height;
        PictureRect expected;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},       // the default window on a 1080p desktop
        {1000, 600, {100, 0, 800, 600}},    // wider: bars left and right
        {1280, 1024, {0, 32, 1280, 960}},   // taller: bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},
        {321, 241, {0, 0, 321, 241}},       // within a dot of 4:3 is 4:3
    };
    for (const auto& c : cases) {
        const PictureRect got = fit_picture(c.width, c.height);
        EXPECT_EQ(got.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(got.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
    }
    EXPECT_EQ(default_window_scale(1920, 1080), 3);  // 960 x 720
    EXPECT_EQ(default_window_scale(1024, 768), 2);
    EXPECT_EQ(default_window_scale(3840, 2160), 7);
    EXPECT_EQ(default_window_scale(300, 200), 1);    // never below 320 x 240
}

// Every output dot along an axis: the input pixel, or a blend of two neighbours.
struct Dot {
    int source;
    int weight;
};

std::vector<Dot> dots_of(const ScaleAxis& axis) {
    std::vector<Dot> dots;
    for (int i = 0; i < axis.span_count; ++i)
        for (int n = 0; n < axis.spans[i].count; ++n)
            dots.push_back({axis.spans[i].source, axis.spans[i].weight});
    return dots;
}

TEST(PictureScale, EveryPixelGetsAnEvenBlockWithAtMostOneBlendedDotBetween) {
    static ScaleAxis axis;
    for (int input : {320, 200}) {
        for (int output : {input, 480, 600, 720, 960, 1080, 1440, 2160}) {
            build_scale_axis(input, output, axis);
            const std::vector<Dot> dots = dots_of(axis);
            ASSERT_EQ(int(dots.size()), output);
            std::vector<int> pure(std::size_t(input), 0);
            int previous = 0;
            for (std::size_t x = 0; x < dots.size(); ++x) {
                const Dot& dot = dots[x];
                ASSERT_GE(dot.source, previous) << input << "->" << output;  // in order
                previous = dot.source;
                ASSERT_LT(dot.source + (dot.weight ? 1 : 0), input);
                ASSERT_LT(dot.weight, 256);
                if (dot.weight == 0) ++pure[std::size_t(dot.source)];
                if (dot.weight && x > 0) {
                    ASSERT_EQ(dots[x - 1].weight, 0) << "two blends in a row";
                }
                // The gather form agrees with the runs.
                ASSERT_EQ(axis.nearest[x], dot.source);
            }
            // Sharp and even: every pixel shows, in blocks that differ by at most one dot.
            int least = output, most = 0;
            for (int count : pure) {
                least = count < least ? count : least;
                most = count > most ? count : most;
            }
            EXPECT_GE(least, output / input - 1) << input << "->" << output;
            EXPECT_LE(most - least, 1) << input << "->" << output;
        }
    }
}

TEST(PictureScale, AScaledFrameHoldsOnlyItsColoursAndBlendsOfNeighbours) {
    static std::uint32_t frame[320 * 200];
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) frame[y * 320 + x] = ((x + y) & 1) ? 0x00FF8040u : 0x00102030u;
    static ScaleAxis columns, rows;
    static std::uint32_t out[1440 * 1080];
    static std::uint32_t scratch[scale_scratch_pixels];
    for (const PictureRect size : {PictureRect{0, 0, 960, 720}, PictureRect{0, 0, 1440, 1080}}) {
        build_scale_axis(320, size.width, columns);
        build_scale_axis(200, size.height, rows);
        scale_picture(frame, 320, columns, rows, out, size.width, scratch);
        const std::vector<Dot> across = dots_of(columns);
        const std::vector<Dot> down = dots_of(rows);
        for (int y = 0; y < size.height; y += 7)
            for (int x = 0; x < size.width; x += 5) {
                const std::uint32_t got = out[y * size.width + x];
                if (across[std::size_t(x)].weight == 0 && down[std::size_t(y)].weight == 0) {
                    EXPECT_EQ(got, frame[down[std::size_t(y)].source * 320 + across[std::size_t(x)].source]);
                } else {
                    // A blend of the two colours: each channel between theirs.
                    for (int shift : {0, 8, 16}) {
                        const std::uint32_t channel = (got >> shift) & 0xFF;
                        EXPECT_GE(channel, std::min((0x00FF8040u >> shift) & 0xFF, (0x00102030u >> shift) & 0xFF));
                        EXPECT_LE(channel, std::max((0x00FF8040u >> shift) & 0xFF, (0x00102030u >> shift) & 0xFF));
                    }
                }
            }
    }
}

// Whole frames, every dot, against the scale worked out pixel by pixel from the axes: each
// row widened (its dots the nearest pixel or blend_pixels of two neighbours), a blended row
// blended at the input's width and then widened where the width is a whole multiple, else
// blended from the two widened rows. Both the SSE2 and, where the processor has it, the AVX2
// paths; a picture as wide as its rows and one inside a wider pitch.
TEST(PictureScale, WholeFramesMatchTheDotByDotScaleOnEveryPath) {
    static std::uint32_t frame[320 * 200];
    std::uint32_t seed = 12345;
    for (std::uint32_t& pixel : frame) {
        seed = seed * 1664525u + 1013904223u;
        pixel = seed >> 8;
    }
    static ScaleAxis columns, rows;
    static std::vector<std::uint32_t> out;
    static std::uint32_t scratch[scale_scratch_pixels];
    const struct {
        int width, height, pitch;
    } sizes[] = {{960, 720, 960},   {1440, 1080, 1440}, {1440, 1080, 1447},
                 {800, 600, 1000},  {1000, 750, 1000},  {2880, 2160, 2880}};
    for (const bool wide : {false, true}) {
        if (wide && !processor_has_avx2()) continue;
        for (const auto& size : sizes) {
            build_scale_axis(320, size.width, columns);
            build_scale_axis(200, size.height, rows);
            columns.wide = rows.wide = wide;
            out.assign(std::size_t(size.pitch) * std::size_t(size.height) + line_slack, 0xDEADBEEFu);
            scale_picture(frame, 320, columns, rows, out.data(), size.pitch, scratch);
            const std::vector<Dot> across = dots_of(columns);
            const std::vector<Dot> down = dots_of(rows);
            auto widened = [&](const std::uint32_t* line) {
                std::vector<std::uint32_t> dots(std::size_t(size.width));
                for (int x = 0; x < size.width; ++x) {
                    const Dot& d = across[std::size_t(x)];
                    dots[std::size_t(x)] =
                        d.weight ? blend_pixels(line[d.source], line[d.source + 1], std::uint32_t(d.weight)) : line[d.source];
                }
                return dots;
            };
            int wrong = 0;
            for (int y = 0; y < size.height; ++y) {
                const Dot& d = down[std::size_t(y)];
                const std::uint32_t* upper = frame + d.source * 320;
                std::vector<std::uint32_t> expected;
                if (d.weight == 0) {
                    expected = widened(upper);
                } else if (columns.whole_factor) {
                    std::uint32_t narrow[320];
                    for (int x = 0; x < 320; ++x) narrow[x] = blend_pixels(upper[x], upper[x + 320], std::uint32_t(d.weight));
                    expected = widened(narrow);
                } else {
                    const std::vector<std::uint32_t> a = widened(upper), b = widened(upper + 320);
                    for (int x = 0; x < size.width; ++x)
                        expected.push_back(blend_pixels(a[std::size_t(x)], b[std::size_t(x)], std::uint32_t(d.weight)));
                }
                for (int x = 0; x < size.width; ++x)
                    if (out[std::size_t(y) * std::size_t(size.pitch) + std::size_t(x)] != expected[std::size_t(x)] && ++wrong < 4)
                        ADD_FAILURE() << (wide ? "AVX2 " : "SSE2 ") << size.width << "x" << size.height << " pitch "
                                      << size.pitch << ": dot " << x << "," << y;
            }
            EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
            // Nothing beside the picture's rows (a letterboxed window's bars) or past its last.
            int beside = 0;
            for (int y = 0; y < size.height; ++y)
                for (int x = size.width; x < size.pitch; ++x)
                    beside += out[std::size_t(y) * std::size_t(size.pitch) + std::size_t(x)] != 0xDEADBEEFu;
            for (int x = 0; x < line_slack; ++x)
                beside += out[std::size_t(size.pitch) * std::size_t(size.height) + std::size_t(x)] != 0xDEADBEEFu;
            EXPECT_EQ(beside, 0) << size.width << "x" << size.height << " pitch " << size.pitch;
        }
    }
}

TEST(PictureScale, BlendingWeighsByteByByte) {
    EXPECT_EQ(blend_pixels(0x00000000u, 0x00FFFFFFu, 128), 0x007F7F7Fu);
    EXPECT_EQ(blend_pixels(0xFF102030u, 0xFF102030u, 77), 0xFF102030u);
    EXPECT_EQ(blend_pixels(0x00FF0000u, 0x0000FF00u, 64), 0x00BF3F00u);
}

// The four-at-a-time paths against the pixel-by-pixel definitions, on a line whose length
// leaves a remainder.
TEST(PictureScale, WholeLinesBlendAndWidenExactlyAsSinglePixelsDo) {
    const std::uint32_t upper[7] = {0x00000000u, 0x00FFFFFFu, 0x00FF8040u, 0xFF102030u,
                                    0x0001FE7Fu, 0x00808080u, 0x00FFFFFFu};
    const std::uint32_t lower[7] = {0x00FFFFFFu, 0x00000000u, 0x00102030u, 0xFF102030u,
                                    0x00FE0180u, 0x007F7F7Fu, 0x00FFFFFFu};
    for (const bool wide : {false, true}) {
        if (wide && !processor_has_avx2()) continue;
        // 19 pixels: two of AVX2's eight, then SSE2's four, then three alone.
        std::uint32_t long_upper[19], long_lower[19];
        for (int x = 0; x < 19; ++x) {
            long_upper[x] = upper[x % 7] ^ std::uint32_t(x * 0x01030507);
            long_lower[x] = lower[x % 7] ^ std::uint32_t(x * 0x07050301);
        }
        for (std::uint32_t weight : {1u, 77u, 128u, 255u}) {
            std::uint32_t blended[19];
            blend_lines(long_upper, long_lower, 19, weight, blended, wide);
            for (int x = 0; x < 19; ++x)
                EXPECT_EQ(blended[x], blend_pixels(long_upper[x], long_lower[x], weight)) << weight << " at " << x;
        }
    }
    static ScaleAxis columns;
    for (int factor = 2; factor <= 8; ++factor) {
        build_scale_axis(7, 7 * factor, columns);
        ASSERT_EQ(columns.whole_factor, factor);
        std::uint32_t wide[7 * 8 + line_slack];
        scale_line(upper, columns, wide);
        for (int x = 0; x < 7 * factor; ++x) EXPECT_EQ(wide[x], upper[columns.nearest[x]]) << factor;
    }
    // Fractional widths: every dot the nearest pixel or blend_pixels of two neighbours, with
    // blends four at a time and a remainder.
    for (const bool avx2 : {false, true}) for (int width : {16, 17, 23, 30}) {
        if (avx2 && !processor_has_avx2()) continue;
        build_scale_axis(7, width, columns);
        columns.wide = avx2;
        ASSERT_GT(columns.blend_count, 0) << width;
        std::uint32_t wide[30 + line_slack];
        scale_line(upper, columns, wide);
        const std::vector<Dot> dots = dots_of(columns);
        for (int x = 0; x < width; ++x) {
            const Dot& dot = dots[std::size_t(x)];
            const std::uint32_t expected =
                dot.weight ? blend_pixels(upper[dot.source], upper[dot.source + 1], std::uint32_t(dot.weight))
                           : upper[dot.source];
            EXPECT_EQ(wide[x], expected) << width << " at " << x << (avx2 ? " (AVX2)" : " (SSE2)");
        }
    }
}

}  // namespace
