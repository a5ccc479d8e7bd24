// --video: the run as a video through libavformat and libavcodec, one picture per retrace at
// the VGA's exact rate.
#pragma once

#include <memory>

#include "options.h"
#include "outputs.h"

namespace capture {

// The display's rate, 25.175 MHz over 800 x 449 clocks a frame: 125875/1796 (70.086) frames a
// second. Each frame of a video lasts 1796/125875 s.
constexpr int video_rate_numerator = 125875, video_rate_denominator = 1796;

// Called by make_outputs. Throws UsageError, before anything is made, when this libavcodec
// lacks the codec or the container cannot be written where the file is (an mp4 needs a
// regular file, as its index is written last); files::FileError as OutputFile does.
std::unique_ptr<Output> make_video_output(const VideoRequest& request);

}  // namespace capture
