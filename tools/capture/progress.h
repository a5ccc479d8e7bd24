// A progress line on stderr, for captures that take more than a moment, when stderr is a terminal.
#pragma once

#include <chrono>
#include <string>

namespace capture {

class Progress {
public:
    Progress();  // shows nothing unless stderr is a terminal
    ~Progress();
    // Called often; redraws the line at most ten times a second, and only once the capture
    // has been going for half a second.
    void update(const std::string& text);
    // Clears the line before a message or the end.
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_ = false;
    bool shown_ = false;
    Clock::time_point started_;
    Clock::time_point last_drawn_;
};

}  // namespace capture
