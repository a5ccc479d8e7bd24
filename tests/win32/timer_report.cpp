// timer-report: how late a thread wakes at each emulated retrace, for each way of sleeping.
//
// For each way, FRAMES waits in a row to the end of the next retrace (pc/retrace_clock.h), as
// the program's thread makes them, and the process's CPU time over them. One line each:
//   WAY: mean LATE ms, worst LATE ms, CPU PERCENT %
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/retrace_clock.h"
#include "platform/win32/timer.h"

namespace {

std::int64_t frequency = 1;

std::int64_t now_ns() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (counter.QuadPart / frequency) * 1'000'000'000 + (counter.QuadPart % frequency) * 1'000'000'000 / frequency;
}

std::int64_t cpu_ns() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ns = [](FILETIME t) { return ((std::int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 100; };
    return ns(kernel) + ns(user);
}

void measure(const char* name, int frames, std::int64_t spin_ns) {
    using namespace platform;
    const std::int64_t origin = now_ns();
    const std::int64_t cpu_before = cpu_ns();
    double total = 0, worst = 0;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t frame = pc::next_retrace_end_after(now_ns() - origin);
        const std::int64_t due = origin + pc::retrace_end_ns(frame);
        win32::timer::sleep_until(due, now_ns, spin_ns);
        const double late = double(now_ns() - due) / 1e6;
        total += late;
        if (late > worst) worst = late;
    }
    const double wall = double(now_ns() - origin);
    const double cpu = double(cpu_ns() - cpu_before);
    std::printf("%s: mean %.3f ms, worst %.3f ms, CPU %.1f %%\n", name, total / frames, worst, 100.0 * cpu / wall);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 700;
    if (argc > 2 || frames <= 0) {
        std::fprintf(stderr, "usage: timer-report [FRAMES]\n");
        return 2;
    }
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = f.QuadPart;
    const bool fallback = std::getenv("TIMER_REPORT_FALLBACK") != nullptr;
    if (fallback) platform::win32::timer::prefer_fallback();
    std::printf("timer: %s\n", platform::win32::timer::kind_name(platform::win32::timer::kind()));
    measure("timer alone", frames, 0);
    measure("timer, then 1.5 ms of spinning", frames, 1'500'000);
    return 0;
}
