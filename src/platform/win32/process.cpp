// The Windows process of the host programs: start-up, the two threads, the console's control
// handler, the retrace clock, the frame hand-over and ending the process.
//
// It provides the seam's run_program, set_video_mode, wait_retrace_end, delay and
// exit_process, the PC layer's wait_for_input, and what host/process.h says a host process
// offers its video; the window (window.h) shows the frames on the main thread and feeds the
// keyboard buffer.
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
#include "platform/host/process.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/pc/machine_rules.h"
#include "platform/pc/console.h"
#include "platform/pc/pc.h"
#include "platform/pc/retrace_clock.h"
#include "platform/pc/video_arrays.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

namespace platform {
namespace win32 {
namespace {

struct ProcessState {
    // Set before the program's thread starts, read-only afterwards.
    std::int64_t counter_frequency = 1;
    std::int64_t origin_ns = 0;

    host::Handover handover;
    std::mutex input_lock;
    std::condition_variable input_ready;

    std::mutex ending;  // held for good by the thread that ends the process
};

// Never destroyed: at exit no destructor may run under a thread that still uses the state.
ProcessState& state = *new ProcessState;

// Called on the program's thread: hands the window the frame as memory holds it now.
void hand_over(std::int64_t frame) { state.handover.hand_over(frame, pc::in_graphics_mode()); }

// The console's Ctrl+C and Ctrl+Break are the PC's Ctrl-Break; closing the console, logging
// off or shutting down end the program at once with 255. Runs on a thread of its own.
BOOL WINAPI on_console_control(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        pc::push_ctrl_break();
        process::notify_input();
        return TRUE;
    default:
        process::end_process(255);
    }
}

void run_cpu(ProgramEntry entry) {
    entry();
    exit_process(0);
}

// The program's own name, as Windows started it, without folder or extension.
const char* program_name() {
    static char name[MAX_PATH] = "program";
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return name;
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') start = p + 1;
    std::snprintf(name, sizeof name, "%s", start);
    if (char* dot = std::strrchr(name, '.')) *dot = 0;
    return name;
}

}  // namespace
}  // namespace win32

// ---- What the process offers the window (host/process.h) -----------------------------------

namespace process {

using win32::state;

std::int64_t now_ns() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const std::int64_t ticks = counter.QuadPart;
    const std::int64_t frequency = state.counter_frequency;
    return (ticks / frequency) * 1'000'000'000 + (ticks % frequency) * 1'000'000'000 / frequency;
}

void sleep_until_ns(std::int64_t deadline_ns) { win32::timer::sleep_until(deadline_ns, now_ns); }

std::int64_t origin_ns() { return state.origin_ns; }

std::int64_t emulated_ns() { return now_ns() - state.origin_ns; }

presenter::Offer newest_offer() { return state.handover.newest_offer(); }

std::uint64_t copy_newest_frame(Frame& frame) { return state.handover.copy_newest_frame(frame); }

presenter::Action decide_presentation(std::int64_t frame, presenter::Offer newest, const presenter::Screen& screen,
                                      std::int64_t give_up_ns) {
    return state.handover.decide_presentation(frame, newest, screen, give_up_ns, now_ns, sleep_until_ns, 100'000);
}

void notify_input() {
    { std::lock_guard guard(state.input_lock); }
    state.input_ready.notify_all();
}

void end_process(int code) {
    state.ending.lock();  // never unlocked: a second caller waits here for the end
    win32::window::close();
    console::stop();
    std::fflush(stdout);
    std::fflush(stderr);
    ExitProcess(UINT(code));
}

}  // namespace process

// ---- The seam, as the Windows process provides it ------------------------------------------

using win32::state;

void set_video_mode(std::uint8_t mode) {
    if (!pc::is_program_mode(mode)) return;
    pc::note_video_mode(mode);
    win32::hand_over(pc::next_retrace_end_after(process::emulated_ns()));
}

void wait_retrace_end() {
    const std::int64_t frame = pc::next_retrace_end_after(process::emulated_ns());
    const std::int64_t end = pc::retrace_end_ns(frame);
    state.handover.promised.store(frame);
    process::sleep_until_ns(state.origin_ns + end);
    win32::hand_over(frame);
}

void delay(std::uint32_t delay_ms) { process::sleep_until_ns(process::now_ns() + std::int64_t(delay_ms) * 1'000'000); }

void exit_process(std::uint8_t exit_code) { process::end_process(exit_code); }

int run_program(ProgramEntry entry) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    state.counter_frequency = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    SetConsoleCtrlHandler(win32::on_console_control, TRUE);
    const char* name = win32::program_name();
    if (!win32::window::open(name)) return 1;
    console::start();
    state.origin_ns = process::now_ns();
    std::thread(win32::run_cpu, entry).detach();
    win32::window::run();
}

namespace pc {

void wait_for_input() {
    win32::hand_over(pc::next_retrace_end_after(process::emulated_ns()));
    std::unique_lock lock(state.input_lock);
    state.input_ready.wait_for(lock, std::chrono::milliseconds(100),
                               [] { return pc::key_waiting() || pc::break_recorded(); });
}

}  // namespace pc
}  // namespace platform
