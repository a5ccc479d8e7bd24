// The signal handler and the list of temporary files it removes.
//
// The list changes only on the thread that called install() (the main thread), and only while
// it blocks the handled signals. A signal that the kernel gives to another thread (a video
// encoder's worker) is passed on to the main thread, which takes it once it unblocks, so the
// handler always sees the list whole; it uses only unlink, write, sigaction, sigprocmask, tgkill
// and raise.
#include "files/interruption.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace files::interruption {
namespace {

// Every signal whose default action ends the process, but SIGXFSZ (ignored, see install()),
// SIGKILL and SIGSTOP (which no handler sees), and the real-time signals added at install().
// The ones a fault raises are handled only where no one else (a sanitizer) already does.
constexpr int asynchronous[] = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGXCPU, SIGPOLL, SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT};
constexpr int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

std::vector<std::string> temporary_files;
bool stderr_is_terminal = false;
const char* program_name = "";
const char* names[NSIG] = {};  // filled by install(), read by the handler
pid_t main_thread = 0;         // the thread that called install()

bool is_fault(int signal_number) {
    for (int fault : faults)
        if (fault == signal_number) return true;
    return false;
}

sigset_t handled_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        if (names[signal_number]) sigaddset(&set, signal_number);
    return set;
}

void write_text(const char* text) {
    if (write(STDERR_FILENO, text, std::strlen(text)) < 0) {
    }
}

pid_t this_thread() { return pid_t(syscall(SYS_gettid)); }

void on_signal(int signal_number) {
    if (!is_fault(signal_number) && this_thread() != main_thread) {
        syscall(SYS_tgkill, getpid(), main_thread, signal_number);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal_number, &fallback, nullptr);
    for (const std::string& path : temporary_files) unlink(path.c_str());
    if (signal_number != SIGPIPE) {
        if (stderr_is_terminal) write_text("\r\033[K");  // over the progress line or the ^C
        write_text(program_name);
        write_text(": stopped by ");
        write_text(names[signal_number]);
        write_text("; temporary files removed\n");
    }
    // Back to the default action: unblocked, the signal ends the process.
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
    main_thread = this_thread();
    stderr_is_terminal = isatty(STDERR_FILENO) == 1;
    static char name_texts[NSIG][16];  // what names[] points at
    std::vector<int> chosen;
    for (int signal_number : asynchronous) chosen.push_back(signal_number);
    for (int signal_number : faults) chosen.push_back(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) chosen.push_back(signal_number);
    std::vector<int> installed;
    for (int signal_number : chosen) {
        // A signal the caller ignores (nohup, a background job's SIGINT) stays ignored; a
        // fault someone else handles stays theirs.
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        if (is_fault(signal_number) && ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)) continue;
        if (const char* name = sigabbrev_np(signal_number)) {
            std::snprintf(name_texts[signal_number], sizeof name_texts[signal_number], "SIG%s", name);
        } else {
            std::snprintf(name_texts[signal_number], sizeof name_texts[signal_number], "SIGRTMIN+%d",
                          signal_number - SIGRTMIN);
        }
        names[signal_number] = name_texts[signal_number];
        installed.push_back(signal_number);
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_mask = handled_set();
    action.sa_flags = 0;
    for (int signal_number : installed) sigaction(signal_number, &action, nullptr);
    // A file over the size limit (ulimit -f) is then a write error with its own message.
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

}  // namespace files::interruption
