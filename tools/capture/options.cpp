// Command-line parsing: --name VALUE or --name=VALUE, checked strictly, with --help.
#include "options.h"

#include <map>
#include <set>

#include "pictures/console_font.h"
#include "errors.h"
#include "time_of_day.h"

namespace capture {
namespace {

// The command line as read so far; the options that depend on others are settled at the end.
struct Reading {
    CaptureOptions options;
    std::optional<std::uint64_t> key_frame;
    std::optional<FrameRef> from, to;
    std::optional<std::string> gif_path, preset, gif_step, gif_scale;
};

pictures::Scale parse_scale(const std::string& text) {
    if (text == "4:3") return {5, 6};  // 320 x 200 shown on a 4:3 screen: 1600 x 1200
    const int factor = int(parse_count(text, "--scale", 1, 16));
    return {factor, factor};
}

GifSize parse_gif_scale(const std::string& text) {
    if (text == "4:3") return {640, 480};
    const int factor = int(parse_count(text, "--gif-scale", 1, 8));
    return {320 * factor, 200 * factor};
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
        throw UsageError("--console-attribute: expected two hex digits 00..7f (background 0..7, foreground 0..f), got '" +
                         shown(text) + "'");
    return std::uint8_t(value);
}

StillRequest parse_still(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        throw UsageError("--still: expected FRAME:FILE.png, got '" + shown(text) + "'");
    return {parse_frame_ref(text.substr(0, colon), "--still"), text.substr(colon + 1)};
}

// Every option takes a value. The names are here and nowhere else; what each does with its
// value is its take function. An alias names the option it stands for in `same_as`.
struct Option {
    const char* name;
    const char* same_as;
    bool repeatable;
    void (*take)(Reading& reading, const std::string& value);
};

constexpr Option option_table[] = {
    {"--program", nullptr, false, [](Reading& r, const std::string& v) { r.options.run.program = parse_program(v); }},
    {"--time", nullptr, false,
     [](Reading& r, const std::string& v) {
         r.options.run.time = parse_time_of_day(v);
         r.options.time_is_now = v == "now";
     }},
    {"--esc-frame", nullptr, false, [](Reading& r, const std::string& v) { r.key_frame = parse_count(v, "--esc-frame", 0, 900'000); }},
    {"--key-frame", "--esc-frame", false,
     [](Reading& r, const std::string& v) { r.key_frame = parse_count(v, "--key-frame", 0, 900'000); }},
    {"--console-attribute", nullptr, false,
     [](Reading& r, const std::string& v) { r.options.run.console_attribute = parse_attribute(v); }},
    {"--still", nullptr, true,
     [](Reading& r, const std::string& v) {
         if (r.options.stills.size() == most_stills)
             throw UsageError("--still: at most " + std::to_string(most_stills) + " stills in one run");
         r.options.stills.push_back(parse_still(v));
     }},
    {"--scale", nullptr, false, [](Reading& r, const std::string& v) { r.options.still_scale = parse_scale(v); }},
    {"--gif", nullptr, false, [](Reading& r, const std::string& v) { r.gif_path = v; }},
    {"--from", nullptr, false, [](Reading& r, const std::string& v) { r.from = parse_frame_ref(v, "--from"); }},
    {"--to", nullptr, false, [](Reading& r, const std::string& v) { r.to = parse_frame_ref(v, "--to"); }},
    {"--gif-preset", nullptr, false, [](Reading& r, const std::string& v) { r.preset = v; }},
    {"--gif-step", nullptr, false, [](Reading& r, const std::string& v) { r.gif_step = v; }},
    {"--gif-scale", nullptr, false, [](Reading& r, const std::string& v) { r.gif_scale = v; }},
    {"--palette-log", nullptr, false, [](Reading& r, const std::string& v) { r.options.palette_log = v; }},
    {"--closing-png", nullptr, false, [](Reading& r, const std::string& v) { r.options.closing_png = v; }},
    {"--closing-text", nullptr, false, [](Reading& r, const std::string& v) { r.options.closing_text = v; }},
    {"--closing-scale", nullptr, false,
     [](Reading& r, const std::string& v) { r.options.closing_scale = int(parse_count(v, "--closing-scale", 1, 8)); }},
    {"--font", nullptr, false, [](Reading& r, const std::string& v) { r.options.font = v; }},
};

const Option* find_option(const std::string& name) {
    for (const Option& option : option_table)
        if (name == option.name) return &option;
    return nullptr;
}

// The GIF's options, settled once all are read.
void settle_gif(Reading& reading) {
    CaptureOptions& options = reading.options;
    if (!reading.gif_path) {
        if (reading.from || reading.to || reading.preset || reading.gif_step || reading.gif_scale)
            throw UsageError("--from, --to, --gif-preset, --gif-step and --gif-scale need --gif FILE");
        return;
    }
    GifRequest gif;
    gif.path = *reading.gif_path;
    if (reading.preset) {
        if (reading.from || reading.to) throw UsageError("--gif-preset and --from/--to exclude each other");
        if (*reading.preset == "cycle") gif.preset = GifPreset::cycle;
        else if (*reading.preset == "intro") gif.preset = GifPreset::intro;
        else throw UsageError("--gif-preset: expected cycle or intro, got '" + shown(*reading.preset) + "'");
        if (options.run.program != Program::advert)
            throw UsageError("--gif-preset: the presets are advert's; give --from and --to");
    } else {
        if (!reading.from || !reading.to) throw UsageError("--gif needs --from and --to, or --gif-preset");
        gif.from = *reading.from;
        gif.to = *reading.to;
    }
    if (reading.gif_step) gif.step = parse_count(*reading.gif_step, "--gif-step", 1, 1000);
    if (reading.gif_scale) gif.size = parse_gif_scale(*reading.gif_scale);
    options.gif = gif;
}

// Every output named once, by its spelling; run_capture finds one file under two names.
void check_outputs(const CaptureOptions& options) {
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
        if (!seen.insert(path).second) throw UsageError(shown(path) + " is given as more than one output");
    }
}

}  // namespace

CaptureOptions parse_options(const std::vector<std::string>& arguments) {
    Reading reading;
    reading.options.font = pictures::default_console_font;
    std::map<std::string, std::string> given;  // option (an alias counts as its option) -> name used

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i], value;
        if (name == "--help" || name == "-h") {
            reading.options.help = true;
            return reading.options;
        }
        if (name.compare(0, 2, "--") != 0) throw UsageError("unexpected argument '" + shown(name) + "'");
        const std::size_t equals = name.find('=');
        const bool inline_value = equals != std::string::npos;
        if (inline_value) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        const Option* option = find_option(name);
        if (!option) throw UsageError("unknown option '" + shown(name) + "'");
        if (!inline_value) {
            if (i + 1 == arguments.size()) throw UsageError(name + ": missing value");
            value = arguments[++i];
        }
        if (!option->repeatable) {
            const auto [first, added] = given.emplace(option->same_as ? option->same_as : option->name, name);
            if (!added)
                throw UsageError(first->second == name ? name + ": given twice; it takes one value"
                                                       : name + ": " + first->second + " is already given (the two are one option)");
        }
        option->take(reading, value);
    }

    CaptureOptions& options = reading.options;
    options.run.key_frame = reading.key_frame ? *reading.key_frame : default_key_frame(options.run.program);
    if (options.run.program == Program::tiletest && (!options.closing_png.empty() || !options.closing_text.empty()))
        throw UsageError(std::string(options.closing_png.empty() ? "--closing-text" : "--closing-png") +
                         ": tiletest has no closing screen (it clears the text screen as it ends)");
    settle_gif(reading);
    check_outputs(options);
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
  --esc-frame N            the frame at which Esc arrives (tiletest: the key that ends it),
                           0..900000; default: advert 700, after one whole cycle of the show
                           loop, tiletest 70; 0 means typed before the program starts
  --key-frame N            the same as --esc-frame
  --console-attribute XX   the console's colours at start, hex background and foreground
                           (default 07: light gray on black)

Outputs (any number of them in one run):
  --still FRAME:FILE.png   the graphics screen at FRAME as an indexed PNG: the canvas bytes
                           as pixels, the 256 registers as the palette (repeatable, up to
                           10000 times)
  --scale N|4:3            enlarge the stills N times (1..16), or to 4:3 (each pixel 5 x 6:
                           1600 x 1200)
  --gif FILE.gif           an animated GIF, looping, of the frames --from FRAME --to FRAME,
                           or of a --gif-preset
  --from FRAME             the GIF's first frame
  --to FRAME               the GIF's last frame
  --gif-preset NAME        instead of --from and --to (advert only): cycle, one whole cycle
                           of the show loop (the 508 frames from show), or intro, frame 1
                           to the end of the fade-out, its 200 ms pause included
  --gif-step N             one picture per N frames (1..1000), the last of each N (default
                           2, as fast as the show loop turns); delays in hundredths add up
                           to the real length
  --gif-scale N|4:3        enlarge the GIF N times (1..8, default 1), or to 4:3, 640 x 480
                           (each column twice, each row two or three times, colours exact)
  --palette-log FILE       the 256 registers at every frame, one line a frame (see below)
  --closing-png FILE.png   advert's closing text screen, in the 16 VGA text colours,
                           80 x 25 cells of 9 x 16 pixels (720 x 400)
  --closing-scale N        enlarge the closing-screen picture N times (1..8, default 1)
  --closing-text FILE      that screen as plain text, trailing blanks and empty rows left out
  --font FILE              the PSF console font for --closing-png, up to 1 MiB
                           (default /usr/share/consolefonts/Lat15-VGA16.psf.gz)
  -h, --help               this text

Every option but --still is given at most once. tiletest ends on an empty text screen, so
--closing-png and --closing-text are refused with it.

Output files: a file is written whole or not at all, as FILE.tmp-XXXXXX in its folder,
renamed over FILE once every output is complete; a symbolic link is followed, its target
replaced and the link kept; a file you may not write is refused, as cp refuses it. A device,
a FIFO or a terminal is written straight into, never replaced, and - is standard output. Two
outputs may not be one file, under any names.

Palette log format: lines starting with # are comments. Every other line is a frame number
in decimal followed by 256 blank-separated groups RRGGBB, registers 0 to 255, each component
the register's 6-bit value as two hex digits 00..3f. Identical runs give identical logs.

Exit status: 0 when every output was written; 1 when the run or an output failed; 2 for a
bad command line. On failure no output file is left behind. Ended by SIGINT, SIGTERM or
SIGHUP, it removes its temporary files, says so in one line and ends by that signal.

Example: advert-capture --still show:show.png --scale 4:3 --gif-preset cycle --gif cycle.gif
)";
}

}  // namespace capture
