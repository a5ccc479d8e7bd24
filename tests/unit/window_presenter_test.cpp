// The presenter of the host videos: which handed-over frame is shown, when, and whether drawn.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/presenter.h"

namespace {

using namespace platform::presenter;

TEST(Presenter, ShowsTheNewestOfferOnceThePromisedFrameIsInOrPatienceIsOut) {
    const Offer graphics_k{100, 7, true};        // frame 100 handed over, content 7
    const Offer graphics_before{99, 7, true};    // the presenter is at 100, frame 99 is in
    const Offer text_mode{100, 8, false};
    const Screen showing_7{true, true, 7};
    const Screen showing_6{true, true, 6};
    const Screen stale_7{true, false, 7};        // resized or exposed since it was drawn
    const Screen minimised{false, true, 7};
    const struct {
        const char* what;
        Offer newest;
        std::int64_t promised;
        bool patience_left;
        Screen screen;
        Action expected;
    } cases[] = {
        {"text mode", text_mode, -1, true, showing_7, Action::hide},
        {"window minimised", graphics_k, -1, true, minimised, Action::hide},
        {"frame in, same picture", graphics_k, 100, true, showing_7, Action::keep},
        {"frame in, new picture", graphics_k, 100, true, showing_6, Action::draw},
        {"frame in, screen stale", graphics_k, 100, true, stale_7, Action::draw},
        {"promised frame not in yet", graphics_before, 100, true, showing_6, Action::wait},
        {"promised frame late, patience out", graphics_before, 100, false, showing_6, Action::draw},
        {"promised frame late, patience out, same", graphics_before, 100, false, showing_7, Action::keep},
        {"program computing, promised nothing new", graphics_before, 99, true, showing_6, Action::draw},
        {"program sleeps through a later frame", graphics_before, 101, true, showing_7, Action::wait},
        {"key-wait offer tagged the next frame", Offer{101, 9, true}, 99, true, showing_7, Action::draw},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide(100, c.newest, c.promised, c.patience_left, c.screen), c.expected) << c.what;
}

TEST(Presenter, PresentsJustAfterEachRetraceAndSkipsFramesWhoseTimeHasPassed) {
    // Retrace 1 ends at 14,268,123 ns, retrace 2 at 28,536,246 ns, retrace 3 at 42,804,369 ns.
    EXPECT_EQ(present_at_ns(1), 14'468'123);
    EXPECT_EQ(present_at_ns(2), 28'736'246);
    const struct {
        std::int64_t presented, now, next;
    } cases[] = {
        {1, 15'000'000, 2},    // done well within the frame: the next one
        {1, 28'736'245, 2},    // done just before frame 2's time
        {1, 28'736'246, 3},    // at frame 2's time already: it is skipped
        {1, 43'004'369, 4},    // two frames' time passed: both skipped
        {5, 1'000, 6},         // a clock read before the frame's own time still moves on
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_frame_to_present(c.presented, c.now), c.next)
            << "frame " << c.presented << " done at " << c.now;
}

TEST(Presenter, FollowingARefreshClockShowsTheNewestFrameWhoseRetraceEnded) {
    EXPECT_EQ(newest_ended_frame(28'536'245), 1);
    EXPECT_EQ(newest_ended_frame(28'536'246), 2);
    EXPECT_EQ(newest_ended_frame(0), 0);
    const double sixty_hz = 1e9 / 60.0;  // 16,666,666.7 ns
    EXPECT_EQ(next_refresh_tick(0, sixty_hz), 1);
    EXPECT_EQ(next_refresh_tick(16'666'666, sixty_hz), 1);
    EXPECT_EQ(next_refresh_tick(16'666'667, sixty_hz), 2);
    EXPECT_EQ(next_refresh_tick(1'000'000'000, sixty_hz), 61);
}

}  // namespace
