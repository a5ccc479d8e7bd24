// What the threaded host process offers its video, the same on Unix and Windows: the clock,
// the frames the program's thread hands over (host/handover.h), the wake-up of a key wait and
// the one way out. Each executable links one implementation: unix/process.cpp (the window,
// the terminal and the screensaver's foreign window) or win32/process.cpp (the GDI window).
#pragma once

#include <cstdint>

#include "platform/host/handover.h"
#include "platform/host/presenter.h"

namespace platform::process {

// One frame as the program handed it over.
using Frame = host::Frame;

// ---- The clock ----------------------------------------------------------------------------

// The monotonic clock in nanoseconds (CLOCK_MONOTONIC; on Windows QueryPerformanceCounter).
// Any thread.
std::int64_t now_ns();
// Called from any thread. Sleeps until now_ns() reads deadline_ns.
void sleep_until_ns(std::int64_t deadline_ns);
// now_ns() at the end of retrace 0, set before the program's thread starts; the emulated
// clock's times (pc/retrace_clock.h) count from it.
std::int64_t origin_ns();
// Nanoseconds since origin_ns().
std::int64_t emulated_ns();

// ---- What the video takes from the program's thread -----------------------------------------

// Called by the video on the main thread. What the program's thread handed over last.
presenter::Offer newest_offer();
// Called by the video on the main thread. Copies the newest frame handed over into frame and
// returns its offer's content number.
std::uint64_t copy_newest_frame(Frame& frame);
// Called by the video on the main thread to show emulated frame `frame`: presenter::decide on
// newest (the offer the video read last) and screen, with the frame whose retrace
// wait_retrace_end is sleeping through as the one promised; while it says wait, polls the
// newest offer until the promised frame is in or the clock reaches give_up_ns. Never returns
// Action::wait.
presenter::Action decide_presentation(std::int64_t frame, presenter::Offer newest, const presenter::Screen& screen,
                                      std::int64_t give_up_ns);

// Called by the video (or whatever takes the console's Ctrl-C) after pushing a key or a
// Ctrl-Break into the keyboard buffer: wakes a program waiting for a key.
void notify_input();

// Ends the process with code: the video closed, then the console given back as it was.
// Callable from any thread; the first caller decides the code, a second waits for the end.
[[noreturn]] void end_process(int code);

}  // namespace platform::process
