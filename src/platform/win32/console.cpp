// The text console as the Windows console the program was started from.
//
// A console cell's attribute is the PC's: blue = 1, green = 2, red = 4, bit 3 bright, the
// background in the high four bits; so a colour goes to SetConsoleTextAttribute as it stands,
// the background left as the console had it. Standard output redirected to a file or a pipe
// gets the text alone, with CR LF line ends. The console's own colours are given back at the
// end.
//
// A program started by a double-click owns a console window of its own that Windows closes
// with the program; then the closing screen stays until a key or a few seconds have passed.
//
// Every operation holds one lock, and stop() closes the console for good: a program thread
// still writing while the process ends can never colour the prompt after it.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/pc/console.h"

namespace platform::console {
namespace {

constexpr DWORD hold_ms = 5000;  // how long a console of the program's own shows the end

struct ConsoleState {
    std::mutex lock;
    bool started = false;
    bool stopped = false;
    HANDLE output = INVALID_HANDLE_VALUE;
    bool is_console = false;       // output is a console screen buffer
    WORD original = 0x07;          // its colours at start-up
    WORD attribute = 0x07;         // the colours in use
    bool written = false;          // text went to the console since start-up
};

ConsoleState terminal;

bool writable() { return terminal.started && !terminal.stopped && terminal.output != INVALID_HANDLE_VALUE; }

void write_out(const char* text, DWORD length) {
    DWORD written = 0;
    if (terminal.is_console)
        WriteConsoleA(terminal.output, text, length, &written, nullptr);
    else
        WriteFile(terminal.output, text, length, &written, nullptr);
    terminal.written = true;
}

// Whether this process alone is attached to a console with a window: Windows made the console
// for it (a double-click) and takes it away when the program ends.
bool owns_console_window() {
    if (!GetConsoleWindow()) return false;
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

// Waits for a key press in the console, or hold_ms.
void hold_for_reader() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || !input) {
        Sleep(hold_ms);
        return;
    }
    FlushConsoleInputBuffer(input);
    const ULONGLONG until = GetTickCount64() + hold_ms;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        if (WaitForSingleObject(input, DWORD(until - now)) != WAIT_OBJECT_0) return;
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputA(input, &record, 1, &count)) return;
        if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

}  // namespace

void start() {
    std::lock_guard guard(terminal.lock);
    terminal.output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!terminal.output) terminal.output = INVALID_HANDLE_VALUE;
    CONSOLE_SCREEN_BUFFER_INFO info;
    terminal.is_console = terminal.output != INVALID_HANDLE_VALUE &&
                          GetConsoleScreenBufferInfo(terminal.output, &info);
    if (terminal.is_console) {
        terminal.original = info.wAttributes;
        // The colours under the cursor, without the blink bit (on Windows: bright background).
        terminal.attribute = WORD(info.wAttributes & 0x7F);
    }
    terminal.started = true;
    terminal.stopped = false;
    terminal.written = false;
}

void stop() {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    if (terminal.is_console) {
        SetConsoleTextAttribute(terminal.output, terminal.original);
        if (terminal.written && owns_console_window()) hold_for_reader();
    }
    terminal.stopped = true;
}

void clear() {
    std::lock_guard guard(terminal.lock);
    if (!writable() || !terminal.is_console) return;
    // The window's part of the screen buffer blanked in the current colours, the cursor at
    // its top left; the scrollback above stays.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(terminal.output, &info)) return;
    const SMALL_RECT window = info.srWindow;
    const DWORD width = DWORD(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        const COORD start{window.Left, row};
        DWORD done = 0;
        FillConsoleOutputCharacterA(terminal.output, ' ', width, start, &done);
        FillConsoleOutputAttribute(terminal.output, terminal.attribute, width, start, &done);
    }
    SetConsoleCursorPosition(terminal.output, COORD{window.Left, window.Top});
}

void set_foreground(std::uint8_t colour) {
    std::lock_guard guard(terminal.lock);
    terminal.attribute = WORD((terminal.attribute & 0xF0) | (colour & 0x0F));
    if (!writable() || !terminal.is_console) return;
    SetConsoleTextAttribute(terminal.output, terminal.attribute);
}

void put_text(const char* text) {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    write_out(text, DWORD(std::strlen(text)));
}

void put_line_break() {
    std::lock_guard guard(terminal.lock);
    if (!writable()) return;
    write_out("\r\n", 2);
}

void note_interrupt() {}

void mode_set_text() {
    // The BIOS blanks the screen on a switch to mode 3 and homes the cursor; the colours
    // the program was using stay current.
    clear();
}

}  // namespace platform::console
