// The capture tool's command line: what to run and what to write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_ref.h"
#include "gif_writer.h"
#include "pictures/image.h"
#include "program.h"

namespace capture {

struct StillRequest {
    FrameRef frame;
    std::string path;
};

enum class GifPreset { none, cycle, intro };

struct GifRequest {
    std::string path;
    GifPreset preset = GifPreset::none;
    FrameRef from, to;      // with GifPreset::none
    std::uint64_t step = 2;  // one picture per step frames
    GifSize size;
};

struct CaptureOptions {
    bool help = false;
    RunSetup run;  // key_frame already defaulted for the program
    bool time_is_now = false;  // --time now: main reports the time it took
    std::vector<StillRequest> stills;
    pictures::Scale still_scale;
    std::optional<GifRequest> gif;
    std::string palette_log;
    std::string closing_png;
    std::string closing_text;
    int closing_scale = 1;
    std::string font;
};

// The most --still options one run takes.
constexpr std::size_t most_stills = 10'000;

// Called by main with the arguments after the program name. Throws UsageError on anything
// unknown, malformed, missing, repeated (every option but --still takes one value) or
// contradictory.
CaptureOptions parse_options(const std::vector<std::string>& arguments);

// The --help text.
std::string help_text();

}  // namespace capture
