// The DOS retrace wait over a model of the VGA's retrace bit and of the timer chip: on a VGA
// with the real timing it returns at each retrace's end as the bit shows it; on one whose bit
// flips at every read it still keeps the 70 Hz pace; with no retrace at all it gives up after
// two ticks. Each in both timer modes, the tick count near midnight as well.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos/retrace.h"
#include "unit/dos_pc_model.h"

namespace {

using dos_model::clocks_per_frame;
using dos_model::clocks_per_tick;
using dos_model::last_tick_of_day;
using dos_model::ModelPc;
using dos_model::Retrace;
using dos_model::TimerMode;

struct Start {
    const char* name;
    TimerMode mode;
    std::uint32_t tick;
    std::uint64_t phase;
};
const Start starts[] = {
    {"mode 3", TimerMode::square_wave, 1000, 0},
    {"mode 3 in the second half", TimerMode::square_wave, 1000, 40000},
    {"mode 3 before midnight", TimerMode::square_wave, last_tick_of_day - 1, 60000},
    {"mode 2", TimerMode::rate, 1000, 0},
    {"mode 2 late in a tick", TimerMode::rate, 1000, 65000},
    {"mode 2 before midnight", TimerMode::rate, last_tick_of_day, 30000},
};

ModelPc model(const Start& start, Retrace retrace, std::uint64_t clocks_per_read) {
    ModelPc pc{start.tick, start.phase, start.mode, retrace};
    pc.clocks_per_read = clocks_per_read;
    return pc;
}

TEST(DosRetrace, OnTheRealTimingEachWaitEndsAtTheNextRetraceEnd) {
    // Work between the waits: none, a palette pass, most of a frame, into the next retrace, a
    // frame and more.
    const std::uint64_t work_clocks[] = {0, 3000, 16000, 17000, 20000};
    for (const Start& start : starts)
        for (std::uint64_t work : work_clocks) {
            ModelPc pc = model(start, Retrace::precise, 2);
            platform::dos::RetraceWatch watch;
            for (int call = 0; call < 150; ++call) {
                const std::uint64_t frame = ModelPc::frame_of(pc.clock);
                const double into = double(pc.clock) - ModelPc::retrace_end(frame);
                const bool during = into >= clocks_per_frame - dos_model::retrace_clocks;
                platform::dos::wait_retrace_end(pc, watch);
                // The end of the retrace under way, or of the next one: the first end after the
                // call, found within a few reads.
                const double end = ModelPc::retrace_end(frame + 1);
                ASSERT_GE(double(pc.clock), end) << start.name << ", work " << work << ", call " << call;
                ASSERT_LT(double(pc.clock), end + 12) << start.name << ", work " << work << ", call " << call
                                                      << (during ? " (made during a retrace)" : "");
                pc.clock += work;
            }
        }
}

TEST(DosRetrace, ABitThatFlipsAtEveryReadStillGivesAboutSeventyWaitsASecond) {
    for (const Start& start : starts)
        for (std::uint64_t per_read : {1u, 5u, 37u}) {
            ModelPc pc = model(start, Retrace::lying, per_read);
            platform::dos::RetraceWatch watch;
            platform::dos::wait_retrace_end(pc, watch);
            std::uint64_t last = pc.clock;
            const std::uint64_t first = pc.clock;
            for (int call = 1; call <= 140; ++call) {
                pc.clock += call % 2 ? 3000 : 0;  // a show-loop turn: a wait, a wait, a rotation
                platform::dos::wait_retrace_end(pc, watch);
                const std::uint64_t gap = pc.clock - last;
                ASSERT_GE(gap, platform::dos::shortest_frame_clocks) << start.name << ", call " << call;
                ASSERT_LE(gap, platform::dos::shortest_frame_clocks + 8 * per_read) << start.name << ", call " << call;
                last = pc.clock;
            }
            const double seconds = dos_model::milliseconds(double(pc.clock - first)) / 1000;
            EXPECT_GT(140 / seconds, 70.0) << start.name;
            EXPECT_LT(140 / seconds, 71.5) << start.name;
        }
}

TEST(DosRetrace, AfterALongPauseABitThatFlipsEndsTheWaitAtOnce) {
    // The delay before the return to text mode: 200 ms, more than two ticks.
    for (const Start& start : starts) {
        ModelPc pc = model(start, Retrace::lying, 5);
        platform::dos::RetraceWatch watch;
        platform::dos::wait_retrace_end(pc, watch);
        pc.clock += 200 * platform::dos::timer_hz / 1000;
        const std::uint64_t called = pc.clock;
        platform::dos::wait_retrace_end(pc, watch);
        EXPECT_LT(pc.clock - called, 100u) << start.name;
    }
}

TEST(DosRetrace, ABitThatNeverRisesEndsTheWaitAtTheSecondTick) {
    for (const Start& start : starts) {
        ModelPc pc = model(start, Retrace::stuck, 37);
        platform::dos::RetraceWatch watch;
        for (int call = 0; call < 3; ++call) {
            const std::uint64_t called = pc.clock;
            const std::uint64_t ticks_done = (pc.since_tick_start()) / clocks_per_tick;
            platform::dos::wait_retrace_end(pc, watch);
            const std::uint64_t second_tick = (ticks_done + 2) * clocks_per_tick - start.phase;
            EXPECT_GE(pc.clock, second_tick) << start.name << ", call " << call;
            EXPECT_LT(pc.clock, second_tick + 4 * pc.clocks_per_read) << start.name << ", call " << call;
            EXPECT_GT(pc.clock - called, clocks_per_tick) << start.name << ", call " << call;
        }
    }
}

}  // namespace
