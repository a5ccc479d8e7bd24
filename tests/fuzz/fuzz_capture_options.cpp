// Fuzz target: advert-capture's option parser. The input is the command line, its arguments
// apart at each NUL byte. A line is either refused with a UsageError alone, in one line of
// printable text, or accepted with values in their ranges; an accepted line is then resolved
// against runs of several lengths (of its own program), where again only a UsageError may
// come out, and what resolves lies within the run: frames in 1..last, ranges in order.
#include <string>
#include <vector>

#include "errors.h"
#include "frame_ref.h"
#include "fuzz_check.h"
#include "options.h"
#include "outputs.h"
#include "program.h"

namespace {

using namespace capture;

// One line of printable text: no C0 or C1 control character, no DEL, valid UTF-8.
void check_message(const std::string& message) {
    // Always the index of a character's first byte; each pass checks one character and steps over
    // all its bytes.
    std::size_t at = 0;
    while (at < message.size()) {
        const auto lead = static_cast<unsigned char>(message[at]);
        // The number of bytes that follow the lead, or -1 for a byte that can't start a character,
        // such as a stray continuation byte.
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // The last byte of the sequence must lie inside the message, or the loop below would read
        // past it: a two-byte lead as the last of 3 bytes gives 2 + 1 < 3 and fails. A single byte
        // always passes.
        FUZZ_CHECK(extra >= 0 && at + std::size_t(extra) < message.size() + (extra == 0),
                   "a byte %02x that starts no character in: %s", lead, message.c_str());
        // The shift leaves the lead's payload bits: five for one extra byte, four for two, three
        // for three. C2 85 gives 2, then 2 << 6 | 5 = 0x85, a C1 control that the check below
        // catches although its bytes are valid UTF-8.
        std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(message[at + std::size_t(i)]);
            FUZZ_CHECK((next & 0xC0) == 0x80, "a broken UTF-8 sequence in: %s", message.c_str());
            code = code << 6 | (next & 0x3F);
        }
        FUZZ_CHECK(code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0), "control character U+%04X in: %s",
                   code, message.c_str());
        at += std::size_t(extra) + 1;
    }
}

std::vector<RunShape> shapes_of(Program program) {
    std::vector<RunShape> shapes;
    if (program == Program::advert) {
        // Key frames on both sides of the show's start may be tried: one that comes before
        // advert_show_frame counts as that frame, so the run is never shorter than the show needs.
        for (std::uint64_t key_frame : {1ull, 500ull, 699ull, 900000ull}) {
            RunShape shape;
            shape.show_frame = advert_show_frame;
            shape.last_frame = std::max<std::uint64_t>(key_frame, advert_show_frame) + advert_frames_after_show_loop;
            // Works out as the later of key_frame and advert_show_frame, plus 2.
            shape.show_end_frame = shape.last_frame - advert_frames_after_show_loop + 2;
            shapes.push_back(shape);
        }
    } else {
        // With last at 1 each field is 1, the tightest run: whatever resolves in it must be frame
        // 1.
        for (std::uint64_t last : {1ull, 70ull, 900000ull}) shapes.push_back({last, 1, last});
    }
    return shapes;
}

// Lets a UsageError from resolve_range pass up to resolve, which checks its message.
void check_range(const RangeRequest& range, const RunShape& shape) {
    const FrameRange frames = resolve_range(range, shape);
    FUZZ_CHECK(frames.from >= 1 && frames.from <= frames.to && frames.to <= shape.last_frame,
               "range %llu..%llu in a run of %llu frames", (unsigned long long)frames.from,
               (unsigned long long)frames.to, (unsigned long long)shape.last_frame);
}

// Only UsageError is caught, so any other exception escapes and stops the fuzzer. The first
// request refused ends the checks for this shape; the next shape starts again from the first
// still.
void resolve(const CaptureOptions& options, const RunShape& shape) {
    try {
        for (const StillRequest& still : options.stills) {
            const std::uint64_t frame = resolve_frame(still.frame, shape, "--still");
            FUZZ_CHECK(frame >= 1 && frame <= shape.last_frame, "still at frame %llu of %llu",
                       (unsigned long long)frame, (unsigned long long)shape.last_frame);
        }
        if (options.gif) check_range(options.gif->range, shape);
        if (options.video) check_range(options.video->range, shape);
        if (options.webp) check_range(options.webp->range, shape);
    } catch (const UsageError& error) {
        check_message(error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    if (size) {
        // Starts the first argument, so that back() is valid below. N NUL bytes make N + 1
        // arguments, empty ones included: "a" and a NUL give "a" and "". Empty input gives no
        // arguments at all.
        arguments.emplace_back();
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0) arguments.emplace_back();
            else arguments.back() += char(data[i]);
        }
    }
    CaptureOptions options;
    try {
        options = parse_options(arguments);
    } catch (const UsageError& error) {
        check_message(error.what());
        return 0;
    }
    // A line that asks for help counts as accepted as it stands; its other values are neither
    // checked nor resolved.
    if (options.help) return 0;
    const RunSetup& run = options.run;
    FUZZ_CHECK(run.time.hours < 24 && run.time.minutes < 60 && run.time.seconds < 60 && run.time.hundredths < 100,
               "a time of day out of range");
    FUZZ_CHECK(options.closing_scale >= 1 && options.closing_scale <= 8, "--closing-scale %d", options.closing_scale);
    FUZZ_CHECK(options.stills.size() <= most_stills, "%zu stills", options.stills.size());
    // The step is checked only where a GIF was asked for. FUZZ_CHECK expands to a single
    // statement, so it can stand under an if without braces.
    if (options.gif) FUZZ_CHECK(options.gif->step >= 1 && options.gif->step <= 1000, "--gif-step");
    if (options.webp) FUZZ_CHECK(options.webp->step >= 1 && options.webp->step <= 1000, "--webp-step");
    // Video and WebP share one size limit; an output not asked for gives a null pointer, which the
    // loop skips.
    for (const PictureSize* picture : {options.video ? &options.video->size : nullptr, options.webp ? &options.webp->size : nullptr})
        if (picture)
            FUZZ_CHECK(picture->width >= 1 && picture->width <= largest_picture_width && picture->height >= 1 &&
                           picture->height <= largest_picture_height,
                       "picture %d x %d", picture->width, picture->height);
    // One line meets short and long runs: a still at frame 500 can't resolve to 500 in tiletest's
    // runs of 1 and 70 frames, but may in the one of 900,000.
    for (const RunShape& shape : shapes_of(run.program)) resolve(options, shape);
    return 0;
}
