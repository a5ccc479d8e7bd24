// GIF delays: whole hundredths that keep the real speed on average and add up exactly.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gif_timing.h"

namespace {

using capture::Duration;

// The delays of a whole animation, as the GIF writer takes them from its clock one by one.
std::vector<std::uint64_t> delays_of(const std::vector<Duration>& durations) {
    capture::GifClock clock;
    std::vector<std::uint64_t> delays;
    for (const Duration& duration : durations) delays.push_back(clock.next_delay(duration));
    return delays;
}

TEST(GifTiming, OneShowLoopCycleTakesItsRealLength) {
    // 254 pictures of two frames: 508 / 70.086 s = 7.2482 s.
    const std::vector<Duration> cycle(254, Duration{2, 0});
    const std::vector<std::uint64_t> delays = delays_of(cycle);
    ASSERT_EQ(delays.size(), 254u);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), std::uint64_t(0)), 725u);
    for (std::uint64_t delay : delays) EXPECT_TRUE(delay == 2 || delay == 3) << delay;
    // The running sum never strays more than half a hundredth from the ideal time.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        sum += delays[i];
        EXPECT_LE(std::abs(double(sum) - double(2 * (i + 1)) * 100 / 70.086), 0.5) << i;
    }
}

TEST(GifTiming, PausesAndSingleFramesCount) {
    struct Case {
        std::vector<Duration> durations;
        std::vector<std::uint64_t> delays;
    };
    for (const Case& c : std::vector<Case>{
             {{{1, 0}}, {1}},                          // 1.43 hundredths
             {{{1, 0}, {1, 0}, {1, 0}}, {1, 2, 1}},    // 1.43, 2.85, 4.28
             {{{2, 200}}, {23}},                       // 2.85 + 20
             {{{70, 0}}, {100}},                       // 0.9988 s
             {{{70086, 0}}, {100000}},                 // exactly 1,000 s
         }) {
        EXPECT_EQ(delays_of(c.durations), c.delays);
    }
    EXPECT_EQ(capture::rounded_centiseconds({192 + 700, 200}), 1293u);  // 12.727 s + 0.2 s
}

}  // namespace
