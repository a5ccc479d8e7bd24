// advert-saver's command line.
#include "saver/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace saver {

// Turns the command line into an Options value, and that into the window target to draw into.
// parse_options walks argv once, splitting each word with option_name and checking numbers with
// read_window_id and read_minutes; it stops at the first help, version or faulty word, leaving the
// message for a fault in why. choose_target then works on the parsed options, and reads the
// environment's window by the same rules as --window-id. Nothing here prints or exits: the caller
// acts on the result.
const char* const usage =
    "Usage: advert-saver [OPTION]...\n"
    "The Corvisham BBS advert as a screensaver: builds a landscape from the time of day,\n"
    "fades it in, turns its palette, fades it out, and again with a new landscape, until\n"
    "it is ended (SIGTERM, the window destroyed).\n"
    "\n"
    "  --window-id ID  draw into the X window ID (decimal or 0x...)\n"
    "  --root          draw on the root window (cleared again at the end)\n"
    "  --minutes N     turn the palette N minutes before the next landscape (1..1440,\n"
    "                  default 5)\n"
    "  --look LOOK     sharp (default) or crt, the picture as a VGA monitor showed it\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Each option also takes one dash (-root), and a value after '=' (--minutes=10).\n"
    "Without --window-id it draws into $XSCREENSAVER_WINDOW, where xscreensaver sets it,\n"
    "else on the root window with --root, else in a window of its own.\n";

namespace {

// A window id as X clients write them: decimal, or hexadecimal after 0x. Zero is no window.
bool read_window_id(const char* text, unsigned long& id) {
    // strtoull would skip a leading space and take a sign, turning "-1" into a huge number, so the
    // first character is checked before it runs.
    if (!*text || *text == '-' || *text == '+' || *text == ' ') return false;
    // strtoull sets errno on overflow but never clears it, so an older error would refuse a good
    // id.
    errno = 0;
    char* end = nullptr;
    // Base 10 unless 0x leads, so "010" is ten and not octal eight; "0x2a" gives 42.
    const unsigned long long value = std::strtoull(text, &end, (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 16 : 10);
    // Trailing text is refused: "12ab" stops at "a", and a bare "0x" at "x". id is written only
    // once all checks pass.
    if (errno || *end || end == text || value == 0 || value > 0xFFFFFFFFull) return false;
    id = static_cast<unsigned long>(value);
    return true;
}

bool read_minutes(const char* text, int& minutes) {
    if (!*text || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The range is checked on the long, before the narrowing to int. The first digit is already
    // certain, so end needs no test against text.
    if (errno || *end || value < 1 || value > most_minutes) return false;
    minutes = int(value);
    return true;
}

// The option's name without its dashes and any "=value"; nullptr for a word that is no option.
const char* option_name(const char* word, char* name, std::size_t name_size, const char*& inline_value) {
    inline_value = nullptr;
    if (word[0] != '-' || word[1] == '\0') return nullptr;
    // One dash or two: "-minutes=10" and "--minutes=10" both give the name "minutes".
    const char* start = word[1] == '-' ? word + 2 : word + 1;
    const char* equals = std::strchr(start, '=');
    const std::size_t length = equals ? std::size_t(equals - start) : std::strlen(start);
    // Refuses "--" and "--=5", which have no name, and names that leave no room for the
    // terminator.
    if (length == 0 || length >= name_size) return nullptr;
    std::memcpy(name, start, length);
    name[length] = '\0';
    // Points into the argument itself. "--minutes=" gives an empty value, not nullptr, so the next
    // word is not taken in its place.
    if (equals) inline_value = equals + 1;
    return name;
}

}  // namespace

Options parse_options(int argc, char** argv, char* why, std::size_t why_size) {
    Options options;
    // Each format must hold exactly one %s, for word.
    auto refuse = [&](const char* format, const char* word) {
        std::snprintf(why, why_size, format, word);
        options.action = Options::Action::refuse;
        return options;
    };
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        char name[32];
        const char* value = nullptr;
        if (!option_name(word, name, sizeof name, value))
            return refuse("unexpected argument '%s' (see --help)", word);
        const bool takes_value = std::strcmp(name, "window-id") == 0 || std::strcmp(name, "minutes") == 0 ||
                                 std::strcmp(name, "look") == 0;
        if (!takes_value && value) return refuse("option '%s' takes no value (see --help)", word);
        if (takes_value && !value) {
            if (i + 1 >= argc) return refuse("option '%s' needs a value (see --help)", word);
            // The next word is consumed whatever it looks like: in "--minutes --root" the value is
            // "--root", which read_minutes refuses.
            value = argv[++i];
        }
        if (std::strcmp(name, "help") == 0 || std::strcmp(name, "h") == 0) {
            options.action = Options::Action::help;
            // Later words go unchecked.
            return options;
        }
        if (std::strcmp(name, "version") == 0) {
            options.action = Options::Action::version;
            return options;
        }
        if (std::strcmp(name, "root") == 0) {
            options.root = true;
        } else if (std::strcmp(name, "window-id") == 0) {
            if (!read_window_id(value, options.window_id))
                return refuse("--window-id takes a window id (decimal or 0x...), not '%s'", value);
            options.window_id_given = true;
        } else if (std::strcmp(name, "minutes") == 0) {
            if (!read_minutes(value, options.minutes))
                return refuse("--minutes takes a whole number of minutes from 1 to 1440, not '%s'", value);
        } else if (std::strcmp(name, "look") == 0) {
            if (!platform::look::look_from_name(value, options.look))
                return refuse("--look takes sharp or crt, not '%s'", value);
        } else {
            return refuse("unknown option '%s' (see --help)", word);
        }
    }
    return options;
}

// The first match wins: --window-id, the environment's window, --root, then a window of its own.
// An empty variable counts as unset.
bool choose_target(const Options& options, const char* screensaver_window, platform::foreign_window::Target& target,
                   char* why, std::size_t why_size) {
    using platform::foreign_window::Place;
    if (options.window_id_given) {
        target = {Place::given, options.window_id, options.look};
    } else if (screensaver_window && *screensaver_window) {
        unsigned long id = 0;
        // A malformed id fails here and does not fall through to --root or an own window; target
        // stays untouched.
        if (!read_window_id(screensaver_window, id)) {
            std::snprintf(why, why_size, "XSCREENSAVER_WINDOW holds no window id: '%s'", screensaver_window);
            return false;
        }
        target = {Place::given, id, options.look};
    } else if (options.root) {
        target = {Place::root, 0, options.look};
    } else {
        target = {Place::own, 0, options.look};
    }
    return true;
}

}  // namespace saver
