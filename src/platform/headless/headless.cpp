// The headless backend: a virtual VGA and keyboard driven by a virtual clock; its text console
// is the shared text-mode memory (pc/text_console.cpp).
//
// What it does: keys and Ctrl-Breaks scheduled at given frames (headless.h), fed into the
// emulated PC's buffer; the canvas and the registers at each retrace for an observer, exactly
// as the display would show them; the time of day as the run is given it. No picture size,
// depth or palette path of its own: the frames are the emulated PC's arrays. What it lacks:
// a screen, a real clock (delay and the retrace take no time) and any input but the schedule.
//
// Quake's vid_null in spirit: frame N is the same on every run. run() returns through a
// longjmp from exit_process; the system's own code keeps no objects with destructors on
// the stack, so nothing is skipped that would need unwinding.
#include "platform/headless/headless.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"

namespace platform {
namespace headless {
namespace {

struct ScheduledKey {
    std::uint64_t frame;
    std::uint16_t word;
    bool ctrl_break;
};

struct HeadlessState {
    Options options;
    Observer observer;
    std::vector<ScheduledKey> schedule;  // in the order given
    std::size_t next_key = 0;            // keys before it have been delivered
    std::uint64_t frame = 0;
    std::uint64_t delayed_ms = 0;
    std::jmp_buf exit_point;
    int exit_code = 0;
    bool running = false;
};

HeadlessState state;

// By frame, the keys not yet delivered; keys of one frame keep the order they were given in.
void sort_schedule() {
    std::stable_sort(state.schedule.begin() + std::ptrdiff_t(state.next_key), state.schedule.end(),
                     [](const ScheduledKey& a, const ScheduledKey& b) { return a.frame < b.frame; });
}

void deliver_due_keys() {
    while (state.next_key < state.schedule.size() &&
           state.schedule[state.next_key].frame <= state.frame) {
        const ScheduledKey& key = state.schedule[state.next_key++];
        if (key.ctrl_break)
            pc::push_ctrl_break();
        else
            pc::push_key(key.word);
    }
}

[[noreturn]] void end_run(int code) {
    state.exit_code = code;
    std::longjmp(state.exit_point, 1);
}

void advance_frame() {
    // Outside run() (a test calling a phase directly) there is no run to end.
    if (state.running && state.frame >= state.options.frame_limit) end_run(run_frame_limit);
    ++state.frame;
    deliver_due_keys();
    if (state.observer.on_retrace) state.observer.on_retrace(state.frame);
}

}  // namespace

void schedule_key(std::uint64_t frame, std::uint16_t bios_word) {
    state.schedule.push_back({frame, bios_word, false});
    sort_schedule();
}
void schedule_ascii(std::uint64_t frame, char character) {
    schedule_key(frame, std::uint8_t(character));
}
void schedule_ctrl_break(std::uint64_t frame) {
    state.schedule.push_back({frame, 0, true});
    sort_schedule();
}

void reset(const Options& options) {
    pc::reset();
    state.options = options;
    state.observer = Observer{};
    state.schedule.clear();
    state.next_key = 0;
    state.frame = 0;
    state.delayed_ms = 0;
    state.exit_code = 0;
    pc::text_console::reset(options.console_attribute);
}

void set_observer(Observer observer) { state.observer = std::move(observer); }

int run(ProgramEntry entry) {
    state.running = true;
    if (setjmp(state.exit_point) == 0) {
        console::start();
        deliver_due_keys();
        entry();
        state.exit_code = 0;  // an entry that returns ends like exit_process(0)
    }
    state.running = false;
    return state.exit_code;
}

std::uint64_t frame() { return state.frame; }
std::uint64_t delayed_ms() { return state.delayed_ms; }
std::uint8_t video_mode() { return pc::video_mode(); }
const TextCell* text_screen() { return pc::text_console::cells(); }
int cursor_row() { return pc::text_console::cursor_row(); }
int cursor_column() { return pc::text_console::cursor_column(); }
std::uint8_t text_foreground() { return pc::text_console::attribute() & 0x0F; }

}  // namespace headless

// ---- The seam, as the headless machine provides it ----------------------------------------

void set_video_mode(std::uint8_t mode) {
    if (!pc::is_program_mode(mode)) return;
    pc::note_video_mode(mode);
    if (headless::state.observer.on_video_mode) headless::state.observer.on_video_mode(mode);
}

// The program is never inside a retrace when it asks, so every call waits one whole frame.
void wait_retrace_end() { headless::advance_frame(); }

void delay(std::uint32_t delay_ms) {
    if (headless::state.observer.on_delay) headless::state.observer.on_delay(delay_ms);
    headless::state.delayed_ms += delay_ms;
}

TimeOfDay time_of_day() { return headless::state.options.time; }

void exit_process(std::uint8_t exit_code) {
    if (!headless::state.running) std::abort();  // a program's end outside run(): a test fault
    headless::end_run(exit_code);
}

int run_program(ProgramEntry entry) { return headless::run(entry); }

namespace pc {

// A read with nothing in the buffer lets frames pass until the next scheduled key.
void wait_for_input() {
    using headless::state;
    if (state.next_key >= state.schedule.size()) {
        if (!state.running) std::abort();  // a key read outside run() that would never end
        headless::end_run(headless::run_starved);
    }
    while (!pc::key_waiting() && !pc::break_recorded()) headless::advance_frame();
}

}  // namespace pc
}  // namespace platform
