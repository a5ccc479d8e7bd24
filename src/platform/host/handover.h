// The frame hand-over of the threaded host processes (the Unix one and the Windows one): the
// program's thread hands over a copy of the frame at each retrace wait, key wait and mode
// switch, and the video's thread takes the newest. One lock guards the copy; presenter.h's
// rules decide, from the offers alone, when a video shows which one.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/frame_format.h"
#include "platform/pc/video_arrays.h"
#include "platform/platform.h"
#include "platform/host/presenter.h"

namespace platform::host {

// One frame as the program handed it over: the visible canvas and the 256 registers.
struct Frame {
    std::uint8_t canvas[frame_bytes];
    DacEntry registers[256];
};

class Handover {
public:
    // The retrace wait_retrace_end sleeps through, or -1: the frame a video may wait for.
    std::atomic<std::int64_t> promised{-1};

    // Called on the program's thread: hands over video memory and the registers as they stand
    // now, as emulated frame `frame`. A copy is made only when the picture changed; the offer's
    // content number says so.
    void hand_over(std::int64_t frame, bool graphics) {
        std::lock_guard guard(lock_);
        const bool same = graphics == offer_.graphics && (!graphics || same_content());
        if (!same) {
            if (graphics) {
                std::memcpy(frame_.canvas, video_memory, sizeof frame_.canvas);
                std::memcpy(frame_.registers, dac_registers, sizeof frame_.registers);
            }
            ++offer_.content;
        }
        offer_.frame = frame;
        offer_.graphics = graphics;
    }

    // Called by the video: what the program's thread handed over last.
    presenter::Offer newest_offer() {
        std::lock_guard guard(lock_);
        return offer_;
    }

    // Called by the video: copies the newest frame into frame and returns its content number.
    std::uint64_t copy_newest_frame(Frame& frame) {
        std::lock_guard guard(lock_);
        std::memcpy(&frame, &frame_, sizeof frame);
        return offer_.content;
    }

    // Called by the video to show emulated frame `frame`: presenter::decide on newest and
    // screen, with the promised frame; while it says wait, polls the newest offer every poll_ns
    // until the promised frame is in or now_ns() reaches give_up_ns. Never returns wait.
    template <class Now, class SleepUntil>
    presenter::Action decide_presentation(std::int64_t frame, presenter::Offer newest,
                                          const presenter::Screen& screen, std::int64_t give_up_ns,
                                          Now now_ns, SleepUntil sleep_until_ns, std::int64_t poll_ns) {
        presenter::Action action;
        while ((action = presenter::decide(frame, newest, promised.load(), now_ns() < give_up_ns, screen)) ==
               presenter::Action::wait) {
            sleep_until_ns(now_ns() + poll_ns);
            newest = newest_offer();
        }
        return action;
    }

private:
    // Whether the copy shows what memory holds. The registers first: when a palette pass
    // changed them, that is found in a few bytes.
    bool same_content() const {
        return std::memcmp(frame_.registers, dac_registers, sizeof frame_.registers) == 0 &&
               std::memcmp(frame_.canvas, video_memory, sizeof frame_.canvas) == 0;
    }

    std::mutex lock_;
    Frame frame_;
    presenter::Offer offer_;
};

}  // namespace platform::host
