// A true-colour picture in at most 256 colours, for the GIF of the crt look: the colours by
// median cut, each pixel the nearest of them.
#pragma once

#include <cstdint>

#include "pictures/image.h"

namespace capture {

// Called for each crt picture of a GIF: width x height pixels of packed RGB as an indexed
// image of the same size. The colours are cut in 5 bits a channel: boxes of them split at
// their median along their longest side, the biggest first, until 256, each box's colour its
// pixels' mean; each pixel takes the colour nearest its own 5-bit one.
pictures::IndexedImage quantise(const std::uint8_t* rgb, int width, int height);

}  // namespace capture
