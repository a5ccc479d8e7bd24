// The headless backend: a virtual VGA, keyboard and text console driven by a virtual clock.
//
// Quake's vid_null in spirit: frame N is the same on every run. run() returns through a
// longjmp from exit_process; the system's own code keeps no objects with destructors on
// the stack, so nothing is skipped that would need unwinding.
#include "platform/headless/headless.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    std::uint8_t mode = 3;
    std::jmp_buf exit_point;
    int exit_code = 0;
    bool running = false;

    TextCell screen[text_rows * text_columns];
    int row = 0;
    int column = 0;
    std::uint8_t attribute = 0x07;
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

void scroll_up() {
    std::memmove(state.screen, state.screen + text_columns,
                 sizeof(TextCell) * text_columns * (text_rows - 1));
    for (int x = 0; x < text_columns; ++x)
        state.screen[(text_rows - 1) * text_columns + x] = TextCell{' ', state.attribute};
}

void fill_screen(std::uint8_t attribute) {
    for (TextCell& cell : state.screen) cell = TextCell{' ', attribute};
    state.row = state.column = 0;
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
    state.mode = 3;
    state.exit_code = 0;
    state.attribute = options.console_attribute;
    fill_screen(options.console_attribute);
}

void set_observer(Observer observer) { state.observer = std::move(observer); }

int run(ProgramEntry entry) {
    state.running = true;
    if (setjmp(state.exit_point) == 0) {
        pc::console::start();
        deliver_due_keys();
        entry();
        state.exit_code = 0;  // an entry that returns ends like exit_process(0)
    }
    state.running = false;
    return state.exit_code;
}

std::uint64_t frame() { return state.frame; }
std::uint64_t delayed_ms() { return state.delayed_ms; }
std::uint8_t video_mode() { return state.mode; }
const TextCell* text_screen() { return state.screen; }
int cursor_row() { return state.row; }
int cursor_column() { return state.column; }
std::uint8_t text_foreground() { return state.attribute & 0x0F; }

}  // namespace headless

// ---- The seam, as the headless machine provides it ----------------------------------------

void set_video_mode(std::uint8_t mode) {
    if (mode != 0x13 && mode != 3) return;
    headless::state.mode = mode;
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

// The headless text console: 80 x 25 cells as text-mode memory holds them.
namespace console {

// The console's colours are those of the cell under the cursor, without the blink bit.
void start() { headless::state.attribute &= 0x7F; }
void stop() {}

void clear() {
    headless::fill_screen(headless::state.attribute);
}

void set_foreground(std::uint8_t colour) {
    headless::state.attribute = std::uint8_t((headless::state.attribute & 0xF0) | (colour & 0x0F));
}

void put_text(const char* text) {
    using headless::state;
    for (const char* p = text; *p; ++p) {
        state.screen[state.row * headless::text_columns + state.column] =
            headless::TextCell{*p, state.attribute};
        if (++state.column == headless::text_columns) {
            state.column = 0;
            if (++state.row == headless::text_rows) {
                headless::scroll_up();
                state.row = headless::text_rows - 1;
            }
        }
    }
}

void line_break() {
    using headless::state;
    state.column = 0;
    if (++state.row == headless::text_rows) {
        headless::scroll_up();
        state.row = headless::text_rows - 1;
    }
}

// The BIOS clears text mode 3 with light gray on black; the console's own colours stay.
void mode_set_text() { headless::fill_screen(0x07); }

}  // namespace console
}  // namespace pc
}  // namespace platform
