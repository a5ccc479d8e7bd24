// The Windows process of the host programs: start-up, the two threads, the console's control
// handler, the retrace clock, the frame hand-over and ending the process.
//
// process.cpp provides the seam's run_program, set_video_mode, wait_retrace_end, delay and
// exit_process, and the PC layer's wait_for_input; the window (window.h) shows the frames on
// the main thread and feeds the keyboard buffer.
//
// Two threads of our own. The program runs on its own, the emulated CPU, and it alone touches
// video memory and the DAC. The main thread owns the window: its messages and every frame
// shown. The console's control handler (Ctrl+C, Ctrl+Break, the console closed) runs on a
// thread the system starts for it.
//
// The VGA's frame clock runs free at 70.086 Hz from QueryPerformanceCounter
// (pc/retrace_clock.h); wait_retrace_end sleeps on a waitable timer until a retrace ends. As on
// Linux, a frame the window misses is skipped, never queued, and at each retrace wait, key
// wait and mode switch the program's thread hands over a copy of the frame (host/handover.h
// holds it and host/presenter.h the rules, shared with the Linux videos).
#pragma once

#include <cstdint>

#include "platform/frame_format.h"
#include "platform/host/handover.h"
#include "platform/platform.h"
#include "platform/host/presenter.h"

namespace platform::win32 {

// One frame as the program handed it over (host/handover.h).
using Frame = host::Frame;

// ---- The clock --------------------------------------------------------------------------

// QueryPerformanceCounter in nanoseconds. Any thread.
std::int64_t now_ns();
// Sleeps the calling thread until now_ns() reads deadline_ns (timer.h says how).
void sleep_until_ns(std::int64_t deadline_ns);
// now_ns() at the end of retrace 0, set before the program's thread starts.
std::int64_t origin_ns();
// Nanoseconds since origin_ns().
std::int64_t emulated_ns();

// ---- What the window takes from the program's thread ------------------------------------

presenter::Offer newest_offer();
// Copies the newest frame handed over into frame and returns its offer's content number.
std::uint64_t copy_newest_frame(Frame& frame);
// presenter::decide on newest and screen, with the frame wait_retrace_end sleeps through as
// the one promised; while it says wait, polls until the promised frame is in or the clock
// reaches give_up_ns. Never returns Action::wait.
presenter::Action decide_presentation(std::int64_t frame, presenter::Offer newest, const presenter::Screen& screen,
                                      std::int64_t give_up_ns);
// Called after pushing a key or a Ctrl-Break into the keyboard buffer: wakes a program
// waiting for a key.
void notify_input();

// Ends the process with code: the console's colours given back first. Callable from any
// thread; the first caller decides the code, a second waits for the end.
[[noreturn]] void end_process(int code);

}  // namespace platform::win32
