// How many frames may be on their way to the terminal: a slow link skips frames, never queues.
//
// Each frame sent ends with a status query (CSI 5 n) that the terminal answers once it has
// read everything before it. No more than frames_in_flight frames go out unanswered, so what
// the terminal shows is never more than that behind the program's clock, however much a
// network or a pipe can buffer; frames whose time passes meanwhile are never sent. A terminal
// that stops answering is given acknowledgement_patience_ns before the answers are taken as
// lost and sending starts again.
#pragma once

#include <cstdint>

namespace platform::terminal {

constexpr int frames_in_flight = 2;
constexpr std::int64_t acknowledgement_patience_ns = 500'000'000;

class FrameFlow {
public:
    // Whether a frame may be sent at now_ns.
    bool may_send(std::int64_t now_ns) const {
        return in_flight_ < frames_in_flight || now_ns - last_progress_ns_ >= acknowledgement_patience_ns;
    }
    // Called as a frame goes out.
    void sent(std::int64_t now_ns) {
        if (in_flight_ >= frames_in_flight) in_flight_ = 0;  // patience ran out: answers lost
        ++in_flight_;
        last_progress_ns_ = now_ns;
    }
    // Called for each answer to the status query.
    void acknowledged(std::int64_t now_ns) {
        if (in_flight_ > 0) --in_flight_;
        last_progress_ns_ = now_ns;
    }
    int in_flight() const { return in_flight_; }

private:
    int in_flight_ = 0;
    std::int64_t last_progress_ns_ = 0;
};

// Written after each frame: a cursor move home, which also makes xterm repaint the cells whose
// palette entries changed (it repaints only when output follows a palette change), then the
// status query.
constexpr const char* frame_end_sequence = "\033[H\033[5n";

}  // namespace platform::terminal
