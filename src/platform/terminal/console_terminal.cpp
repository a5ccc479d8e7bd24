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
// still writing while the process ends can never colour the shell prompt after it.
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/pc/console.h"
#include "platform/terminal/term_type.h"

namespace platform::console {
namespace {

struct TerminalState {
    std::mutex lock;
    bool started = false;
    bool stopped = false;
    bool is_terminal = false;      // escape codes are understood
    bool echo_mid_line = false;    // the terminal echoed ^C after the last line break
};

TerminalState terminal;

// ANSI colour digit of each of the PC's colours 0..7.
constexpr int ansi_of_pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool writable() { return terminal.started && !terminal.stopped; }

bool takes_escape_codes() { return isatty(STDOUT_FILENO) == 1 && terminal::term_takes_escape_codes(); }

}  // namespace

void start() {
    std::lock_guard guard(terminal.lock);
    terminal.started = true;
    terminal.stopped = false;
    terminal.is_terminal = takes_escape_codes();
}

void stop() {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    if (terminal.is_terminal) {
        // Default colours and a visible cursor, so the shell prompt comes back as it was.
        std::fputs("\033[0m\033[?25h", stdout);
    }
    // The shell's prompt on a line of its own, not after the terminal's ^C.
    if (terminal.echo_mid_line) std::fputc('\n', stdout);
    std::fflush(stdout);
    terminal.stopped = true;
}

void clear() {
    std::lock_guard guard(terminal.lock);
    if (!writable() || !terminal.is_terminal) return;
    // Home, then erase the screen; the scrollback above stays.
    std::fputs("\033[H\033[2J", stdout);
    terminal.echo_mid_line = false;
    std::fflush(stdout);
}

void set_foreground(std::uint8_t colour) {
    std::lock_guard guard(terminal.lock);
    if (!writable() || !terminal.is_terminal) return;
    int base = (colour & 0x08) ? 90 : 30;
    std::fprintf(stdout, "\033[%dm", base + ansi_of_pc_colour[colour & 0x07]);
}

void put_text(const char* text) {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void put_line_break() {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    // The tty's output processing turns the line feed into carriage return and line feed.
    std::fputc('\n', stdout);
    terminal.echo_mid_line = false;
    std::fflush(stdout);
}

void note_interrupt() {
    std::lock_guard guard(terminal.lock);
    if (!writable() || isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return;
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
