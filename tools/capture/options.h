// The capture tool's command line: what to run and what to write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_ref.h"
#include "gif_writer.h"
#include "pictures/image.h"
#include "platform/look/look.h"
#include "program.h"

namespace capture {

struct StillRequest {
    FrameRef frame;
    std::string path;
};

enum class Preset { none, cycle, intro };

// The stretch of the run an animation shows: a preset, or FRAME to FRAME, or (for the outputs
// that allow it) the whole run. The option names are kept for messages.
struct RangeRequest {
    Preset preset = Preset::none;
    std::optional<FrameRef> from, to;  // with Preset::none; neither given: the whole run
    std::string from_option, to_option, preset_option;
    std::string output_option;  // the output's own option (--gif, --webp, --video)
};

struct GifRequest {
    std::string path;
    RangeRequest range;
    std::uint64_t step = 2;  // one picture per step frames
    GifSize size;
    platform::look::Look look = platform::look::Look::sharp;
};

// The size of a video's or an animated WebP's pictures: the screen enlarged by repeating
// pixels, never blending them (see scaled_rows_and_columns).
struct PictureSize {
    int width = 640;
    int height = 480;
};

enum class VideoCodec { exact, share, archive };

struct VideoRequest {
    std::string path;
    std::string container;  // "webm", "mkv" or "mp4": the final name's extension
    VideoCodec codec = VideoCodec::exact;
    RangeRequest range;
    PictureSize size;
    platform::look::Look look = platform::look::Look::sharp;
};

struct WebpRequest {
    std::string path;
    RangeRequest range;
    std::uint64_t step = 1;  // one picture per step frames, as the GIF's
    PictureSize size;
    platform::look::Look look = platform::look::Look::sharp;
};

struct CaptureOptions {
    bool help = false;
    bool version = false;  // --version: main prints it and nothing else is done
    RunSetup run;  // key_frame already defaulted for the program
    bool time_is_now = false;  // --time now: main reports the time it took
    std::vector<StillRequest> stills;
    pictures::Scale still_scale;
    // --look: the stills', the GIF's, the video's and the WebP's.
    platform::look::Look look = platform::look::Look::sharp;
    std::optional<GifRequest> gif;
    std::optional<VideoRequest> video;
    std::optional<WebpRequest> webp;
    std::string palette_log;
    std::string closing_png;
    std::string closing_text;
    int closing_scale = 1;
    std::string font;
    bool font_given = false;  // --font named it: no hint about the default font's package
};

// The most --still options one run takes.
constexpr std::size_t most_stills = 10'000;
// The largest video or WebP picture --video-scale and --webp-scale give: 3840 x 2400.
constexpr int largest_picture_width = 3840, largest_picture_height = 2400;

// Called by main with the arguments after the program name. Throws UsageError on anything
// unknown, malformed, missing, repeated (every option but --still takes one value),
// contradictory, or given without the output it shapes.
CaptureOptions parse_options(const std::vector<std::string>& arguments);

// The --help text.
std::string help_text();

}  // namespace capture
