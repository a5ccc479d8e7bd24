// The palette probe's questions, and reading the terminal's answers to them.
#include "platform/terminal/palette_probe.h"

#include <cstring>
#include <string_view>

#include "platform/terminal/escape_sequences.h"

namespace platform::terminal {

namespace {

bool starts_with(const std::uint8_t* bytes, std::size_t size, std::string_view prefix) {
    // The size is compared first, so memcmp never reads past the bytes received.
    return size >= prefix.size() && std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

int hex_digit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One channel of rgb:, one to four hex digits, as 8 bits; the digits' end at bytes[at].
bool read_channel(const std::uint8_t* bytes, std::size_t size, std::size_t& at, std::uint8_t& value) {
    unsigned number = 0;
    int digits = 0;
    // Up to five digits are taken, one more than is valid, so that a channel that is too long
    // shows in the count and is refused below.
    while (at < size && digits < 5 && hex_digit(bytes[at]) >= 0) {
        number = number * 16 + unsigned(hex_digit(bytes[at]));
        ++at;
        ++digits;
    }
    if (digits == 0 || digits > 4) return false;
    // Scaled from its own maximum (f, ff, fff, ffff) to 255, rounded.
    const unsigned maximum = (1u << (4 * digits)) - 1;
    // Adding half the maximum rounds to nearest: the single digit 8 gives (8 * 255 + 7) / 15 =
    // 136, which is 0x88. Four digits reach at most 65535 * 255 + 32767, which fits in 32 bits.
    value = std::uint8_t((number * 255 + maximum / 2) / maximum);
    return true;
}

// A complete OSC 4 colour answer at bytes: its length, up to and with its terminator (a lone
// ESC is left to begin what follows); 0 if none is complete there.
std::size_t colour_answer(const std::uint8_t* bytes, std::size_t size, int& index, Rgb8& colour) {
    if (!starts_with(bytes, size, escape::palette_set_start)) return 0;
    std::size_t at = escape::palette_set_start.size();
    index = 0;
    bool digits = false;
    // The bound keeps index from overflowing: at most four digits are taken, and a fifth then
    // fails the test for the semicolon.
    while (at < size && bytes[at] >= '0' && bytes[at] <= '9' && index < 1000) {
        index = index * 10 + (bytes[at] - '0');
        ++at;
        digits = true;
    }
    if (!digits || at >= size || bytes[at] != ';') return 0;
    ++at;
    if (!starts_with(bytes + at, size - at, escape::colour_spec_start)) return 0;
    at += escape::colour_spec_start.size();
    std::uint8_t* channels[3] = {&colour.red, &colour.green, &colour.blue};
    for (int channel = 0; channel < 3; ++channel) {
        if (!read_channel(bytes, size, at, *channels[channel])) return 0;
        if (channel < 2) {
            if (at >= size || bytes[at] != '/') return 0;
            ++at;
        }
    }
    if (at >= size) return 0;
    if (bytes[at] == escape::bel) return at + 1;
    // An ESC that is the last byte so far can't be judged yet, since the next byte tells whether
    // it is ST. The answer counts as incomplete until a later call has more bytes.
    if (bytes[at] != escape::esc || at + 1 >= size) return 0;
    return bytes[at + 1] == escape::string_terminator[1] ? at + 2 : at;
}

// A complete DA1 answer (CSI ? params c) at bytes: its length, or 0.
std::size_t attributes_answer(const std::uint8_t* bytes, std::size_t size) {
    if (!starts_with(bytes, size, escape::attributes_answer_start)) return 0;
    for (std::size_t at = escape::attributes_answer_start.size(); at < size; ++at) {
        if (bytes[at] == 'c') return at + 1;
        if (!((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) return 0;
    }
    return 0;
}

void put_queries(OutputBuffer& out) {
    for (std::uint8_t index : probe_registers) escape::put_palette_query(index, out);
}

// Within a step of the 8-bit value: a terminal may keep colours at another depth.
bool close_to(Rgb8 a, Rgb8 b) {
    auto near = [](int x, int y) { return x - y <= 2 && y - x <= 2; };
    return near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue);
}

}  // namespace

// Starts afresh on each call, so an answer cut off at the end of one read is found whole once the
// caller passes the longer run of bytes. The count of attribute answers seen so far is also the
// row that colours are stored in: those before the first go to row 0, those between the first and
// second to row 1.
ProbeAnswers read_probe_answers(const std::uint8_t* bytes, std::size_t size) {
    ProbeAnswers answers;
    std::size_t at = 0;
    while (at < size) {
        if (bytes[at] != escape::esc) {
            ++at;
            continue;
        }
        int index = 0;
        Rgb8 colour{};
        if (const std::size_t length = colour_answer(bytes + at, size - at, index, colour)) {
            // After the third attributes answer rounds equals probe_rounds, one past the last row,
            // so later colours are skipped rather than stored outside the arrays.
            if (answers.rounds < probe_rounds) {
                for (int k = 0; k < probe_count; ++k) {
                    if (probe_registers[k] != index) continue;
                    // A register answered twice in a round keeps the later colour; an index that
                    // is not a probe register matches nothing here.
                    answers.answered[answers.rounds][k] = true;
                    answers.colour[answers.rounds][k] = colour;
                }
            }
            at += length;
        } else if (const std::size_t attributes = attributes_answer(bytes + at, size - at)) {
            if (answers.rounds < probe_rounds) ++answers.rounds;
            at += attributes;
        } else {
            // Neither kind of answer is complete here, as with a typed key's sequence. Only the
            // ESC is passed over, and the search goes on to the next one.
            ++at;
        }
    }
    return answers;
}

void put_first_round(OutputBuffer& out) {
    put_queries(out);
    out.put(escape::attributes_request);
}

void put_set_round(OutputBuffer& out) {
    out.put(escape::palette_set_start);
    // The pairs share one sequence, with a semicolon before each but the first, so a terminal that
    // applies only the first pair fails the comparison of round 1.
    for (int k = 0; k < probe_count; ++k) {
        if (k) out.put(';');
        escape::put_palette_pair(probe_registers[k], probe_colours[k], out);
    }
    out.put(escape::string_terminator);
    put_queries(out);
    out.put(escape::attributes_request);
}

void put_reset_round(OutputBuffer& out) {
    escape::put_listed_palette_reset(probe_registers, probe_count, out);
    put_queries(out);
    out.put(escape::attributes_request);
}

bool answers_colours(const ProbeAnswers& answers) {
    if (answers.rounds < 1) return false;
    for (int k = 0; k < probe_count; ++k)
        if (!answers.answered[0][k]) return false;
    return true;
}

bool palette_proven(const ProbeAnswers& answers) {
    // Round 0 must be complete because its colours are what round 2 is compared with; a missing
    // one would be read as the zero it was initialised to.
    if (!answers_colours(answers) || answers.rounds < 3) return false;
    for (int k = 0; k < probe_count; ++k) {
        if (!answers.answered[1][k] || !close_to(answers.colour[1][k], probe_colours[k])) return false;
        // Round 2 is held to the terminal's own first answer, not to a fixed colour, as the
        // default palette differs between terminals.
        if (!answers.answered[2][k] || !close_to(answers.colour[2][k], answers.colour[0][k])) return false;
    }
    return true;
}

void put_first_colours(const ProbeAnswers& answers, OutputBuffer& out) {
    for (int k = 0; k < probe_count; ++k) {
        // An unanswered register still holds zeros, and writing those would turn its entry black.
        if (!answers.answered[0][k]) continue;
        out.put(escape::palette_set_start);
        escape::put_palette_pair(probe_registers[k], answers.colour[0][k], out);
        out.put(escape::string_terminator);
    }
}

}  // namespace platform::terminal
