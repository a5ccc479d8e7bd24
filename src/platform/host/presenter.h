// The host videos' presenter: when a frame is shown, which one, and whether to draw it.
//
// Only the program's thread touches the emulated memory. At each wait_retrace_end, each key
// wait and each mode switch it hands the presenter a copy of the frame, an offer; the main
// thread shows only the newest offer. These rules decide from numbers alone: no SDL and no
// clock reading, so the host videos (window/, terminal/, foreign_window/, win32/) and the
// tests share them; handover.h holds the hand-over itself.
#pragma once

#include <cstdint>

#include "platform/pc/retrace_clock.h"

namespace platform::presenter {

// What the program's thread handed over last.
struct Offer {
    std::int64_t frame = -1;    // the emulated frame whose scan it stands for
    std::uint64_t content = 0;  // changes whenever the picture differs from the offer before
    bool graphics = false;      // mode 0x13; in text mode the window is hidden
};

// What the window shows.
struct Screen {
    bool visible = false;       // shown and not minimised
    bool current = false;       // holds a picture: false after a resize, an exposure, a mode switch
    std::uint64_t content = 0;  // the offer content it shows, when current
};

enum class Action : std::uint8_t {
    hide,  // nothing to draw: text mode, or the window hidden or minimised
    wait,  // the program's copy of this very frame is due any moment: look again shortly
    keep,  // the picture on screen is the newest offer already
    draw,  // draw the newest offer
};

// Called by the presenter at each tick, for emulated frame `frame`. promised: the frame whose
// retrace the program's thread is sleeping through in wait_retrace_end (it hands that frame
// over the moment the retrace ends; -1 for none). patience_left: whether the presenter may
// still wait for it (it gives up after wait_patience_ns).
constexpr Action decide(std::int64_t frame, const Offer& newest, std::int64_t promised,
                        bool patience_left, const Screen& screen) {
    if (!newest.graphics || !screen.visible) return Action::hide;
    if (promised >= frame && newest.frame < frame && patience_left) return Action::wait;
    if (screen.current && screen.content == newest.content) return Action::keep;
    return Action::draw;
}

// How long the presenter waits for a promised frame before it shows the newest it has.
constexpr std::int64_t wait_patience_ns = 2'000'000;

// Frame k is presented this long after its retrace ends, when the program's thread has had
// time to hand it over.
constexpr std::int64_t scan_after_retrace_ns = 200'000;

// Called by the presenter (at each emulated retrace). When frame k is presented.
constexpr std::int64_t present_at_ns(std::int64_t k) {
    return pc::retrace_end_ns(k) + scan_after_retrace_ns;
}

// Called by the presenter after presenting frame k, at time now. The next frame to present;
// the frames between, whose time passed meanwhile, are skipped, never queued.
constexpr std::int64_t next_frame_to_present(std::int64_t k, std::int64_t now) {
    const std::int64_t next = pc::next_retrace_end_after(now - scan_after_retrace_ns);
    return next > k ? next : k + 1;
}

// Called by the presenter when it follows a display refresh clock. The newest frame whose
// retrace has ended by t.
constexpr std::int64_t newest_ended_frame(std::int64_t t) { return pc::next_retrace_end_after(t) - 1; }

// Called by the presenter when it follows a display refresh clock of period_ns. The number of
// the first refresh tick after t.
constexpr std::int64_t next_refresh_tick(std::int64_t t, double period_ns) {
    return std::int64_t(double(t) / period_ns) + 1;
}

}  // namespace platform::presenter
