// Reading the terminal's answers to the palette question and the attributes question.
#include "platform/terminal/palette_probe.h"

#include <cstring>

namespace platform::terminal {

namespace {

bool starts_with(const std::uint8_t* bytes, std::size_t size, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(bytes, prefix, length) == 0;
}

// The length of a complete OSC 4 colour answer at bytes, up to and with its BEL or ST; 0 if
// there is none there (yet).
std::size_t colour_answer(const std::uint8_t* bytes, std::size_t size) {
    if (!starts_with(bytes, size, "\033]4;")) return 0;
    std::size_t at = 4;
    bool digits = false;
    while (at < size && bytes[at] >= '0' && bytes[at] <= '9') {
        ++at;
        digits = true;
    }
    if (!digits || !starts_with(bytes + at, size - at, ";rgb:")) return 0;
    for (at += 5; at < size; ++at) {
        if (bytes[at] == 0x07) return at + 1;
        if (bytes[at] == 0x1B) return at + 1 < size && bytes[at + 1] == '\\' ? at + 2 : 0;
    }
    return 0;
}

// Whether a complete DA1 answer (CSI ? params c) stands at bytes.
bool attributes_answer(const std::uint8_t* bytes, std::size_t size) {
    if (!starts_with(bytes, size, "\033[?")) return false;
    for (std::size_t at = 3; at < size; ++at) {
        if (bytes[at] == 'c') return true;
        if (!((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) return false;
    }
    return false;
}

}  // namespace

ProbeAnswer read_probe_answer(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at) {
        if (bytes[at] != 0x1B) continue;
        if (colour_answer(bytes + at, size - at)) return ProbeAnswer::answered;
        if (attributes_answer(bytes + at, size - at)) return ProbeAnswer::declined;
    }
    return ProbeAnswer::pending;
}

}  // namespace platform::terminal
