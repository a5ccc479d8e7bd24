// The terminal's output on the way out: a thread still inside a frame's write when the output
// is taken over writes nothing after the sequence that gives the terminal back.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/terminal/tty_output.h"

namespace {

namespace tty = platform::terminal::tty;

constexpr std::int64_t second_ns = 1'000'000'000;

// In a child process, whose standard output becomes a pseudo-terminal for good. Exits 0 where
// the terminal read the way out last, 1 where the frame's bytes came after it.
[[noreturn]] void writer_left_behind() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::_Exit(2);
    dup2(slave, STDOUT_FILENO);
    tty::open_output();

    // A frame far larger than the link holds, written by a thread that nothing stops (as one
    // starved past its stop flag): it fills the link and waits for room.
    const std::string frame(4 << 20, 'f');
    std::thread writer([&] { tty::write_all(frame.data(), frame.size(), tty::no_deadline); });
    for (;;) {
        pollfd room{slave, POLLOUT, 0};
        if (poll(&room, 1, 10) == 0) break;  // full
    }

    tty::take_over();
    tty::discard_unsent();
    std::string shown;
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        char piece[65536];
        while (reading || shown.find("END") == std::string::npos) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0) continue;
            const ssize_t got = read(master, piece, sizeof piece);
            if (got > 0) shown.append(piece, std::size_t(got));
        }
    });
    tty::write_all("LEAVE", 5, tty::now_ns() + 60 * second_ns);
    writer.join();
    tty::write_all("END", 3, tty::now_ns() + 60 * second_ns);
    reading = false;
    reader.join();
    const std::size_t leave = shown.rfind("LEAVE");
    std::_Exit(leave != std::string::npos && shown.compare(leave, std::string::npos, "LEAVEEND") == 0 ? 0 : 1);
}

TEST(TtyOutput, AWriterLeftBehindWritesNothingAfterTheWayOut) {
    EXPECT_EXIT(writer_left_behind(), testing::ExitedWithCode(0), "");
}

}  // namespace
