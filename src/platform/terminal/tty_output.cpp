// Non-blocking writes with a deadline to standard output's terminal.
#include "platform/terminal/tty_output.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace platform::terminal::tty {
namespace {

struct Output {
    std::once_flag opened;
    std::atomic<int> fd{STDOUT_FILENO};
    bool own = false;  // fd is the non-blocking descriptor of our own
};

Output output;

// A pipe or a file is written in pieces no larger than a pipe takes at once when poll says
// there is room, so that even a blocking descriptor does not block for long.
constexpr std::size_t blocking_piece = 4096;

}  // namespace

std::int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void open_output() {
    std::call_once(output.opened, [] {
        if (isatty(STDOUT_FILENO) != 1) return;
        char name[256];
        if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return;
        const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        output.fd = fd;
        output.own = true;
    });
}

Written write_all(const char* bytes, std::size_t size, std::int64_t deadline_ns, const std::atomic<bool>* stop,
                  std::size_t* sent) {
    open_output();
    // Read once: a writer still in here when the output is taken over goes on writing into
    // nothing, never after the new owner's bytes.
    const int fd = output.fd.load();
    const char* const first = bytes;
    auto ended = [&](Written written) {
        if (sent) *sent = std::size_t(bytes - first);
        return written;
    };
    bool wait_first = !output.own;
    while (size > 0) {
        if (stop && stop->load()) return ended(Written::stopped);
        if (wait_first) {
            const std::int64_t left = deadline_ns - now_ns();
            if (left <= 0) return ended(Written::timed_out);
            // Short waits, so that the stop flag is seen soon.
            const int wait_ms = left < 20'000'000 ? int(left / 1'000'000) + 1 : 20;
            pollfd wait{fd, POLLOUT, 0};
            const int ready = poll(&wait, 1, wait_ms);
            if (ready < 0 && errno != EINTR) return ended(Written::gone);
            if (ready <= 0) continue;
            if (wait.revents & (POLLERR | POLLHUP | POLLNVAL)) return ended(Written::gone);
        }
        const std::size_t piece = output.own || size < blocking_piece ? size : blocking_piece;
        const ssize_t written = ::write(fd, bytes, piece);
        if (written > 0) {
            bytes += written;
            size -= std::size_t(written);
            wait_first = !output.own;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait_first = true;
        } else if (!(written < 0 && errno == EINTR)) {
            return ended(Written::gone);
        }
    }
    return ended(Written::all);
}

void discard_unsent() {
    open_output();
    tcflush(output.fd.load(), TCOFLUSH);
}

void take_over() {
    open_output();
    if (!output.own) return;
    const int old_fd = output.fd.load();
    const int mine = fcntl(old_fd, F_DUPFD_CLOEXEC, 0);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (mine >= 0 && nothing >= 0) {
        output.fd = mine;
        // The old number now names /dev/null, which takes everything at once.
        dup2(nothing, old_fd);
    } else if (mine >= 0) {
        ::close(mine);
    }
    if (nothing >= 0) ::close(nothing);
}

}  // namespace platform::terminal::tty
