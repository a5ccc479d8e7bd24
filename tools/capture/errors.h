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

}  // namespace capture
