// Command-line parsing: --name VALUE or --name=VALUE, checked strictly, with --help.
#include "options.h"

#include <set>

#include "console_font.h"
#include "errors.h"
#include "time_of_day.h"

namespace capture {
namespace {

// The options that take a value; every other known option is a flag.
const std::set<std::string> valued = {
    "--program", "--time", "--esc-frame", "--key-frame", "--console-attribute", "--still", "--scale",
    "--gif", "--from", "--to", "--gif-preset", "--gif-step", "--gif-scale", "--palette-log",
    "--closing-png", "--closing-text", "--closing-scale", "--font",
};

Scale parse_scale(const std::string& text) {
    if (text == "4:3") return {5, 6};  // 320 x 200 shown on a 4:3 screen: 1600 x 1200
    const int factor = int(parse_count(text, "--scale", 1, 16));
    return {factor, factor};
}

std::uint8_t parse_attribute(const std::string& text) {
    const std::string digits = text.compare(0, 2, "0x") == 0 ? text.substr(2) : text;
    int value = 0;
    bool ok = digits.size() == 2;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        ok = ok && digit >= 0;
        value = value * 16 + digit;
    }
    if (!ok || value > 0x7F)
        throw UsageError("--console-attribute: expected two hex digits 00..7f (background 0..7, foreground 0..f), got '" + text + "'");
    return std::uint8_t(value);
}

StillRequest parse_still(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        throw UsageError("--still: expected FRAME:FILE.png, got '" + text + "'");
    return {parse_frame_ref(text.substr(0, colon), "--still"), text.substr(colon + 1)};
}

}  // namespace

CaptureOptions parse_options(const std::vector<std::string>& arguments) {
    CaptureOptions options;
    options.font = default_console_font;
    std::optional<std::uint64_t> key_frame;
    std::optional<FrameRef> from, to;
    std::optional<std::string> gif_path, preset, gif_step, gif_scale;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i], value;
        if (name == "--help" || name == "-h") {
            options.help = true;
            return options;
        }
        if (name.compare(0, 2, "--") != 0) throw UsageError("unexpected argument '" + name + "'");
        const std::size_t equals = name.find('=');
        const bool inline_value = equals != std::string::npos;
        if (inline_value) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        if (!valued.count(name)) throw UsageError("unknown option '" + name + "'");
        if (!inline_value) {
            if (i + 1 == arguments.size()) throw UsageError(name + ": missing value");
            value = arguments[++i];
        }

        if (name == "--program") options.run.program = parse_program(value);
        else if (name == "--time") {
            options.run.time = parse_time_of_day(value);
            options.time_is_now = value == "now";
        }
        else if (name == "--esc-frame" || name == "--key-frame") key_frame = parse_count(value, name, 0, 900'000);
        else if (name == "--console-attribute") options.run.console_attribute = parse_attribute(value);
        else if (name == "--still") options.stills.push_back(parse_still(value));
        else if (name == "--scale") options.still_scale = parse_scale(value);
        else if (name == "--gif") gif_path = value;
        else if (name == "--from") from = parse_frame_ref(value, "--from");
        else if (name == "--to") to = parse_frame_ref(value, "--to");
        else if (name == "--gif-preset") preset = value;
        else if (name == "--gif-step") gif_step = value;
        else if (name == "--gif-scale") gif_scale = value;
        else if (name == "--palette-log") options.palette_log = value;
        else if (name == "--closing-png") options.closing_png = value;
        else if (name == "--closing-text") options.closing_text = value;
        else if (name == "--closing-scale") options.closing_scale = int(parse_count(value, name, 1, 8));
        else if (name == "--font") options.font = value;
    }

    options.run.key_frame = key_frame ? *key_frame : default_key_frame(options.run.program);

    if (gif_path) {
        GifRequest gif;
        gif.path = *gif_path;
        if (preset) {
            if (from || to) throw UsageError("--gif-preset and --from/--to exclude each other");
            if (*preset == "cycle") gif.preset = GifPreset::cycle;
            else if (*preset == "intro") gif.preset = GifPreset::intro;
            else throw UsageError("--gif-preset: expected cycle or intro, got '" + *preset + "'");
            if (options.run.program != Program::advert) throw UsageError("--gif-preset: the presets are advert's; give --from and --to");
        } else {
            if (!from || !to) throw UsageError("--gif needs --from and --to, or --gif-preset");
            gif.from = *from;
            gif.to = *to;
        }
        if (gif_step) gif.step = parse_count(*gif_step, "--gif-step", 1, 1000);
        if (gif_scale) gif.scale = int(parse_count(*gif_scale, "--gif-scale", 1, 8));
        options.gif = gif;
    } else if (from || to || preset || gif_step || gif_scale) {
        throw UsageError("--from, --to, --gif-preset, --gif-step and --gif-scale need --gif FILE");
    }

    std::vector<std::string> outputs;
    for (const StillRequest& still : options.stills) outputs.push_back(still.path);
    if (options.gif) outputs.push_back(options.gif->path);
    for (const std::string* path : {&options.palette_log, &options.closing_png, &options.closing_text})
        if (!path->empty()) outputs.push_back(*path);
    if (outputs.empty())
        throw UsageError("nothing to capture: give --still, --gif, --palette-log, --closing-png or --closing-text");
    std::set<std::string> seen;
    for (const std::string& path : outputs) {
        if (path.empty()) throw UsageError("an output file name is empty");
        if (!seen.insert(path).second) throw UsageError(path + " is given as more than one output");
    }
    return options;
}

std::string help_text() {
    return R"(Usage: advert-capture [OPTION]...
Runs advert (or tiletest) on a virtual VGA with a virtual clock, from a given time of day
with Esc arriving at a given frame, and writes pictures of what the screen showed.

Frames count the display's retraces at 70.086 Hz: frame 1 is the first. Where a FRAME is
asked for, give a number, or show (advert: the first frame of the show loop, 193; tiletest:
1), or last (the run's last frame), optionally with +N or -N (show+10, last-1).

The run:
  --program NAME           advert (default) or tiletest
  --time HH:MM:SS.CC       the time of day that seeds the picture (default 12:34:56.78);
                           now for the local time
  --esc-frame N            the frame at which Esc arrives (tiletest: the key that ends it);
                           default: advert 700, after one whole cycle of the show loop,
                           tiletest 70; 0 means typed before the program starts
  --console-attribute XX   the console's colours at start, hex background and foreground
                           (default 07: light gray on black)

Outputs (any number of them in one run; each is written whole or not at all):
  --still FRAME:FILE.png   the graphics screen at FRAME as an indexed PNG: the canvas bytes
                           as pixels, the 256 registers as the palette (repeatable)
  --scale N|4:3            enlarge the stills N times, or to 4:3 (5 x 6: 1600 x 1200)
  --gif FILE.gif           an animated GIF, looping, of the frames --from FRAME --to FRAME,
                           or of --gif-preset cycle (one whole cycle of the show loop, the
                           508 frames from show) or intro (frame 1 to the end of the
                           fade-out, its 200 ms pause included; advert only)
  --gif-step N             one picture per N frames, the last of each N (default 2, as
                           fast as the show loop turns); delays in hundredths add up to
                           the real length
  --gif-scale N            enlarge the GIF N times (default 1)
  --palette-log FILE       the 256 registers at every frame, one line a frame (see below)
  --closing-png FILE.png   the text screen the run ended on, in the 16 VGA text colours,
                           80 x 25 cells of 9 x 16 pixels (720 x 400)
  --closing-scale N        enlarge the closing-screen picture N times (default 1)
  --closing-text FILE      that screen as plain text, trailing blanks and empty rows left out
  --font FILE              the PSF console font for --closing-png
                           (default /usr/share/consolefonts/Lat15-VGA16.psf.gz)
  -h, --help               this text

Palette log format: lines starting with # are comments. Every other line is a frame number
in decimal followed by 256 blank-separated groups RRGGBB, registers 0 to 255, each component
the register's 6-bit value as two hex digits 00..3f. Identical runs give identical logs.

Exit status: 0 when every output was written; 1 when the run or an output failed; 2 for a
bad command line. On failure no output file is left behind.

Example: advert-capture --still show:show.png --scale 4:3 --gif-preset cycle --gif cycle.gif
)";
}

}  // namespace capture
