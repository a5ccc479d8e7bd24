// Whether the terminal's palette is one to draw with, found before the first frame.
//
// Answering a palette query is not enough: some terminals answer and then ignore a set (or
// apply only its first pair, or drop a sequence of a few pairs), and some ignore a bare
// OSC 104, so the picture would stay in wrong colours or the palette be left changed. So the
// probe asks, in rounds that each end with a request for the terminal's attributes (DA1,
// CSI c, answered by every terminal tried, and in order, so each round's answers are known
// to be complete when its DA1 answer comes):
//
//   0. the colours of probe_registers (OSC 4 ; n ; ?);
//   1. then sets them to probe_colours in one OSC 4 of as many pairs as a frame's sequences
//      carry, and asks again: the colours must be the ones set;
//   2. then resets them with OSC 104 listing them, and asks again: the colours must be the
//      first ones.
//
// Each round goes once the one before is answered: Alacritty answers a colour query with the
// colour the entry has when it gets round to answering, after what followed the query. A
// terminal that
// passes all three draws with its palette; one that fails (or answers no colour) has the
// registers' first colours set back one by one, each in an OSC 4 of its own, and gets the
// direct colours. A terminal answers an OSC 4 query with rgb: and one to four hexadecimal
// digits a channel, ended with BEL, with ST, or (rxvt-unicode, asked with ST) with a lone ESC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/frame_format.h"
#include "platform/terminal/output_buffer.h"

namespace platform::terminal {

constexpr int probe_count = 7;
// In the colour cube, not the sixteen colours a shell's text uses.
constexpr std::uint8_t probe_registers[probe_count] = {16, 17, 18, 19, 20, 21, 22};
// Colours no terminal has there by default.
constexpr Rgb8 probe_colours[probe_count] = {
    {0x13, 0x57, 0x9b}, {0x24, 0x68, 0xac}, {0x35, 0x79, 0xbd}, {0x46, 0x8a, 0xce},
    {0x57, 0x9b, 0xdf}, {0x68, 0xac, 0xf0}, {0x79, 0xbd, 0x01},
};

constexpr int probe_rounds = 3;

// How long each step's answers may take: a round trip over a slow network with room to spare.
constexpr std::int64_t probe_patience_ns = 1'000'000'000;

// What the terminal answered so far, read from all its bytes since the questions.
struct ProbeAnswers {
    int rounds = 0;  // attribute answers seen: the rounds whose answers are complete
    bool answered[probe_rounds][probe_count] = {};
    Rgb8 colour[probe_rounds][probe_count] = {};
};

// Called with all the bytes read since the first question (typed keys may be among them).
ProbeAnswers read_probe_answers(const std::uint8_t* bytes, std::size_t size);

// The questions of rounds 0, 1 and 2.
void put_first_round(OutputBuffer& out);
void put_set_round(OutputBuffer& out);
void put_reset_round(OutputBuffer& out);

// Whether round 0 brought every register's colour.
bool answers_colours(const ProbeAnswers& answers);
// Whether rounds 1 and 2 show sets and listed resets taking effect.
bool palette_proven(const ProbeAnswers& answers);

// Sets each probe register back to its colour of round 0 (those answered), one OSC 4 each.
void put_first_colours(const ProbeAnswers& answers, OutputBuffer& out);

}  // namespace platform::terminal
