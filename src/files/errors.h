// File errors, and messages that stay one readable line whatever was typed.
#pragma once

#include <stdexcept>
#include <string>

namespace files {

// Thrown when a file cannot be read or written: the message names the file and says why.
struct FileError : std::runtime_error {
    explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

// A user's text as a message shows it: control characters as \n, \t or \xHH, bytes that are
// not UTF-8 as \xHH, C1 controls and the characters that reorder or hide text (U+202E...)
// as \uHHHH, so that the message stays one honest line, and anything longer than 60 bytes
// shortened in the middle.
std::string shown(const std::string& text);

// Called by a program on every message before printing it: escaped as above.
std::string one_line(const std::string& message);

}  // namespace files
