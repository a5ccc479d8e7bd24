// GIF frame delays that keep the real speed: whole hundredths whose running sum stays on the
// running sum of the ideal times.
#pragma once

#include <cstdint>

namespace capture {

// How long one picture stays on the screen: whole frames at the retrace rate, plus the
// pauses (advert's 200 ms at the end of the fade-out) that pass while it is shown.
struct Duration {
    std::uint64_t frames = 0;
    std::uint64_t pause_ms = 0;
};

// The ideal length of a duration in hundredths of a second, rounded to the nearest.
std::uint64_t rounded_centiseconds(Duration duration);

// The GIF writer's delays, one per picture as it is written. Delay k is the rounded end of
// pictures 0..k minus the rounded end of pictures 0..k-1, so each delay is within one hundredth of its picture's ideal time and
// the delays add up to the rounded length of the whole: at two frames a picture they are 3 or
// 2 hundredths (2.854 on average), never drifting.
class GifClock {
public:
    // The delay of the next picture, which lasts duration.
    std::uint64_t next_delay(Duration duration);

private:
    std::uint64_t elapsed_ = 0;  // over the common denominator of frames and milliseconds
    std::uint64_t emitted_ = 0;  // hundredths
};

}  // namespace capture
