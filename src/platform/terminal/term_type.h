// What the TERM and COLORTERM variables say of the terminal: whether it takes escape codes at
// all, whether it is a multiplexer, whether it takes 24-bit colour.
#pragma once

#include <cstdlib>
#include <cstring>

namespace platform::terminal {

// Called by the console and by the terminal video, which must agree: false where TERM is
// unset, empty or "dumb".
inline bool term_takes_escape_codes() {
    const char* name = std::getenv("TERM");
    return name && *name && std::strcmp(name, "dumb") != 0;
}

// Called by the terminal video: whether TERM names a terminal multiplexer (tmux, GNU screen),
// which keeps every pane's cells and palette itself.
inline bool term_is_multiplexer() {
    const char* name = std::getenv("TERM");
    return name && (std::strncmp(name, "screen", 6) == 0 || std::strncmp(name, "tmux", 4) == 0);
}

// Called by the terminal video: whether TERM names the Linux console, whose text screen has a
// palette of 16 colours that no escape sequence extends.
inline bool term_is_linux_console() {
    const char* name = std::getenv("TERM");
    return name && std::strncmp(name, "linux", 5) == 0;
}

// Called by the terminal video: whether the terminal says it takes 24-bit colour (COLORTERM,
// as terminals that do set it).
inline bool term_has_truecolour() {
    const char* colours = std::getenv("COLORTERM");
    return colours && (std::strcmp(colours, "truecolor") == 0 || std::strcmp(colours, "24bit") == 0);
}

}  // namespace platform::terminal
