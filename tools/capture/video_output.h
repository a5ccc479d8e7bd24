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
// regular file, as its index is written last); files::FileError as OutputFile does;
// CaptureError when the video module cannot be loaded.
std::unique_ptr<Output> make_video_output(const VideoRequest& request);

// The video output lives in a module of its own (video_output.cpp), the only part of the tool
// that links libav: loaded by make_video_output, it resolves the rest of the tool against the
// program. Its entry makes the output as make_video_output does.
constexpr const char* video_module_name = "advert-capture-video.so";
constexpr const char* video_module_entry = "advert_capture_make_video_output";
// Where the module is installed, relative to the program's folder.
constexpr const char* video_module_from_program = VIDEO_MODULE_FROM_PROGRAM;

}  // namespace capture
