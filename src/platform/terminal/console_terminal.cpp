// The text console as the terminal the program was started from: ANSI colours on a tty.
//
// The PC's sixteen text colours are numbered blue = 1, green = 2, red = 4 (bit 3 bright);
// ANSI numbers them red = 1, green = 2, blue = 4, with 30..37 for the normal and 90..97 for
// the bright foregrounds. Only foregrounds are ever sent, so the terminal's own background
// shows behind everything, as the PC's background under the cursor would. When standard
// output is not a terminal, or the terminal says it takes none (TERM unset or "dumb"), the
// text goes out plain, with no escape codes at all.
//
// Every operation holds one lock, and stop() closes the console for good: a program thread
// still writing while the process ends can never colour the shell prompt after it. The text
// goes out through tty_output.h, so a terminal that takes nothing holds a writer only until
// stop(), and stop() itself for a moment.
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "platform/pc/console.h"
#include "platform/terminal/escape_sequences.h"
#include "platform/terminal/output_buffer.h"
#include "platform/terminal/term_type.h"
#include "platform/terminal/tty_output.h"

namespace platform::console {
namespace {

struct TerminalState {
    std::mutex lock;
    bool started = false;
    bool stopped = false;
    bool is_terminal = false;      // escape codes are understood
    // The terminal echoed ^C after the last line break. Set without the lock by the signal
    // thread, which must never wait for a writer.
    std::atomic<bool> echo_mid_line{false};
    std::atomic<bool> stopping{false};  // set by stop() before it takes the lock
};

TerminalState terminal;

// How long stop() waits for the terminal to take its last few bytes.
constexpr std::int64_t last_words_ns = 200'000'000;

void put(std::string_view text) {
    namespace tty = platform::terminal::tty;
    tty::write_all(text.data(), text.size(), tty::no_deadline, &terminal.stopping);
}

// ANSI colour digit of each of the PC's colours 0..7.
constexpr int ansi_of_pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool writable() { return terminal.started && !terminal.stopped; }

bool takes_escape_codes() { return isatty(STDOUT_FILENO) == 1 && terminal::term_takes_escape_codes(); }

}  // namespace

void start() {
    platform::terminal::tty::open_output();
    std::lock_guard guard(terminal.lock);
    terminal.started = true;
    terminal.stopped = false;
    terminal.is_terminal = takes_escape_codes();
}

void stop() {
    namespace tty = platform::terminal::tty;
    terminal.stopping = true;  // a write waiting for the terminal gives up and lets go of the lock
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    char last[16];
    std::size_t size = 0;
    auto add = [&](std::string_view part) { size += part.copy(last + size, sizeof last - size); };
    // Default colours and a visible cursor, so the shell prompt comes back as it was.
    if (terminal.is_terminal) add(terminal::escape::text_screen_restored);
    // The shell's prompt on a line of its own, not after the terminal's ^C.
    if (terminal.echo_mid_line) add("\n");
    tty::write_all(last, size, tty::now_ns() + last_words_ns);
    terminal.stopped = true;
}

void clear() {
    std::lock_guard guard(terminal.lock);
    if (!writable() || !terminal.is_terminal) return;
    put(terminal::escape::clear_text_screen);
    terminal.echo_mid_line = false;
}

void set_foreground(std::uint8_t colour) {
    std::lock_guard guard(terminal.lock);
    if (!writable() || !terminal.is_terminal) return;
    const int base = (colour & 0x08) ? 90 : 30;
    char storage[16];
    terminal::OutputBuffer out(storage, sizeof storage, [](const char* bytes, std::size_t size, void*) {
        put(std::string_view(bytes, size));
    }, nullptr);
    terminal::escape::put_sgr(unsigned(base + ansi_of_pc_colour[colour & 0x07]), out);
    out.flush();
}

void put_text(const char* text) {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    put(text);
}

void put_line_break() {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    // The tty's output processing turns the line feed into carriage return and line feed.
    put("\n");
    terminal.echo_mid_line = false;
}

void note_interrupt() {
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return;
    termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) == 0 && (settings.c_lflag & ECHO) &&
        (settings.c_lflag & ECHOCTL))
        terminal.echo_mid_line = true;
}

void mode_set_text() {
    // The BIOS blanks the screen on a switch to mode 3 and homes the cursor; the colours
    // the program was using stay current.
    clear();
}

}  // namespace platform::console
