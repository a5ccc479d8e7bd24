// The Unix process of the host programs, shared by their videos: start-up, threads, signals,
// the retrace clock, the frame hand-over and ending the process.
//
// process.cpp provides the seam's run_program, set_video_mode, wait_retrace_end, delay and
// exit_process, and the PC layer's wait_for_input, the same for every video (time_of_day.cpp
// the seam's time_of_day). A video (the window or the terminal) is a small table of functions
// that the process calls on the main thread; it draws the frames the program's thread hands
// over and feeds the keyboard buffer. It includes this header and nothing of the process's own;
// what the process offers it is host/process.h (the same for the Windows process) and, here,
// the wait observer and the signals' exit codes.
//
// Three threads. The program runs on its own, the emulated CPU, and it alone touches video
// memory and the DAC. The main thread runs the video: its display, events and every frame
// shown. A third takes SIGINT, SIGTERM, SIGHUP, SIGTSTP and SIGCONT, blocked everywhere else
// so that no call of the others is ever cut short, and acts on them whatever the others are
// blocked in.
//
// The VGA's frame clock runs free at 70.086 Hz from the monotonic clock (pc/retrace_clock.h);
// wait_retrace_end sleeps until a retrace ends. Nothing the video does can hold the clock
// back: a frame the video misses is skipped, never queued, and a program that stalls finds
// the next retrace when it wakes, as on the real machine.
//
// At each wait_retrace_end (as its retrace ends), each key wait and each mode switch the
// program's thread hands over a copy of the frame: the 64,000 canvas bytes and the 768
// register bytes, an offer (presenter.h). The video shows the newest copy, so a frame is never
// torn by the next palette pass, and what the program builds between two hand-overs is never
// seen half done.
#pragma once

#include <cstdint>

#include "platform/host/process.h"

namespace platform::process {

// ---- What a video provides -----------------------------------------------------------------

struct Video {
    // Called once on the main thread by run_program, after the signal thread started and
    // before the console starts. Opens the display; on failure says why in one line on
    // standard error, starting with program_name, and returns false (the program then ends
    // with exit code 1).
    bool (*open)(const char* program_name);
    // Called on the main thread once the program's thread runs. Shows the frames handed over
    // and feeds the keyboard buffer; never returns (every way out is end_process).
    [[noreturn]] void (*run)();
    // Called by end_process, on whichever thread ends the process, before the console is
    // stopped: leaves the display as the user had it. nullptr when there is nothing to undo.
    void (*close)();
    // Called on the program's thread by set_video_mode, before the switch to mode 0x13 or 3
    // clears anything: a video that shares the console's terminal gives it back for text
    // mode here. nullptr when the video follows the mode from the offers alone.
    void (*switch_mode)(std::uint8_t mode);
    // Called on the signal thread when SIGTSTP asks the process to stop, before it stops:
    // gives the display back as on the way out, for the shell to use meanwhile. nullptr when
    // there is nothing to give back.
    void (*suspend)();
    // Called on the signal thread on SIGCONT, after a stop asked for or not (SIGSTOP cannot be
    // caught): takes the display again and shows the whole picture anew. nullptr for none.
    void (*resume)();
};

// Called once by run_program, before any thread starts. The video this executable uses; each
// executable links one definition (videos/video_choice.cpp for the programs).
const Video& host_video();

// ---- What the process offers a video, beside host/process.h ---------------------------------

// Called before run_program by the pacing report and the screensaver (the programs set
// none): observer is called on the program's thread as each wait_retrace_end returns, with
// the retrace waited for and how late it returned.
void observe_waits(void (*observer)(std::int64_t frame, std::int64_t lateness_ns));

// The exit code each signal ends the process with at once, for end_on_signals.
struct SignalExits {
    int interrupt;   // SIGINT
    int terminate;   // SIGTERM
    int hang_up;     // SIGHUP
};

// Called before run_program by a host program that is ended by signals, as a screensaver is
// by its daemon (the programs set none: there SIGINT is Ctrl-Break, and SIGTERM and SIGHUP
// end the process with 255). Each of the three then ends the process at once with its code;
// SIGTSTP and SIGCONT stop and continue it as before.
void end_on_signals(const SignalExits& exits);

}  // namespace platform::process
