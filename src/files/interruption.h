// Signals that end a program writing output files early: its temporary files removed, one
// line, the signal's own exit.
#pragma once

#include <signal.h>

#include <string>

namespace files::interruption {

// Called by main before any output is made, with the program's name for the message. From
// then on every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals, a crash's SIGSEGV...) removes
// every temporary file, prints one line on stderr ("PROGRAM: stopped by SIGINT; temporary
// files removed") and ends the process by the same signal (the shell's 128 + N); SIGPIPE does
// the same without the line, as a filter does. A signal ignored when the program starts stays
// ignored. SIGXFSZ is ignored, so that a file over the size limit is a write error with its
// own message.
void install(const char* program);

// Called by OutputFile: mkstemp on name_template, the file recorded for removal in the same
// step so that no signal falls between. Returns the descriptor, or -1 with errno set.
int make_temporary(std::string& name_template);

// Called by OutputFile once a temporary file is renamed into place or removed.
void forget(const std::string& path);

// Holds the handled signals off for its lifetime (nesting is fine): a commit that has begun
// renames every file before a signal can end the process.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    sigset_t previous_;
};

}  // namespace files::interruption
