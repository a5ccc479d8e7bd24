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

std::vector<std::uint64_t> gif_delays_centiseconds(const std::vector<Duration>& durations) {
    std::vector<std::uint64_t> delays;
    delays.reserve(durations.size());
    std::uint64_t elapsed = 0, emitted = 0;
    for (const Duration& duration : durations) {
        elapsed += duration.frames * per_frame + duration.pause_ms * per_ms;
        const std::uint64_t end = round_to_centiseconds(elapsed);
        delays.push_back(end - emitted);
        emitted = end;
    }
    return delays;
}

}  // namespace capture
