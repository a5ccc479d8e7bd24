// The window: the emulated VGA's frames shown by GDI, the keyboard read from its messages.
//
// Three ways to be shown, chosen before run_program: the programs' own window (resizable,
// Alt+Enter or F11 for fullscreen, hidden while the program is in text mode); the
// screensaver's one borderless window over every monitor, ended by a key, a click or a move
// of the mouse; and the screensaver's preview, a child of the window it is given.
#pragma once

#include <cstdint>

namespace platform::win32::window {

enum class Role : std::uint8_t { program, screensaver, preview };

// Called before run_program (the programs leave the default, Role::program). parent: the
// preview's parent window, as the number Windows gives on the command line.
void set_role(Role role, std::uintptr_t parent = 0);

// Called by run_program on the main thread: makes the window; on failure says why in one
// line (on standard error, or in a message box where there is no console) and returns false.
bool open(const char* program_name);
// Called on the main thread once the program's thread runs: messages and frames; never
// returns (every way out is end_process).
[[noreturn]] void run();
// Called by end_process on whichever thread ends the process: gives the screen back.
void close();

}  // namespace platform::win32::window
