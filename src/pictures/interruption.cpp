// The signal handler and the list of temporary files it removes.
//
// The list changes only while the handled signals are blocked, and the program has one thread,
// so the handler always sees it whole; it uses only unlink, write, sigprocmask and raise.
#include "pictures/interruption.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pictures::interruption {
namespace {

constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::vector<std::string> temporary_files;
bool stderr_is_terminal = false;
const char* program_name = "";

sigset_t handled_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : handled) sigaddset(&set, signal_number);
    return set;
}

void write_text(const char* text) {
    if (write(STDERR_FILENO, text, std::strlen(text)) < 0) {
    }
}

void on_signal(int signal_number) {
    for (const std::string& path : temporary_files) unlink(path.c_str());
    if (signal_number != SIGPIPE) {
        if (stderr_is_terminal) write_text("\r\033[K");  // over the progress line or the ^C
        write_text(program_name);
        write_text(": stopped by ");
        write_text(signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "SIGHUP");
        write_text("; temporary files removed\n");
    }
    // The handler was reset to the default on entry: unblocked, the signal ends the process.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal_number);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

}  // namespace

void install(const char* program) {
    program_name = program;
    stderr_is_terminal = isatty(STDERR_FILENO) == 1;
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_mask = handled_set();
    action.sa_flags = SA_RESETHAND;
    for (int signal_number : handled) {
        // A signal the caller ignores (nohup, a background job's SIGINT) stays ignored.
        struct sigaction previous {};
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

Held::Held() {
    const sigset_t set = handled_set();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

Held::~Held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int make_temporary(std::string& name_template) {
    const Held held;
    temporary_files.reserve(temporary_files.size() + 1);  // no allocation failure after mkstemp
    const int fd = mkstemp(name_template.data());
    if (fd >= 0) temporary_files.push_back(name_template);
    return fd;
}

void forget(const std::string& path) {
    const Held held;
    const auto found = std::find(temporary_files.begin(), temporary_files.end(), path);
    if (found != temporary_files.end()) temporary_files.erase(found);
}

}  // namespace pictures::interruption
