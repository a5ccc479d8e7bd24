// The Unix process of the host programs: start-up, the three threads, signals, the clock, the
// frame hand-over and ending the process (process.h tells how they fit together).
#include "platform/unix/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"
#include "platform/pc/retrace_clock.h"
#include "platform/pc/video_arrays.h"

namespace platform {
namespace process {
namespace {

struct ProcessState {
    // Set before any other thread starts, read-only afterwards.
    const Video* video = nullptr;
    std::int64_t origin_ns = 0;  // monotonic time of the end of retrace 0
    void (*wait_observer)(std::int64_t frame, std::int64_t lateness_ns) = nullptr;
    bool signals_end = false;  // end_on_signals was called: each signal ends with its code
    SignalExits signal_exits{};

    // From the program's thread to the main thread.
    host::Handover handover;
    std::mutex input_lock;
    std::condition_variable input_ready;

    // Held for good by the thread that ends the process.
    std::mutex ending;
};

// Never destroyed: at exit no destructor may run under a thread that still uses the state.
ProcessState& state = *new ProcessState;

// Called on the program's thread: hands the video the frame as memory holds it now, as
// emulated frame `frame`.
void hand_over(std::int64_t frame) { state.handover.hand_over(frame, pc::in_graphics_mode()); }

// ---- Start-up -------------------------------------------------------------------------------

// A program started with a standard descriptor closed (`advert >&-`) would otherwise give it
// to the display connection, and write its console into the X socket.
void ensure_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// The retrace waits sleep to an exact time; the kernel's default 50 us of slack would make
// every one of them that much late. Each thread that sleeps to a deadline asks for this.
void shorten_timer_slack() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// The signal thread. SIGINT (^C typed in the terminal) is Ctrl-Break; SIGTERM and SIGHUP end
// the program at once with 255, whatever the other threads are blocked in. SIGTSTP stops the
// process once the video has given its display back; SIGCONT has the video take it again.
[[noreturn]] void run_signals(sigset_t signals) {
    for (;;) {
        int number = 0;
        if (sigwait(&signals, &number) != 0) continue;
        const bool ends = number == SIGINT || number == SIGTERM || number == SIGHUP;
        if (state.signals_end && ends) {
            const SignalExits& exits = state.signal_exits;
            end_process(number == SIGINT ? exits.interrupt : number == SIGTERM ? exits.terminate : exits.hang_up);
        } else if (number == SIGINT) {
            console::note_interrupt();
            pc::push_ctrl_break();
            notify_input();
        } else if (number == SIGTSTP) {
            if (state.video && state.video->suspend) state.video->suspend();
            kill(getpid(), SIGSTOP);
        } else if (number == SIGCONT) {
            if (state.video && state.video->resume) state.video->resume();
        } else {
            end_process(255);
        }
    }
}

// The program's thread: the emulated CPU.
void run_cpu(ProgramEntry entry) {
    shorten_timer_slack();
    entry();
    exit_process(0);
}

}  // namespace

// ---- What the process offers a video ---------------------------------------------------------

std::int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_until_ns(std::int64_t deadline_ns) {
    timespec t;
    t.tv_sec = time_t(deadline_ns / 1'000'000'000);
    t.tv_nsec = long(deadline_ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

std::int64_t origin_ns() { return state.origin_ns; }

std::int64_t emulated_ns() { return now_ns() - state.origin_ns; }

presenter::Offer newest_offer() { return state.handover.newest_offer(); }

std::uint64_t copy_newest_frame(Frame& frame) { return state.handover.copy_newest_frame(frame); }

presenter::Action decide_presentation(std::int64_t frame, presenter::Offer newest, const presenter::Screen& screen,
                                      std::int64_t give_up_ns) {
    return state.handover.decide_presentation(frame, newest, screen, give_up_ns, now_ns, sleep_until_ns, 50'000);
}

void notify_input() {
    { std::lock_guard guard(state.input_lock); }
    state.input_ready.notify_all();
}

// The display server takes a window away with the connection, so the video's close is for
// what outlives the process (a terminal's modes). SDL's own teardown is left out on purpose:
// it sends the window a last event while destroying it, and where a window manager has just
// closed the window the server rejects that event.
void end_process(int code) {
    state.ending.lock();  // never unlocked: a second caller waits here for the end
    if (state.video && state.video->close) state.video->close();
    console::stop();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void observe_waits(void (*observer)(std::int64_t frame, std::int64_t lateness_ns)) {
    state.wait_observer = observer;
}

void end_on_signals(const SignalExits& exits) {
    state.signal_exits = exits;
    state.signals_end = true;
}

}  // namespace process

// ---- The seam, as the host process provides it ------------------------------------------------

using process::state;

void set_video_mode(std::uint8_t mode) {
    if (!pc::is_program_mode(mode)) return;
    if (state.video->switch_mode) state.video->switch_mode(mode);
    pc::note_video_mode(mode);
    // The video shows or hides the picture at its next tick.
    process::hand_over(pc::next_retrace_end_after(process::emulated_ns()));
}

void wait_retrace_end() {
    const std::int64_t frame = pc::next_retrace_end_after(process::emulated_ns());
    const std::int64_t end = pc::retrace_end_ns(frame);
    // Memory stays as it is until the wait ends; the frame is handed over then, before the
    // program touches it, and the video expects it.
    state.handover.promised.store(frame);
    process::sleep_until_ns(state.origin_ns + end);
    process::hand_over(frame);
    if (state.wait_observer) state.wait_observer(frame, process::emulated_ns() - end);
}

void delay(std::uint32_t delay_ms) {
    process::sleep_until_ns(process::now_ns() + std::int64_t(delay_ms) * 1'000'000);
}

void exit_process(std::uint8_t exit_code) { process::end_process(exit_code); }

int run_program(ProgramEntry entry) {
    process::ensure_standard_descriptors();
    state.video = &process::host_video();
    // The signals go to the signal thread alone; every thread started from here on,
    // the video's libraries' too, inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGTSTP);
    sigaddset(&signals, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(process::run_signals, signals).detach();
    if (!state.video->open(program_invocation_short_name)) return 1;
    console::start();
    state.origin_ns = process::now_ns();
    std::thread(process::run_cpu, entry).detach();
    process::shorten_timer_slack();  // frames shown on time too
    state.video->run();
}

namespace pc {

void wait_for_input() {
    // What the program shows while it waits is handed over now, and again at each wake-up.
    process::hand_over(pc::next_retrace_end_after(process::emulated_ns()));
    std::unique_lock lock(state.input_lock);
    state.input_ready.wait_for(lock, std::chrono::milliseconds(100),
                               [] { return pc::key_waiting() || pc::break_recorded(); });
}

}  // namespace pc
}  // namespace platform
