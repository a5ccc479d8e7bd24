// Sleeping to a deadline on Windows: a waitable timer, high-resolution where the system has one.
//
// A high-resolution waitable timer (CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, Windows 10 1803 and
// later) wakes a thread within a fraction of a millisecond without raising the system's timer
// rate; where it is missing, an ordinary waitable timer with the timer rate raised to 1 ms
// (timeBeginPeriod) stands in. Optionally the thread wakes spin_ns early and spins to the
// deadline: more exact, at the cost of a core busy for that long every frame.
#pragma once

#include <cstdint>

namespace platform::win32::timer {

enum class Kind : std::uint8_t { high_resolution, one_millisecond_period };

// Which timer this process's sleeps use (decided at the first sleep of any thread).
Kind kind();
const char* kind_name(Kind kind);

// Called from any thread (each has its own timer). Returns once now_ns() >= deadline_ns,
// clock reads from now(); spin_ns: how long before the deadline to stop sleeping and spin.
void sleep_until(std::int64_t deadline_ns, std::int64_t (*now)(), std::int64_t spin_ns = 0);

// Called from any thread before a wait of its own (on the timer and more): sets this thread's
// timer, the one its sleeps use, to go off left_ns from now. Returns the timer (a HANDLE), or
// nullptr where there is none; the caller waits by a timeout then.
void* arm_thread_timer(std::int64_t left_ns);

// For measurement only: makes the sleeps that follow use the fallback timer even where the
// high-resolution one exists. Call before the first sleep.
void prefer_fallback();

}  // namespace platform::win32::timer
