// Every signal whose default action ends the process, sent while an output is half written:
// the temporary file goes, and the process ends by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "helpers.h"

namespace {

using namespace capture_test;

// Starts a capture that takes a long while (a GIF of every frame of a 20,000-frame run, or a
// video of it) in folder, its standard error into error_file.
pid_t start_long_capture(const std::string& folder, const std::string& error_file, bool video = false) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit no_core{0, 0};  // SIGQUIT would leave a core file in the folder
        setrlimit(RLIMIT_CORE, &no_core);
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (!freopen(error_file.c_str(), "w", stderr)) _exit(126);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
        if (video)
            execl(ADVERT_CAPTURE, ADVERT_CAPTURE, "--esc-frame", "20000", "--video", "long.webm",
                  static_cast<char*>(nullptr));
        else
            execl(ADVERT_CAPTURE, ADVERT_CAPTURE, "--esc-frame", "20000", "--gif-preset", "intro", "--gif-step", "1",
                  "--gif", "long.gif", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

bool has_temporary_file(const ScratchFolder& folder) {
    for (const std::string& name : folder.names())
        if (name.find(".tmp-") != std::string::npos) return true;
    return false;
}

TEST(Signals, EachThatEndsTheProcessRemovesTheTemporaryFile) {
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1,  SIGUSR2,  SIGALRM, SIGXCPU,
                                SIGPOLL, SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGABRT};
    for (const int signal_number : signals) {
        const std::string name = sigabbrev_np(signal_number) ? sigabbrev_np(signal_number) : std::to_string(signal_number);
        ScratchFolder folder;
        const std::string error_file = folder.path() + ".stderr";
        const pid_t child = start_long_capture(folder.path(), error_file);
        ASSERT_GT(child, 0);
        // The temporary file appears once the run is measured; then the signal comes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!has_temporary_file(folder) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(has_temporary_file(folder)) << name;
        ASSERT_EQ(kill(child, signal_number), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string error = read_file(error_file);
        std::remove(error_file.c_str());
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << name << ": status " << status;
        EXPECT_TRUE(folder.names().empty()) << name << ": " << (folder.names().empty() ? "" : folder.names()[0]);
        if (signal_number == SIGPIPE) {
            EXPECT_EQ(error, "") << "a filter ends quietly on a closed pipe";
        } else {
            EXPECT_NE(error.find("advert-capture: stopped by SIG"), std::string::npos) << name << ": " << error;
            EXPECT_NE(error.find("; temporary files removed\n"), std::string::npos) << name << ": " << error;
        }
    }
}

// The encoders' worker threads may be the ones the kernel gives a signal to: it is passed on to
// the main thread, which cleans up as ever.
TEST(Signals, ASignalToAnEncoderThreadEndsTheCaptureTheSameWay) {
    ScratchFolder folder;
    const std::string error_file = folder.path() + ".stderr";
    const pid_t child = start_long_capture(folder.path(), error_file, true);
    ASSERT_GT(child, 0);
    const std::string tasks = "/proc/" + std::to_string(child) + "/task";
    pid_t worker = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!worker && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!has_temporary_file(folder)) continue;
        if (DIR* list = opendir(tasks.c_str())) {
            while (dirent* entry = readdir(list))
                if (std::atoi(entry->d_name) > 0 && std::atoi(entry->d_name) != child) worker = std::atoi(entry->d_name);
            closedir(list);
        }
    }
    ASSERT_NE(worker, 0) << "no encoder thread came";
    ASSERT_EQ(syscall(SYS_tgkill, child, worker, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string error = read_file(error_file);
    std::remove(error_file.c_str());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(error, "advert-capture: stopped by SIGTERM; temporary files removed\n");
    EXPECT_TRUE(folder.names().empty());
}

TEST(Signals, SigxfszIsIgnoredSoThatAFileOverTheLimitIsAWriteError) {
    ScratchFolder folder;
    const std::string error_file = folder.path() + ".stderr";
    const pid_t child = start_long_capture(folder.path(), error_file);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!has_temporary_file(folder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(kill(child, SIGXFSZ), 0);
    ASSERT_EQ(kill(child, SIGTERM), 0);  // and then ended
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::remove(error_file.c_str());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
