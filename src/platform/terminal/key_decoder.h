// Keys typed in a terminal, as the bytes it sends, turned into the BIOS words of a PC keyboard.
//
// The terminal is in raw mode: a printable key sends its character, Ctrl with a letter its
// control code, and the other keys escape sequences (CSI or SS3, with xterm's modifier
// parameter). Alt sends ESC before the key. Esc alone is the byte ESC with nothing after it:
// an ESC that no more bytes follow within lone_escape_ns is the Esc key. Each key becomes the
// word the window's keyboard gives for the same key (host/keymap.h, a US layout). The answers
// that acknowledge a frame (to the attributes request DA1, CSI ? ... c, or to a status query,
// CSI 0 n) are told apart from the keys; other answers and sequences of no key are dropped
// whole. A string (OSC, DCS, ...) ends with BEL or ST, or with an ESC that begins something
// else (rxvt-unicode ends its answers so).
#pragma once

#include <cstdint>

namespace platform::terminal {

// How long an ESC waits for the rest of a sequence. A terminal sends a key's sequence in one
// write, which arrives whole even over a network; a person typing Esc and another key takes
// far longer.
constexpr std::int64_t lone_escape_ns = 50'000'000;

// Where the decoder's results go.
struct DecodedInput {
    virtual void key(std::uint16_t bios_word) = 0;  // a key typed
    virtual void acknowledgement() = 0;              // the terminal answered DA1 or CSI 5 n
};

class KeyDecoder {
public:
    // Called for each byte read from the terminal, at now_ns on the monotonic clock.
    void feed(std::uint8_t byte, std::int64_t now_ns, DecodedInput& input);
    // When an unfinished sequence is to be taken as typed keys (expire), or -1 for none.
    std::int64_t deadline_ns() const;
    // Called once the deadline has passed without more bytes: a lone ESC is Esc, ESC [ and
    // ESC O are Alt+[ and Alt+O, anything longer is dropped.
    void expire(DecodedInput& input);

private:
    enum class State : std::uint8_t { ground, escape, csi, ss3, linux_function, string, string_escape };
    void dispatch_csi(std::uint8_t final_byte, DecodedInput& input);
    void after_escape(std::uint8_t byte, std::int64_t now_ns, DecodedInput& input);
    void begin(State state, std::int64_t now_ns);
    State state_ = State::ground;
    std::int64_t started_ns_ = 0;
    bool private_marker_ = false;  // a CSI with '<', '=', '>' or '?': an answer, not a key
    bool question_marker_ = false;  // the private marker was '?' 
    int parameter_count_ = 0;
    int parameters_[4] = {};
};

}  // namespace platform::terminal
