// What goes to the terminal on standard output, from the console and the terminal video alike,
// written so that no thread ever waits for good on a terminal that takes nothing.
//
// A terminal stops taking output when its link stalls (a frozen SSH connection, a terminal
// window that stopped reading): a write() to it then blocks with no time limit, and the thread
// in it can neither end the program nor give the terminal back. So the output goes through a
// descriptor of its own, opened again on standard output's terminal with O_NONBLOCK (its own
// open file, so the shell's descriptor keeps its flags), and every write waits for room with a
// deadline and a flag that stops it. What the terminal has not taken yet can be thrown away,
// so that the sequence which gives the terminal back is the next thing it reads when the link
// recovers, not something lost behind a backlog of frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::terminal::tty {

// A deadline that never comes: wait as long as the terminal takes, until stopped.
constexpr std::int64_t no_deadline = INT64_MAX;

enum class Written : std::uint8_t {
    all,        // every byte went out
    stopped,    // the stop flag was raised first
    timed_out,  // the deadline passed first
    gone,       // the terminal went away (it hung up)
};

// Called before the first write, from any thread (once is enough; later calls do nothing).
// Where standard output is a terminal, opens its own non-blocking descriptor on it; otherwise
// (a pipe, a file) writes go to standard output as they are.
void open_output();

// Writes all of bytes, waiting for room until deadline_ns on the monotonic clock, and no
// longer than it takes *stop to be set (nullptr: nothing stops it).
// Where sent is given, it is told how many bytes went out (all of them, or those before the
// stop, the deadline or the hang-up).
Written write_all(const char* bytes, std::size_t size, std::int64_t deadline_ns,
                  const std::atomic<bool>* stop = nullptr, std::size_t* sent = nullptr);

// Throws away what was written and the terminal has not read yet (tcflush of the output):
// called when the terminal takes nothing, before the sequence that must reach it.
void discard_unsent();

// Makes the calling thread the only one whose writes reach the terminal: a write_all already
// under way on another thread (one that held on past its stop flag, starved of the processor)
// finishes into /dev/null, and every later write goes to the terminal as before. Called on the
// way out when the thread writing a frame did not let go in time, so that nothing of the frame
// lands after the sequence that gives the terminal back.
void take_over();

// The monotonic clock in nanoseconds.
std::int64_t now_ns();

}  // namespace platform::terminal::tty
