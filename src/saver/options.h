// advert-saver's command line, as xscreensaver hacks take theirs: each option with one dash
// or two, a value after a space or an equals sign.
#pragma once

#include <cstddef>

#include "platform/foreign_window/foreign_window.h"

namespace saver {

constexpr int default_minutes = 5;
constexpr int most_minutes = 24 * 60;

struct Options {
    enum class Action { run, help, version, refuse } action = Action::run;
    int minutes = default_minutes;  // of the palette's turning between a fade-in and a fade-out
    bool window_id_given = false;
    unsigned long window_id = 0;
    bool root = false;
    platform::look::Look look = platform::look::Look::sharp;
};

// Reads argv (argc words, argv[0] the program's name). A refusal leaves its reason in why, as
// one line without the program's name.
Options parse_options(int argc, char** argv, char* why, std::size_t why_size);

// Where to draw: the window id given, else $XSCREENSAVER_WINDOW (the daemon's window, or its
// settings' preview), else the root window for --root, else a window of its own. False, with
// the reason in why, when $XSCREENSAVER_WINDOW is set but holds no window id.
bool choose_target(const Options& options, const char* screensaver_window, platform::foreign_window::Target& target,
                   char* why, std::size_t why_size);

// What --help prints.
extern const char* const usage;

}  // namespace saver
