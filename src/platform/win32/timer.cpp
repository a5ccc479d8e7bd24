// Waitable timers, one per thread, created at the thread's first sleep.
#include "platform/win32/timer.h"

#include <windows.h>
#include <timeapi.h>

#include <atomic>
#include <mutex>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform::win32::timer {
namespace {

std::once_flag decided;
std::atomic<bool> fallback_preferred{false};
// A plain variable is enough: decide() alone writes it, under call_once, and both readers pass
// that call_once first.
Kind chosen = Kind::high_resolution;

// Whether the system makes high-resolution timers; if not, the 1 ms timer rate for good.
void decide() {
    HANDLE probe = fallback_preferred ? nullptr
                                      : CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                                               TIMER_ALL_ACCESS);
    if (probe) {
        CloseHandle(probe);
        chosen = Kind::high_resolution;
    } else {
        chosen = Kind::one_millisecond_period;
        timeBeginPeriod(1);  // kept to the end of the process, which gives it back
    }
}

HANDLE thread_timer() {
    // One timer per thread, because arming a shared one would replace the deadline another thread
    // is waiting for. If creation fails it stays null, and the next call tries again.
    thread_local HANDLE timer = nullptr;
    if (!timer) {
        std::call_once(decided, decide);
        const DWORD flags = chosen == Kind::high_resolution ? CREATE_WAITABLE_TIMER_HIGH_RESOLUTION : 0;
        timer = CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_ALL_ACCESS);
    }
    return timer;
}

}  // namespace

void* arm_thread_timer(std::int64_t left_ns) {
    const HANDLE timer = thread_timer();
    LARGE_INTEGER due;
    // Rounded up so the timer does not fire short of the deadline: 250 ns gives 349 / 100 = 3
    // units, or 300 ns. The minus sign is what makes the time relative.
    due.QuadPart = -((left_ns + 99) / 100);  // relative, in units of 100 ns
    return timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) ? timer : nullptr;
}

Kind kind() {
    std::call_once(decided, decide);
    return chosen;
}

const char* kind_name(Kind which) {
    return which == Kind::high_resolution ? "high-resolution waitable timer" : "waitable timer at a 1 ms timer period";
}

// Has no effect once decide() has run, since the choice is made once per process.
void prefer_fallback() { fallback_preferred = true; }

void sleep_until(std::int64_t deadline_ns, std::int64_t (*now)(), std::int64_t spin_ns) {
    const std::int64_t wake_ns = deadline_ns - spin_ns;
    for (;;) {
        // The clock is read again after every wait, so an early wake-up only leads to another,
        // shorter sleep.
        const std::int64_t left = wake_ns - now();
        if (left <= 0) break;
        const HANDLE timer = arm_thread_timer(left);
        if (!timer) {
            // Whole milliseconds, rounded past the remainder: 2,500,000 ns sleeps 3 ms, and
            // 400,000 ns sleeps 1 rather than 0.
            Sleep(DWORD(left / 1'000'000 + 1));
            continue;
        }
        WaitForSingleObject(timer, INFINITE);
    }
    while (now() < deadline_ns) YieldProcessor();
}

}  // namespace platform::win32::timer
