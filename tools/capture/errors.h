// The capture tool's two kinds of failure: a bad command line, and a run or output that failed.
#pragma once

#include <stdexcept>
#include <string>

namespace capture {

// Thrown while the command line is read; main prints it with a pointer to --help, exit 2.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Thrown when a run or an output fails; main prints it, removes every temporary file, exit 1.
struct CaptureError : std::runtime_error {
    explicit CaptureError(const std::string& message) : std::runtime_error(message) {}
};

// A user's text as a message shows it: control characters as \n, \t or \xHH, so that the
// message stays on one line, and anything longer than 60 characters shortened in the middle.
std::string shown(const std::string& text);

// Called by main on every message before printing it: control characters escaped as above.
std::string one_line(const std::string& message);

}  // namespace capture
