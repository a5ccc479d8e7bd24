// Command-line parsing: --name VALUE or --name=VALUE, checked strictly by one rule for all
// options, with --help.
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
    // The take functions write straight into this where an option stands alone.
    CaptureOptions options;
    // Unset until given, because 0 is a valid frame and the default depends on --program, which
    // may come later on the command line.
    std::optional<std::uint64_t> key_frame;
    // Set means the output was asked for, even with an empty name, which check_outputs then
    // refuses. The requests themselves are built by the settle functions.
    std::optional<std::string> gif_path, video_path, webp_path;
    std::map<std::string, std::string> values;  // every option given once -> its value
};

pictures::Scale parse_scale(const std::string& text) {
    if (text == "4:3") return {5, 6};  // 320 x 200 shown on a 4:3 screen: 1600 x 1200
    // The same factor goes both ways, up to 16: 5120 x 3200.
    const int factor = int(parse_count(text, "--scale", 1, 16));
    return {factor, factor};
}

GifSize parse_gif_scale(const std::string& text) {
    // A size and not a factor, since 480 / 200 = 2.4 is not whole; GifWriter repeats rows unevenly
    // to reach it.
    if (text == "4:3") return {640, 480};
    const int factor = int(parse_count(text, "--gif-scale", 1, 8));
    return {platform::frame_width * factor, platform::frame_height * factor};
}

// N (a whole multiple of the screen), 4:3 (640 x 480) or WxH, never smaller than the screen.
PictureSize parse_picture_size(const std::string& text, const std::string& option) {
    if (text == "4:3") return {640, 480};
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        // The height sets the limit: 2400 / 200 allows a factor of 12 by the sizes the help text
        // gives, and 12 * 320 = 3840 then just fits the width.
        const int factor = int(parse_count(text, option, 1, largest_picture_height / platform::frame_height));
        return {platform::frame_width * factor, platform::frame_height * factor};
    }
    // Split at the first x: 1440x1080 gives 1440 and 1080. In 640x480x2 the height would be 480x2,
    // which parse_count refuses because it takes digits only.
    const auto width = parse_count(text.substr(0, x), option + " (width)", platform::frame_width, largest_picture_width);
    const auto height = parse_count(text.substr(x + 1), option + " (height)", platform::frame_height, largest_picture_height);
    return {int(width), int(height)};
}

std::uint8_t parse_attribute(const std::string& text) {
    // The prefix may be left out, and only a lower-case 0x is taken off: 0x1e and 1e both give 1 *
    // 16 + 14 = 30, yellow on blue.
    const std::string digits = text.compare(0, 2, "0x") == 0 ? text.substr(2) : text;
    // Gives -1 for a character that is not a hex digit, which the check below relies on.
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // The length is tested first, so that the two digits exist before they are read. The limit of
    // 7F keeps the background within 0..7.
    const bool ok = digits.size() == 2 && digit(digits[0]) >= 0 && digit(digits[1]) >= 0 &&
                    digit(digits[0]) * 16 + digit(digits[1]) <= 0x7F;
    if (!ok)
        throw UsageError("--console-attribute: expected two hex digits 00..7f (background 0..7, foreground 0..f), got '" +
                         shown(text) + "'");
    return std::uint8_t(digit(digits[0]) * 16 + digit(digits[1]));
}

StillRequest parse_still(const std::string& text) {
    // The first colon ends the frame, so the file name may hold more of them: show:a:b.png is the
    // frame show in the file a:b.png.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        throw UsageError("--still: expected FRAME:FILE.png, got '" + shown(text) + "'");
    // Only the form of the frame is checked here. Whether the run has such a frame is known once
    // it has been measured.
    return {parse_frame_ref(text.substr(0, colon), "--still"), text.substr(colon + 1)};
}

Preset parse_preset(const std::string& text, const std::string& option) {
    if (text == "cycle") return Preset::cycle;
    if (text == "intro") return Preset::intro;
    throw UsageError(option + ": expected cycle or intro, got '" + shown(text) + "'");
}

// Every option takes a value. The names are here and nowhere else. An option that shapes an
// output names that output in `needs` and is refused without it; one that only advert has
// gives the reason in `advert_only` and is refused with tiletest; an alias names the option it
// stands for in `same_as`. What each does with its value is its take function, called in the
// order given; the options that depend on others are settled once all are read.
struct Option {
    const char* name;
    // Null for an option in its own right. An alias and its option count as one when parse_options
    // looks for a second use.
    const char* same_as;
    // A repeatable option is not entered in Reading::values, so its take function has to store
    // each value itself.
    bool repeatable;
    // The name must be spelled as in the table, because it is looked up among the names of the
    // options taken.
    const char* needs;
    // Null where tiletest has the option too. The text follows the option's name and a colon in
    // the message.
    const char* advert_only;
    void (*take)(Reading& reading, const std::string& value);
};

constexpr const char* no_closing_screen = "tiletest has no closing screen (it clears the text screen as it ends)";
constexpr const char* no_presets = "the presets are advert's; give the range's first and last frames";
// The value is already in Reading::values when this is called. An option that uses it must be read
// by one of the settle functions, or it would be accepted without effect.
void keep(Reading&, const std::string&) {}  // read when settled, from Reading::values

// Each row gives name, same_as, repeatable, needs, advert_only and take, in that order. The order
// of the rows does not matter, as find_option compares names.
constexpr Option option_table[] = {
    {"--program", nullptr, false, nullptr, nullptr,
     [](Reading& r, const std::string& v) { r.options.run.program = parse_program(v); }},
    {"--time", nullptr, false, nullptr, nullptr,
     [](Reading& r, const std::string& v) {
         r.options.run.time = parse_time_of_day(v);
         // Remembered so that main can print the time that was used, without which a run with now
         // could not be repeated.
         r.options.time_is_now = v == "now";
     }},
    {"--esc-frame", nullptr, false, nullptr, nullptr,
     [](Reading& r, const std::string& v) { r.key_frame = parse_count(v, "--esc-frame", 0, 900'000); }},
    {"--key-frame", "--esc-frame", false, nullptr, nullptr,
     [](Reading& r, const std::string& v) { r.key_frame = parse_count(v, "--key-frame", 0, 900'000); }},
    {"--console-attribute", nullptr, false, nullptr, "tiletest leaves no text screen for the colours to show on",
     [](Reading& r, const std::string& v) { r.options.run.console_attribute = parse_attribute(v); }},
    {"--still", nullptr, true, nullptr, nullptr,
     [](Reading& r, const std::string& v) {
         // Tested before the still is added, so the list never grows past most_stills.
         if (r.options.stills.size() == most_stills)
             throw UsageError("--still: at most " + std::to_string(most_stills) + " stills in one run");
         r.options.stills.push_back(parse_still(v));
     }},
    {"--scale", nullptr, false, "--still", nullptr,
     [](Reading& r, const std::string& v) { r.options.still_scale = parse_scale(v); }},
    {"--look", nullptr, false, nullptr, nullptr,
     [](Reading& r, const std::string& v) {
         // Stores the look as it recognises the name. The settle functions copy it into the GIF,
         // video and WebP requests later, so --look works before or after them.
         if (!platform::look::look_from_name(v.c_str(), r.options.look))
             throw UsageError("--look: expected sharp or crt, got '" + shown(v) + "'");
     }},
    {"--gif", nullptr, false, nullptr, nullptr, [](Reading& r, const std::string& v) { r.gif_path = v; }},
    {"--from", nullptr, false, "--gif", nullptr, keep},
    {"--to", nullptr, false, "--gif", nullptr, keep},
    {"--gif-preset", nullptr, false, "--gif", no_presets, keep},
    {"--gif-step", nullptr, false, "--gif", nullptr, keep},
    {"--gif-scale", nullptr, false, "--gif", nullptr, keep},
    {"--video", nullptr, false, nullptr, nullptr, [](Reading& r, const std::string& v) { r.video_path = v; }},
    {"--video-container", nullptr, false, "--video", nullptr, keep},
    {"--video-codec", nullptr, false, "--video", nullptr, keep},
    {"--video-from", nullptr, false, "--video", nullptr, keep},
    {"--video-to", nullptr, false, "--video", nullptr, keep},
    {"--video-preset", nullptr, false, "--video", no_presets, keep},
    {"--video-scale", nullptr, false, "--video", nullptr, keep},
    {"--webp", nullptr, false, nullptr, nullptr, [](Reading& r, const std::string& v) { r.webp_path = v; }},
    {"--webp-from", nullptr, false, "--webp", nullptr, keep},
    {"--webp-to", nullptr, false, "--webp", nullptr, keep},
    {"--webp-preset", nullptr, false, "--webp", no_presets, keep},
    {"--webp-step", nullptr, false, "--webp", nullptr, keep},
    {"--webp-scale", nullptr, false, "--webp", nullptr, keep},
    {"--palette-log", nullptr, false, nullptr, nullptr, [](Reading& r, const std::string& v) { r.options.palette_log = v; }},
    {"--closing-png", nullptr, false, nullptr, no_closing_screen,
     [](Reading& r, const std::string& v) { r.options.closing_png = v; }},
    {"--closing-text", nullptr, false, nullptr, no_closing_screen,
     [](Reading& r, const std::string& v) { r.options.closing_text = v; }},
    {"--closing-scale", nullptr, false, "--closing-png", nullptr,
     [](Reading& r, const std::string& v) { r.options.closing_scale = int(parse_count(v, "--closing-scale", 1, 8)); }},
    {"--font", nullptr, false, "--closing-png", nullptr,
     [](Reading& r, const std::string& v) {
         r.options.font = v;
         // Kept apart from the path, because a path given by hand can be the same as the default
         // one.
         r.options.font_given = true;
     }},
};

// Names match in full; a shortened option is unknown. The pointer leads into the table and stays
// valid for the whole program.
const Option* find_option(const std::string& name) {
    for (const Option& option : option_table)
        if (name == option.name) return &option;
    return nullptr;
}

// Null means the option was not given, which differs from an empty value. An alias is found under
// its own name here, not under that of the option it stands for.
const std::string* value_of(const Reading& reading, const std::string& option) {
    const auto found = reading.values.find(option);
    return found == reading.values.end() ? nullptr : &found->second;
}

// An animation's range from its three options. Without a preset both ends are needed where
// whole_run_by_default is false; with one, neither may be given.
RangeRequest settle_range(const Reading& reading, const std::string& from_option, const std::string& to_option,
                          const std::string& preset_option, const std::string& output, bool whole_run_by_default) {
    // The option names go along with the range, so that a message written after the run is
    // measured can still name the option at fault.
    RangeRequest range;
    range.from_option = from_option;
    range.to_option = to_option;
    range.preset_option = preset_option;
    range.output_option = output;
    const std::string* from = value_of(reading, from_option);
    const std::string* to = value_of(reading, to_option);
    // A preset returns early and leaves from and to unset; its frames depend on the run's
    // landmarks.
    if (const std::string* preset = value_of(reading, preset_option)) {
        if (from || to) throw UsageError(preset_option + " and " + from_option + "/" + to_option + " exclude each other");
        range.preset = parse_preset(*preset, preset_option);
        return range;
    }
    // An end that was not given stays unset. With whole_run_by_default that is allowed, and one
    // end may be given without the other.
    if (from) range.from = parse_frame_ref(*from, from_option);
    if (to) range.to = parse_frame_ref(*to, to_option);
    if (!whole_run_by_default && (!from || !to))
        throw UsageError(output + " needs " + from_option + " and " + to_option + ", or " + preset_option);
    // Two plain numbers in the wrong order are wrong whatever the run.
    if (range.from && range.to && range.from->anchor == FrameRef::Anchor::number &&
        range.to->anchor == FrameRef::Anchor::number && range.from->offset > range.to->offset)
        throw UsageError(from_option + " " + shown(*from) + " comes after " + to_option + " " + shown(*to));
    // A range with a landmark, such as last-2 to 5, gets through here, since its order depends on
    // the length of the run.
    return range;
}

// The extension after the last dot of the file's own name, in lower case.
std::string extension_of(const std::string& path) {
    // Both are needed because a folder can have a dot too: clips.v2/out has no extension, while
    // clips.v2/Out.WebM has webm.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    // Changes A to Z only, so the result does not depend on the locale.
    for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// The containers --video writes, by the name --video-container and the file's extension use.
bool is_video_container(const std::string& name) { return name == "webm" || name == "mkv" || name == "mp4"; }

// The order matters: the container sets the default codec and limits the choice, and the codec
// then decides whether the size must be even.
void settle_video(Reading& reading) {
    if (!reading.video_path) return;
    VideoRequest video;
    video.path = *reading.video_path;
    // A container given by name wins over the extension, which is then not looked at. It is
    // compared as typed, so MKV is refused here although a file name ending in .MKV is accepted.
    if (const std::string* container = value_of(reading, "--video-container")) {
        video.container = *container;
        if (!is_video_container(video.container))
            throw UsageError("--video-container: expected webm, mkv or mp4, got '" + shown(*container) + "'");
    } else {
        // For - this comes out empty. The test for - stands before the general one so that the
        // message can say what to give instead.
        video.container = extension_of(video.path);
        if (video.path == "-")
            throw UsageError("--video -: standard output has no extension to name the container; give --video-container mkv");
        if (!is_video_container(video.container))
            throw UsageError("--video " + shown(video.path) +
                             ": the name must end in .webm, .mkv or .mp4, which names the container (or give --video-container)");
    }
    // The default without --video-codec: H.264 for mp4, lossless VP9 for webm and mkv.
    video.codec = video.container == "mp4" ? VideoCodec::share : VideoCodec::exact;
    if (const std::string* codec = value_of(reading, "--video-codec")) {
        if (*codec == "exact") video.codec = VideoCodec::exact;
        else if (*codec == "share") video.codec = VideoCodec::share;
        else if (*codec == "archive") video.codec = VideoCodec::archive;
        else throw UsageError("--video-codec: expected exact, share or archive, got '" + shown(*codec) + "'");
        // After this test and the next, webm takes exact, mp4 takes exact or share, and mkv takes
        // all three. The codec needs no shown() in the message, as it is one of the known words by
        // now.
        if (video.container == "webm" && video.codec != VideoCodec::exact)
            throw UsageError("--video-codec " + *codec + ": a .webm holds only VP9 here; use exact, or a .mkv or .mp4");
        if (video.container == "mp4" && video.codec == VideoCodec::archive)
            throw UsageError("--video-codec archive: FFV1 goes in a .mkv only");
    }
    // Reached when --video-container mp4 goes with standard output, since - has no extension of
    // its own.
    if (video.container == "mp4" && video.path == "-")
        throw UsageError("--video -: an mp4 cannot be streamed (its index is written last); use --video-container mkv");
    // The true lets either end be left out, so that --video alone records the whole run.
    video.range = settle_range(reading, "--video-from", "--video-to", "--video-preset", "--video", true);
    if (const std::string* scale = value_of(reading, "--video-scale"))
        video.size = parse_picture_size(*scale, "--video-scale");
    // 641x480 is refused for share and accepted for exact. The message reads --video-scale, which
    // is null when not given, so the default size must stay even in both directions.
    if (video.codec == VideoCodec::share && (video.size.width % 2 || video.size.height % 2))
        throw UsageError("--video-scale " + shown(*value_of(reading, "--video-scale")) +
                         ": the share codec's 4:2:0 colour needs an even width and height");
    // Read after the whole command line, so it holds the final look.
    video.look = reading.options.look;
    reading.options.video = video;
}

void settle_webp(Reading& reading) {
    if (!reading.webp_path) return;
    WebpRequest webp;
    webp.path = *reading.webp_path;
    // As for the video, ends that are left out stand for the whole run.
    webp.range = settle_range(reading, "--webp-from", "--webp-to", "--webp-preset", "--webp", true);
    // Where the option is missing, the step keeps the default of WebpRequest; the size below does
    // the same.
    if (const std::string* step = value_of(reading, "--webp-step")) webp.step = parse_count(*step, "--webp-step", 1, 1000);
    if (const std::string* scale = value_of(reading, "--webp-scale")) webp.size = parse_picture_size(*scale, "--webp-scale");
    webp.look = reading.options.look;
    reading.options.webp = webp;
}

void settle_gif(Reading& reading) {
    if (!reading.gif_path) return;
    GifRequest gif;
    gif.path = *reading.gif_path;
    // The false makes the range compulsory: a GIF needs both --from and --to, or a preset.
    gif.range = settle_range(reading, "--from", "--to", "--gif-preset", "--gif", false);
    if (const std::string* step = value_of(reading, "--gif-step")) gif.step = parse_count(*step, "--gif-step", 1, 1000);
    // Uses the GIF's own parser, which takes a factor or 4:3 but no WxH.
    if (const std::string* scale = value_of(reading, "--gif-scale")) gif.size = parse_gif_scale(*scale);
    gif.look = reading.options.look;
    reading.options.gif = gif;
}

// Every output named once, by its spelling; run_capture finds one file under two names.
void check_outputs(const CaptureOptions& options) {
    // Compares names as text, before any file is touched: a.png twice is caught here, while a.png
    // and ./a.png pass and are left to refuse_same_files.
    std::vector<std::string> outputs;
    for (const StillRequest& still : options.stills) outputs.push_back(still.path);
    // An output with a request counts when the request is set, so the settle functions must have
    // run before this. The three plain paths below count when they are not empty.
    if (options.gif) outputs.push_back(options.gif->path);
    if (options.video) outputs.push_back(options.video->path);
    if (options.webp) outputs.push_back(options.webp->path);
    for (const std::string* path : {&options.palette_log, &options.closing_png, &options.closing_text})
        if (!path->empty()) outputs.push_back(*path);
    // Stops a command line without outputs before the two runs are made for nothing.
    if (outputs.empty())
        throw UsageError(
            "nothing to capture: give --still, --gif, --video, --webp, --palette-log, --closing-png or --closing-text");
    std::set<std::string> seen;
    for (const std::string& path : outputs) {
        // Reached by --gif= for example, where the output was asked for with an empty name. It
        // stands before the test for duplicates, so two empty names are reported as empty.
        if (path.empty()) throw UsageError("an output file name is empty");
        if (!seen.insert(path).second) throw UsageError(shown(path) + " is given as more than one output");
    }
}

}  // namespace

// Works in two passes. The loop reads the arguments from left to right, stores each value and
// refuses what is wrong by itself; afterwards come the defaults and the checks that need several
// options together. The order of the options therefore does not change a valid result, except that
// --help and --version end the reading at once.
CaptureOptions parse_options(const std::vector<std::string>& arguments) {
    Reading reading;
    // Set before the loop, so that --font overwrites it.
    reading.options.font = pictures::default_console_font;
    std::map<std::string, std::string> given;  // option (an alias counts as its option) -> name used
    // The options in the order given, repeated ones included. The dependency checks use this list
    // because --still is missing from the map of values.
    std::vector<const Option*> taken;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i], value;
        // Returns at once, so what follows is not checked, but a mistake before it has already
        // thrown. Only the help flag of the result is meant to be used then.
        if (name == "--help" || name == "-h") {
            reading.options.help = true;
            return reading.options;
        }
        if (name == "--version") {
            reading.options.version = true;
            return reading.options;
        }
        if (name.compare(0, 2, "--") != 0) throw UsageError("unexpected argument '" + shown(name) + "'");
        // The first = ends the name, so --gif=a=b.gif names the file a=b.gif.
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
            // The next argument is the value whatever it looks like. That lets --video - mean
            // standard output, and it also makes --gif --help name a file called --help.
            value = arguments[++i];
        }
        if (!option->repeatable) {
            // An alias is entered under the option it stands for, so --esc-frame 5 --key-frame 6
            // is a conflict. The name actually typed is kept as the value, for the message.
            const auto [first, added] = given.emplace(option->same_as ? option->same_as : option->name, name);
            if (!added)
                throw UsageError(first->second == name ? name + ": given twice; it takes one value"
                                                       : name + ": " + first->second + " is already given (the two are one option)");
            // Stored under the name in the table, which is what value_of is asked for.
            reading.values[option->name] = value;
        }
        // Comes after the test for duplicates, so a second value never overwrites the first.
        option->take(reading, value);
        taken.push_back(option);
    }

    CaptureOptions& options = reading.options;
    // Has to wait for the end of the loop, since --program may follow --key-frame. A given 0 is
    // kept, because the test is for presence and not for the value.
    options.run.key_frame = reading.key_frame ? *reading.key_frame : default_key_frame(options.run.program);
    // One rule for every option: what shapes an output needs that output, and what only advert
    // has is refused with tiletest.
    auto is_given = [&taken](const char* name) {
        // Compares the text and not the pointers, as equal string literals need not share an
        // address.
        for (const Option* option : taken)
            if (std::string(option->name) == name) return true;
        return false;
    };
    // Runs before the settle functions, which return early without their output: --gif-step 4
    // without --gif is refused here and not silently dropped. The first option on the command line
    // that breaks a rule is the one reported.
    for (const Option* option : taken) {
        if (option->needs && !is_given(option->needs))
            throw UsageError(std::string(option->name) + ": only with " + option->needs + ", whose output it shapes");
        if (option->advert_only && options.run.program != Program::advert)
            throw UsageError(std::string(option->name) + ": " + option->advert_only);
    }
    settle_gif(reading);
    // The table's needs holds a single name, and --look is content with any one of four outputs,
    // so it is checked by hand. It asks whether the option was given, because --look sharp is the
    // same as the default.
    if (value_of(reading, "--look") && options.stills.empty() && !reading.gif_path && !reading.video_path &&
        !reading.webp_path)
        throw UsageError("--look: only with --still, --gif, --video or --webp, whose pictures it shapes");
    settle_video(reading);
    settle_webp(reading);
    // Comes last, when the requests hold their paths.
    check_outputs(options);
    return options;
}

// The limits and defaults in this text are typed out by hand. A change to a range in the parsers
// above, such as 1..16 for --scale or 900000 for --esc-frame, has to be made here as well.
std::string help_text() {
    return R"(Usage: advert-capture [OPTION]...
Runs advert (or tiletest) on a virtual VGA with a virtual clock, from a given time of day
with Esc arriving at a given frame, and writes pictures and videos of what the screen showed.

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
                           00..7f (default 07: light gray on black; advert only)

Outputs (any number of them in one run):
  --still FRAME:FILE.png   the graphics screen at FRAME as an indexed PNG: the canvas bytes
                           as pixels, the 256 registers as the palette (repeatable, up to
                           10000 times)
  --scale N|4:3            enlarge the stills N times (1..16), or to 4:3 (each pixel 5 x 6:
                           1600 x 1200)
  --look NAME              how the stills, the GIF, the video and the WebP show the screen:
                           sharp (default), each pixel a crisp block, or crt, as a VGA
                           monitor showed it: 400 lines where the picture is 1200 pixels
                           tall or more (200 from 600; below that sharp), beams that widen
                           where bright, an aperture grille. The stills are then RGB PNGs,
                           and each GIF picture has 256 colours of its own (median cut)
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
  --video FILE             a video, one picture per frame at exactly 125875/1796 (70.086)
                           frames a second, a pause as repeated pictures; the container is
                           the name's extension: .webm, .mkv or .mp4 (- for standard output
                           with --video-container mkv or webm; an mp4 needs a regular file)
  --video-container NAME   webm, mkv or mp4, whatever the name's extension
  --video-codec NAME       exact: VP9 lossless in RGB, every pixel exact, plays in browsers
                           (default for .webm and .mkv); share: H.264 4:2:0 at CRF 18, small
                           and plays everywhere, but fine detail and colour edges are lossy
                           (default for .mp4; not in .webm); archive: FFV1, exact, for
                           keeping (.mkv only)
  --video-from FRAME       the video's first frame (default 1)
  --video-to FRAME         the video's last frame (default last)
  --video-preset NAME      instead of --video-from and --video-to (advert only): cycle or
                           intro, as for the GIF
  --video-scale N|4:3|WxH  the picture size, pixels repeated, never blended: N times
                           320 x 200 (1..12), 4:3 for 640 x 480 (default), or any WxH from
                           320x200 to 3840x2400 (1440x1080 for uploads; even for share)
  --webp FILE.webp         an animated WebP, lossless (every colour exact), looping, each
                           picture as long as the run showed it
  --webp-from FRAME        the WebP's first frame (default 1)
  --webp-to FRAME          the WebP's last frame (default last)
  --webp-preset NAME       instead of --webp-from and --webp-to (advert only): cycle or intro
  --webp-step N            one picture per N frames (1..1000, default 1), as --gif-step
  --webp-scale N|4:3|WxH   the picture size, as --video-scale: N times 320 x 200 (1..12),
                           4:3 for 640 x 480 (default), or WxH
  --palette-log FILE       the 256 registers at every frame, one line a frame (see below)
  --closing-png FILE.png   advert's closing text screen, in the 16 VGA text colours,
                           80 x 25 cells of 9 x 16 pixels (720 x 400)
  --closing-scale N        enlarge the closing-screen picture N times (1..8, default 1)
  --closing-text FILE      that screen as plain text, trailing blanks and empty rows left out
  --font FILE              the PSF console font for --closing-png, up to 1 MiB
                           (default /usr/share/consolefonts/Lat15-VGA16.psf.gz)
  -h, --help               this text
  --version                the version and the licence

The rule for every option: each but --still is given at most once; an option that shapes an
output (--scale, --from, --gif-step, --video-codec, --webp-scale, --closing-scale, --font...)
needs that output; what only advert has (the presets, --console-attribute, --closing-png,
--closing-text) is refused with tiletest. Anything else is refused too: unknown, malformed,
out of range, contradictory (--from after --to), or a frame the run does not have.

Output files: a file is written whole or not at all, as FILE.tmp-XXXXXX in its folder,
renamed over FILE once every output is complete; a symbolic link is followed, its target
replaced and the link kept; a file you may not write is refused, as cp refuses it. A device,
a FIFO or a terminal is written straight into, never replaced, and - is standard output. Two
outputs may not be one file, under any names.

Palette log format: lines starting with # are comments. Every other line is a frame number
in decimal followed by 256 blank-separated groups RRGGBB, registers 0 to 255, each component
the register's 6-bit value as two hex digits 00..3f. Identical runs give identical logs.

Exit status: 0 when every output was written; 1 when the run or an output failed (a file
that cannot be written, a full disk, a font that cannot be read); 2 for a bad command line,
found before anything is written. On failure no output file is left behind. Ended by a
signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, ... any whose default ends a process),
it removes its temporary files, says so in one line and ends by that signal.

Examples: advert-capture --still show:show.png --scale 4:3 --gif-preset cycle --gif cycle.gif
          advert-capture --video-preset cycle --video cycle.webm
)";
}

}  // namespace capture
