// The capture tool's two kinds of failure: a bad command line, and a run or output that failed.
#pragma once

#include <stdexcept>
#include <string>

#include "files/errors.h"

namespace capture {

// A mistake in the command line, found while it is read or once the run it describes is
// measured (a frame that run does not have), always before anything is written; main prints
// it with a pointer to --help, exit 2.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Thrown when a run fails; main prints it, removes every temporary file, exit 1. An output
// that fails throws the files library's FileError, which main treats the same way.
struct CaptureError : std::runtime_error {
    explicit CaptureError(const std::string& message) : std::runtime_error(message) {}
};

// The messages' user texts, shortened and escaped the one way the library does it.
using files::one_line;
using files::shown;

}  // namespace capture
