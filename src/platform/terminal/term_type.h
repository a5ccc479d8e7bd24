// What the TERM variable says of the terminal: whether it takes escape codes at all.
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

}  // namespace platform::terminal
