// The capture run: two identical headless runs, the first to learn the run's length and
// landmarks, the second to record the frames the outputs need.
#include "capture.h"

#include <exception>
#include <map>

#include "errors.h"
#include "files/interruption.h"
#include "outputs.h"

namespace capture {

namespace headless = platform::headless;

namespace {

// One file under two names would keep only one of its outputs.
void refuse_same_files(const std::vector<std::unique_ptr<Output>>& outputs) {
    std::map<files::FileIdentity, const files::OutputFile*> seen;
    for (const auto& output : outputs) {
        const files::OutputFile& file = output->file();
        const auto [first, added] = seen.emplace(file.identity(), &file);
        if (!added)
            throw UsageError(shown(first->second->path()) + " and " + shown(file.path()) +
                             " are the same file, given as two outputs");
    }
}

}  // namespace

void run_capture(const CaptureOptions& options, Progress& progress) {
    // Every output is checked first, so that one that cannot be written fails before any work.
    const std::vector<std::unique_ptr<Output>> outputs = make_outputs(options);
    refuse_same_files(outputs);

    progress.update("measuring the run");
    const RunShape shape = measure_run(options.run);
    for (const auto& output : outputs) output->open(shape);

    // Exceptions cannot pass through the program, so the observer keeps the first failure and
    // does nothing more; it is thrown once the run is over.
    std::exception_ptr failure;
    headless::Observer observer;
    observer.on_delay = [&](std::uint32_t delay_ms) {
        if (failure) return;
        try {
            for (const auto& output : outputs) output->on_pause(delay_ms);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    observer.on_retrace = [&](std::uint64_t frame) {
        if (failure) return;
        try {
            progress.update("frame " + std::to_string(frame) + " of " + std::to_string(shape.last_frame));
            for (const auto& output : outputs) output->on_retrace(frame);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    run_headless(options.run, observer);
    if (failure) std::rethrow_exception(failure);
    if (headless::frame() != shape.last_frame)
        throw CaptureError("the second run took " + std::to_string(headless::frame()) + " frames, the first " +
                           std::to_string(shape.last_frame));

    progress.update("finishing");
    for (const auto& output : outputs) output->finish();

    // All written: only now does any output take its name, all of them before a signal can
    // end the process.
    const files::interruption::Held held;
    for (const auto& output : outputs) output->commit();
}

}  // namespace capture
