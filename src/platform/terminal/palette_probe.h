// Whether the terminal takes palette changes: it is asked for one palette entry (OSC 4 ; n ; ?)
// and then for its attributes (DA1, CSI c), which every VT100-like terminal answers. A
// terminal answers in order, so one that knows OSC 4 has given the colour before its
// attributes; one whose attributes come alone does not know it, and one that answers neither
// (a pipe, a terminal that is not there) is given up on after probe_patience_ns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::terminal {

// The two questions, written together.
constexpr const char* probe_sequence = "\033]4;0;?\033\\\033[c";

// How long the answers may take: a round trip over a slow network with room to spare.
constexpr std::int64_t probe_patience_ns = 1'000'000'000;

enum class ProbeAnswer : std::uint8_t {
    pending,   // neither answer is complete yet
    answered,  // the colour came: OSC 4 ; n ; rgb:...
    declined,  // the attributes came without the colour
};

// Called with all the bytes read since the questions were sent (typed keys may be among them).
ProbeAnswer read_probe_answer(const std::uint8_t* bytes, std::size_t size);

}  // namespace platform::terminal
