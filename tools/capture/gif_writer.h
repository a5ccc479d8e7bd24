// Animated GIF files through giflib: looping, one local colour map per picture.
#pragma once

#include <functional>
#include <vector>

#include "gif_timing.h"
#include "image.h"
#include "output_file.h"

namespace capture {

struct GifPicture {
    IndexedImage image;  // 256 colours, the same size for every picture
    Duration duration;
};

// Collects the pictures of an animation as a run shows them. A picture equal to the one
// before it (same pixels, same colours) only lengthens that one.
class GifRecorder {
public:
    void add(IndexedImage image, Duration duration);
    const std::vector<GifPicture>& pictures() const { return pictures_; }

private:
    std::vector<GifPicture> pictures_;
};

// Called once the run is over. Writes the pictures, each enlarged by scale in both
// directions, as a GIF89a that loops for ever, each with its own colour map and the delay
// gif_delays_centiseconds gives it (a delay above the format's 65,535 is split over repeats of
// the picture). progress(done, total) is called after each picture. Throws CaptureError.
void write_gif(const std::vector<GifPicture>& pictures, int scale, OutputFile& file,
               const std::function<void(std::size_t, std::size_t)>& progress);

}  // namespace capture
