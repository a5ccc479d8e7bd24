// Parsing and resolving frame numbers and landmarks such as show+10.
#include "frame_ref.h"

#include "errors.h"

namespace capture {
namespace {

// Command line text becomes a count or a FrameRef here, and a FrameRef becomes a frame number once
// the run has been measured. read_decimal reads the digits for both parsers and reports failure as
// a value, so each caller can word its own UsageError. parse_frame_ref needs no run: it keeps an
// anchor and a signed offset, to which resolve_frame adds the landmark's frame before checking the
// result against the run's length.
constexpr std::uint64_t largest_count = 1'000'000'000;

enum class Decimal { ok, malformed, too_large };

// Decimal digits only: no sign, no blanks.
Decimal read_decimal(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return Decimal::malformed;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return Decimal::malformed;
        // The value can reach at most 10,000,000,009, far below the 64-bit limit. The loop still
        // runs on, so a stray character after too many digits counts as malformed.
        if (value <= largest_count) value = value * 10 + std::uint64_t(c - '0');  // stops growing once too large
    }
    return value <= largest_count ? Decimal::ok : Decimal::too_large;
}

}  // namespace

std::uint64_t parse_count(const std::string& text, const std::string& option, std::uint64_t minimum,
                          std::uint64_t maximum) {
    std::uint64_t value = 0;
    const Decimal read = read_decimal(text, value);
    if (read == Decimal::malformed)
        throw UsageError(option + ": expected a whole number, got '" + shown(text) + "'");
    if (read == Decimal::too_large || value < minimum || value > maximum)
        throw UsageError(option + ": must be " + std::to_string(minimum) + ".." + std::to_string(maximum) + ", got " +
                         shown(text) + (read == Decimal::too_large || value > maximum ? " (too large)" : " (too small)"));
    return value;
}

FrameRef parse_frame_ref(const std::string& text, const std::string& option) {
    FrameRef ref;
    ref.text = text;
    std::string rest = text;
    for (auto [name, anchor] : {std::pair{"show", FrameRef::Anchor::show}, std::pair{"last", FrameRef::Anchor::last}}) {
        const std::string word = name;
        // Only the prefix is matched: show+10 leaves +10, while showing leaves ing, which the sign
        // test below rejects.
        if (text.compare(0, word.size(), word) == 0) {
            ref.anchor = anchor;
            rest = text.substr(word.size());
            break;
        }
    }
    std::uint64_t value = 0;
    auto check = [&](Decimal read) {
        if (read == Decimal::malformed)
            throw UsageError(option + ": expected a frame number (from 1), show, last, show+N or last-N, got '" +
                             shown(text) + "'");
        if (read == Decimal::too_large)
            throw UsageError(option + ": " + shown(text) + " is too large");
    };
    if (ref.anchor == FrameRef::Anchor::number) {
        check(read_decimal(rest, value));
        if (value == 0) throw UsageError(option + ": frames count from 1, got 0");
        ref.offset = std::int64_t(value);
    } else if (!rest.empty()) {
        // A sign must be followed by digits: last- leaves an empty string, which read_decimal
        // calls malformed.
        check(rest[0] != '+' && rest[0] != '-' ? Decimal::malformed : read_decimal(rest.substr(1), value));
        ref.offset = rest[0] == '+' ? std::int64_t(value) : -std::int64_t(value);
    }
    return ref;
}

std::uint64_t resolve_frame(const FrameRef& ref, const RunShape& shape, const std::string& option) {
    std::int64_t frame = ref.offset;
    if (ref.anchor == FrameRef::Anchor::show) frame += std::int64_t(shape.show_frame);
    if (ref.anchor == FrameRef::Anchor::last) frame += std::int64_t(shape.last_frame);
    // Tested before the range, whose message would otherwise offer frames 1..0.
    if (shape.last_frame == 0)
        throw UsageError(option + ": this run ends before its first retrace, so it has no frame " + shown(ref.text));
    // The sum is signed, so last-5 in a run of 3 frames gives -2 and is refused, with -2 shown
    // beside the text.
    if (frame < 1 || std::uint64_t(frame) > shape.last_frame)
        throw UsageError(option + ": frame " + shown(ref.text) + (ref.anchor == FrameRef::Anchor::number ? "" : " (" + std::to_string(frame) + ")") +
                           " is outside this run, which has frames 1.." + std::to_string(shape.last_frame));
    return std::uint64_t(frame);
}

}  // namespace capture
