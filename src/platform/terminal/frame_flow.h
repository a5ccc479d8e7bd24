// How many frames may be on their way to the terminal: a slow link skips frames, never queues.
//
// Each frame sent ends with a request for the terminal's attributes (DA1) that the terminal
// answers once it has read everything before it. No more than frames_in_flight frames go out unanswered, so what
// the terminal shows is never more than that behind the program's clock, however much a
// network or a pipe can buffer; frames whose time passes meanwhile are never sent. A byte
// stream loses no answer, so a terminal known to answer (it answered the probe, or a
// frame) is waited for however slow the link; only after answered_patience_ns without
// an answer are its answers taken as lost, in case it was reset. One never heard from (drawn
// in without being asked) gets a frame every silent_patience_ns, each counted, so that its
// answers, should they come late, still match their frames.
#pragma once

#include <cstdint>

namespace platform::terminal {

constexpr int frames_in_flight = 2;
constexpr std::int64_t silent_patience_ns = 1'000'000'000;
constexpr std::int64_t answered_patience_ns = 10'000'000'000;

class FrameFlow {
public:
    // Called when the terminal is known to answer queries before any frame is sent.
    void expect_answers() { answers_ = true; }
    // Whether a frame may be sent at now_ns.
    bool may_send(std::int64_t now_ns) const {
        const std::int64_t patience = answers_ ? answered_patience_ns : silent_patience_ns;
        return in_flight_ < frames_in_flight || now_ns - last_progress_ns_ >= patience;
    }
    // Called as a frame goes out.
    void sent(std::int64_t now_ns) {
        if (answers_ && in_flight_ >= frames_in_flight) in_flight_ = 0;  // answers lost
        if (in_flight_ < max_counted) ++in_flight_;
        last_progress_ns_ = now_ns;
    }
    // Called for each acknowledgement of a frame.
    void acknowledged(std::int64_t now_ns) {
        if (in_flight_ > 0) --in_flight_;
        answers_ = true;
        last_progress_ns_ = now_ns;
    }
    int in_flight() const { return in_flight_; }

private:
    static constexpr int max_counted = 1 << 20;
    int in_flight_ = 0;
    bool answers_ = false;
    std::int64_t last_progress_ns_ = 0;
};

}  // namespace platform::terminal
