// Fuzz target: what a terminal sends back to the terminal video, as the key decoder and the
// palette probe read it: keys, answers to the probe, acknowledgements of frames, malformed
// and split sequences, at times that the input chooses.
// Properties. The decoder: never more keys or acknowledgements than bytes; once an unfinished
// sequence's wait is over it is back in its ground state, and then reads a clean answer as
// one acknowledgement and a letter as that letter, whatever came before (it resynchronises);
// bytes fed at one time or spread within the wait for the rest of a sequence give the same
// keys. Text with no ESC is each byte's key alone, in order. The probe's
// reader: at most its three rounds, no more from a prefix of the bytes than from all of them,
// and a palette proven only where its colours were answered.
#include <vector>

#include "fuzz_check.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/palette_probe.h"

namespace {

namespace t = platform::terminal;

struct Heard : t::DecodedInput {
    std::vector<std::uint16_t> keys;
    int acknowledgements = 0;
    void key(std::uint16_t word) override { keys.push_back(word); }
    void acknowledgement() override { ++acknowledgements; }
};

// Feeds bytes, each at times[i]; the decoder's wait is let run out whenever it is due.
void feed(t::KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t size, const std::int64_t* times,
          Heard& heard) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::int64_t deadline = decoder.deadline_ns();
        if (deadline >= 0 && times[i] >= deadline) decoder.expire(heard);
        decoder.feed(bytes[i], times[i], heard);
    }
}

void check_decoder(const std::uint8_t* bytes, std::size_t size, const std::int64_t* times) {
    t::KeyDecoder decoder;
    Heard heard;
    feed(decoder, bytes, size, times, heard);
    FUZZ_CHECK(heard.keys.size() <= size, "%zu keys from %zu bytes", heard.keys.size(), size);
    FUZZ_CHECK(std::size_t(heard.acknowledgements) <= size, "%d acknowledgements", heard.acknowledgements);
    if (decoder.deadline_ns() >= 0) decoder.expire(heard);
    FUZZ_CHECK(decoder.deadline_ns() == -1, "still in a sequence after its wait ran out");

    // Resynchronised: an answer, then a letter, read as they are.
    const std::int64_t later = (size ? times[size - 1] : 0) + 2 * t::lone_escape_ns;
    const std::size_t keys_before = heard.keys.size();
    const int acknowledgements_before = heard.acknowledgements;
    for (char c : {'\x1b', '[', '?', '6', '2', 'c', 'a'}) decoder.feed(std::uint8_t(c), later, heard);
    FUZZ_CHECK(heard.acknowledgements == acknowledgements_before + 1, "the answer after the input was not read");
    FUZZ_CHECK(heard.keys.size() == keys_before + 1 && heard.keys.back() == 0x1E61,
               "the letter after the input was not read as a");

    // Spread within the wait, or all at once: the same keys.
    t::KeyDecoder at_once;
    Heard heard_at_once;
    for (std::size_t i = 0; i < size; ++i) at_once.feed(bytes[i], 0, heard_at_once);
    if (at_once.deadline_ns() >= 0) at_once.expire(heard_at_once);
    t::KeyDecoder spread;
    Heard heard_spread;
    const std::int64_t step = size ? (t::lone_escape_ns - 1) / std::int64_t(size) : 0;
    for (std::size_t i = 0; i < size; ++i) spread.feed(bytes[i], std::int64_t(i) * step, heard_spread);
    if (spread.deadline_ns() >= 0) spread.expire(heard_spread);
    FUZZ_CHECK(heard_at_once.keys == heard_spread.keys, "keys depend on timing within the wait");

    // Text with no ESC: each byte is the key it is alone, or none, whatever surrounds it.
    bool plain = true;
    for (std::size_t i = 0; i < size && plain; ++i) plain = bytes[i] != 0x1B;
    if (plain) {
        std::vector<std::uint16_t> one_by_one;
        for (std::size_t i = 0; i < size; ++i) {
            t::KeyDecoder alone;
            Heard heard_alone;
            alone.feed(bytes[i], 0, heard_alone);
            FUZZ_CHECK(heard_alone.keys.size() <= 1 && alone.deadline_ns() == -1, "byte %02x alone", bytes[i]);
            one_by_one.insert(one_by_one.end(), heard_alone.keys.begin(), heard_alone.keys.end());
        }
        FUZZ_CHECK(heard_at_once.keys == one_by_one, "plain text's keys depend on what surrounds them");
    }
}

void check_probe(const std::uint8_t* bytes, std::size_t size) {
    const t::ProbeAnswers all = t::read_probe_answers(bytes, size);
    FUZZ_CHECK(all.rounds >= 0 && all.rounds <= t::probe_rounds, "%d rounds", all.rounds);
    if (t::palette_proven(all)) FUZZ_CHECK(t::answers_colours(all), "proven without its colours");
    const t::ProbeAnswers half = t::read_probe_answers(bytes, size / 2);
    FUZZ_CHECK(half.rounds <= all.rounds, "a prefix has %d rounds, the whole %d", half.rounds, all.rounds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    // The first byte chooses how time passes: each byte at the same time, or one in every
    // (first byte & 7) after a gap longer than the wait for a sequence's rest.
    fuzz::Bytes input(data, size);
    const std::uint8_t timing = input.byte();
    const std::uint8_t* bytes = input.rest();
    const std::size_t count = input.rest_size();
    std::vector<std::int64_t> times(count);
    std::int64_t now = 1'000'000;
    for (std::size_t i = 0; i < count; ++i) {
        if ((timing & 7) && i % (timing & 7) == 0 && (timing & 8)) now += 2 * t::lone_escape_ns;
        times[i] = now;
        now += 1000;
    }
    check_decoder(bytes, count, times.data());
    check_probe(bytes, count);
    return 0;
}
