// The pacing report's side of the window backend (pacing.h): its records and experiments,
// reached through pacing_hooks.h. Linked into the pacing report alone.
#include "platform/window/pacing.h"

#include <cstring>

#include "platform/host/presenter.h"
#include "platform/unix/process.h"
#include "platform/window/pacing_hooks.h"

namespace platform::window::pacing {
namespace {

// The hooks are plain function pointers with no context argument, so the log and refresh rate they
// need are kept here at file scope.
struct PacingState {
    Log* log = nullptr;
    double refresh_hz = 60.0;
};

PacingState state;

void record_wait(std::int64_t frame, std::int64_t lateness_ns) {
    Log* log = state.log;
    if (!log || !log->recording.load(std::memory_order_relaxed)) return;
    int n = log->wait_count.load(std::memory_order_relaxed);
    // A full log drops further records, so the index stays within the array and the earliest
    // records are kept.
    if (n >= record_capacity) return;
    log->waits[n] = WaitRecord{frame, lateness_ns};
    // The release store comes after the record is written, so a reader that acquires the count
    // sees whole records. Load and store are separate steps, which needs a single writing thread.
    log->wait_count.store(n + 1, std::memory_order_release);
}

void record_frame(std::int64_t frame, std::int64_t due_ns, Outcome outcome, const process::Frame* content) {
    Log* log = state.log;
    if (!log || !log->recording.load(std::memory_order_relaxed)) return;
    int n = log->frame_count.load(std::memory_order_relaxed);
    if (n >= record_capacity) return;
    // Stays 0 without content, the same value as black; the outcome tells them apart.
    std::uint32_t packed = 0;
    if (content) {
        const DacEntry& last = content->registers[255];
        // Red 0x12, green 0x34 and blue 0x56 pack to 0x00123456.
        packed = std::uint32_t(last.red) << 16 | std::uint32_t(last.green) << 8 | last.blue;
    }
    log->frames[n] = FrameRecord{frame, due_ns, process::emulated_ns(), packed, outcome};
    log->frame_count.store(n + 1, std::memory_order_release);
}

// The display refresh clock of at_display_refresh: its first tick after now.
std::int64_t wait_for_refresh() {
    // Kept fractional so ticks don't drift: at 60 Hz, a period cut to 16,666,666 ns would put tick
    // 60 40 ns early.
    const double refresh_ns = 1e9 / state.refresh_hz;
    const std::int64_t tick = presenter::next_refresh_tick(process::emulated_ns(), refresh_ns);
    const std::int64_t due_ns = std::int64_t(double(tick) * refresh_ns);
    // The sleep takes an absolute time, hence the added origin; the returned time stays relative
    // to it.
    process::sleep_until_ns(process::origin_ns() + due_ns);
    return due_ns;
}

// The floor: the picture filled with one level that follows the palette, as a frame would.
void fill_floor(const process::Frame& frame, std::uint32_t* pixels, int pitch, int width, int height) {
    // One byte repeated by memset gives all four bytes of a pixel the same level.
    const int level = frame.registers[255].green;
    for (int y = 0; y < height; ++y)
        std::memset(pixels + std::int64_t(y) * pitch, level, std::size_t(width) * 4);
}

}  // namespace

void set_presentation(Presentation presentation, double refresh_hz) {
    pacing_hooks::hooks.wait_for_refresh =
        presentation == Presentation::at_display_refresh ? wait_for_refresh : nullptr;
    // A rate of 1 or below keeps the previous one, so the period's division never meets zero.
    if (refresh_hz > 1.0) state.refresh_hz = refresh_hz;
}

void attach_log(Log* log) {
    state.log = log;
    pacing_hooks::hooks.on_frame = record_frame;
    process::observe_waits(record_wait);
}

void start_fullscreen() { pacing_hooks::hooks.start_fullscreen = true; }

void draw_floor_only() { pacing_hooks::hooks.fill_picture = fill_floor; }

void start_recording() {
    if (!state.log) return;
    // Counts are cleared with the flag off; old records stay in the arrays, beyond the zeroed
    // counts.
    state.log->recording = false;
    state.log->wait_count = 0;
    state.log->frame_count = 0;
    state.log->recording = true;
}

void stop_recording() {
    if (state.log) state.log->recording = false;
}

std::int64_t monotonic_ns() { return process::now_ns(); }
std::int64_t clock_origin_ns() { return process::origin_ns(); }
const char* drawing_path() { return pacing_hooks::drawing_path; }

}  // namespace platform::window::pacing
