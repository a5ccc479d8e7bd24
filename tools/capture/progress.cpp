// The progress line: redrawn in place with a carriage return, erased at the end.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace capture {

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1), started_(Clock::now()) {}

Progress::~Progress() { clear(); }

void Progress::update(const std::string& text) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - started_ < std::chrono::milliseconds(500)) return;
    if (shown_ && now - last_drawn_ < std::chrono::milliseconds(100)) return;
    std::fprintf(stderr, "\radvert-capture: %s\033[K", text.c_str());
    std::fflush(stderr);
    shown_ = true;
    last_drawn_ = now;
}

void Progress::clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace capture
