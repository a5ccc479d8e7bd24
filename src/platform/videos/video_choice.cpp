// Which video the host programs show the emulated VGA on: the SDL window, or the terminal.
//
// Chosen once at start-up. The window where one can be opened; where none can (no display,
// or opening it fails), the terminal the program runs in, if standard input and output are
// one, TERM is neither dumb nor the Linux console and it answers the terminal video's
// questions. CORVISHAM_VIDEO=terminal draws in the terminal whatever it answers (even on a
// desktop), CORVISHAM_VIDEO=window never does; any other value is the choice made here. The chosen video's table is called through this one.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/video_terminal.h"
#include "platform/unix/process.h"
#include "platform/window/window.h"

namespace platform::process {
namespace {

// Read by whichever thread ends the process, also while a video is being opened: the terminal
// is chosen before it is asked, so that a signal then still gives the terminal its modes back.
std::atomic<const Video*> chosen{&window::video};

terminal::Refusal try_terminal(bool forced) {
    chosen = &terminal::video;
    const terminal::Refusal refusal = terminal::open_terminal(forced);
    if (refusal != terminal::Refusal::none) chosen = &window::video;
    return refusal;
}

bool open_in_terminal(const char* program_name, bool forced) {
    const terminal::Refusal refusal = try_terminal(forced);
    if (refusal == terminal::Refusal::none) return true;
    std::fprintf(stderr, "%s: cannot draw in the terminal: %s\n", program_name, terminal::refusal_text(refusal));
    return false;
}

bool open_chosen(const char* program_name) {
    const char* request = std::getenv("CORVISHAM_VIDEO");
    if (request && std::strcmp(request, "window") == 0) return window::video.open(program_name);
    if (request && std::strcmp(request, "terminal") == 0) return open_in_terminal(program_name, true);
    char reason[256];
    if (window::try_open(program_name, reason, sizeof reason)) return true;
    const terminal::Refusal refusal = try_terminal(false);
    if (refusal == terminal::Refusal::none) return true;
    // A terminal that might have drawn is named with the way to draw in it all the same; a
    // pipe or a dumb terminal leaves the window's reason alone.
    if (refusal == terminal::Refusal::no_answer || refusal == terminal::Refusal::few_colours)
        std::fprintf(stderr, "%s: %s, and %s (CORVISHAM_VIDEO=terminal draws in it all the same)\n",
                     program_name, reason, terminal::refusal_text(refusal));
    else
        std::fprintf(stderr, "%s: %s\n", program_name, reason);
    return false;
}

[[noreturn]] void run_chosen() { chosen.load()->run(); }

void close_chosen() {
    const Video* video = chosen;
    if (video->close) video->close();
}

void switch_chosen_mode(std::uint8_t mode) {
    const Video* video = chosen;
    if (video->switch_mode) video->switch_mode(mode);
}

void suspend_chosen() {
    const Video* video = chosen;
    if (video->suspend) video->suspend();
}

void resume_chosen() {
    const Video* video = chosen;
    if (video->resume) video->resume();
}

const Video choice{open_chosen, run_chosen, close_chosen, switch_chosen_mode, suspend_chosen, resume_chosen};

}  // namespace

const Video& host_video() { return choice; }

}  // namespace platform::process
