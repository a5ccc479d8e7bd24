// Delays by rounding the cumulative time, in exact integer arithmetic.
#include "gif_timing.h"

namespace capture {
namespace {

// One frame lasts 1 / 70.086 s = 100,000 / 70,086 hundredths, one millisecond 1/10 of a
// hundredth; over the common denominator 700,860 both are whole numbers.
constexpr std::uint64_t denominator = 700'860;
constexpr std::uint64_t per_frame = 1'000'000;
constexpr std::uint64_t per_ms = 70'086;

std::uint64_t round_to_centiseconds(std::uint64_t numerator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

}  // namespace

std::uint64_t rounded_centiseconds(Duration duration) {
    return round_to_centiseconds(duration.frames * per_frame + duration.pause_ms * per_ms);
}

std::uint64_t GifClock::next_delay(Duration duration) {
    elapsed_ += duration.frames * per_frame + duration.pause_ms * per_ms;
    const std::uint64_t end = round_to_centiseconds(elapsed_);
    const std::uint64_t delay = end - emitted_;
    emitted_ = end;
    return delay;
}

}  // namespace capture
