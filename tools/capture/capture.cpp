// The capture run: two identical headless runs, the first to learn the run's length and
// landmarks, the second to record the frames the outputs need.
#include "capture.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "pictures/console_font.h"
#include "errors.h"
#include "gif_writer.h"
#include "pictures/interruption.h"
#include "palette_log.h"
#include "pictures/png_writer.h"
#include "pictures/text_screen.h"
#include "time_of_day.h"

namespace capture {

namespace headless = platform::headless;

namespace {

struct FrameRange {
    std::uint64_t from = 0, to = 0;
};

FrameRange resolve_gif_range(const GifRequest& gif, const RunShape& shape) {
    switch (gif.preset) {
    case GifPreset::cycle: {
        const FrameRange range{shape.show_frame, shape.show_frame + advert_cycle_frames - 1};
        if (range.to > shape.show_end_frame)
            throw CaptureError("--gif-preset cycle: the show loop must run to frame " + std::to_string(range.to) +
                               ", but with this --esc-frame it ends at frame " + std::to_string(shape.show_end_frame) +
                               "; give --esc-frame " + std::to_string(range.to - 3) + " or later");
        return range;
    }
    case GifPreset::intro:
        return {1, shape.last_frame};
    case GifPreset::none:
        break;
    }
    const FrameRange range{resolve_frame(gif.from, shape, "--from"), resolve_frame(gif.to, shape, "--to")};
    if (range.from > range.to)
        throw CaptureError("--from " + shown(gif.from.text) + " comes after --to " + shown(gif.to.text));
    return range;
}

std::string run_description(const CaptureOptions& options) {
    return std::string("advert-capture palette log: program ") + program_name(options.run.program) + ", time " +
           format_time_of_day(options.run.time) + ", key at frame " + std::to_string(options.run.key_frame);
}

// Samples the GIF's pictures and hands them to the writer as they come: frames are taken in
// groups of step, and each group is shown by its last frame, so the range always ends on its
// own last frame (advert's final black with the pause). A last group shorter than step joins
// the one before.
class GifSampler {
public:
    GifSampler(FrameRange range, std::uint64_t step, GifWriter& writer)
        : range_(range), step_(step), groups_(std::max<std::uint64_t>(1, (range.to - range.from + 1) / step)),
          writer_(writer) {}

    void on_retrace(std::uint64_t frame, std::uint64_t pause_ms) {
        if (frame < range_.from || frame > range_.to) return;
        group_.frames += 1;
        group_.pause_ms += pause_ms;
        const std::uint64_t group = std::min((frame - range_.from) / step_, groups_ - 1);
        const std::uint64_t group_end = group == groups_ - 1 ? range_.to : range_.from + (group + 1) * step_ - 1;
        if (frame != group_end) return;
        writer_.add(pictures::graphics_screen_image(platform::video_memory, platform::dac_registers), group_);
        group_ = {};
    }

private:
    FrameRange range_;
    std::uint64_t step_;
    std::uint64_t groups_;
    Duration group_;  // the frames of the group so far
    GifWriter& writer_;
};

void write_text_file(const std::string& text, pictures::OutputFile& file) {
    std::fwrite(text.data(), 1, text.size(), file.open());
    file.close();
}

// One file under two names would keep only one of its outputs.
void refuse_same_files(const std::vector<pictures::OutputFile*>& files) {
    std::map<pictures::FileIdentity, const pictures::OutputFile*> seen;
    for (const pictures::OutputFile* file : files) {
        const auto [first, added] = seen.emplace(file->identity(), file);
        if (!added)
            throw UsageError(shown(first->second->path()) + " and " + shown(file->path()) +
                             " are the same file, given as two outputs");
    }
}

}  // namespace

void run_capture(const CaptureOptions& options, Progress& progress) {
    // Every output is checked first, so that one that cannot be written fails before any work.
    std::vector<std::unique_ptr<pictures::OutputFile>> stills;
    for (const StillRequest& still : options.stills)
        stills.push_back(std::make_unique<pictures::OutputFile>(still.path));
    std::unique_ptr<pictures::OutputFile> gif_file, log_file, closing_png_file, closing_text_file;
    if (options.gif) gif_file = std::make_unique<pictures::OutputFile>(options.gif->path);
    if (!options.palette_log.empty()) log_file = std::make_unique<pictures::OutputFile>(options.palette_log);
    if (!options.closing_png.empty()) closing_png_file = std::make_unique<pictures::OutputFile>(options.closing_png);
    if (!options.closing_text.empty()) closing_text_file = std::make_unique<pictures::OutputFile>(options.closing_text);
    std::vector<pictures::OutputFile*> files;
    for (auto& still : stills) files.push_back(still.get());
    for (auto* file : {gif_file.get(), log_file.get(), closing_png_file.get(), closing_text_file.get()})
        if (file) files.push_back(file);
    refuse_same_files(files);
    pictures::ConsoleFont font;
    if (closing_png_file) font = pictures::load_console_font(options.font);

    progress.update("measuring the run");
    const RunShape shape = measure_run(options.run);

    std::multimap<std::uint64_t, std::size_t> still_frames;  // frame -> index into stills
    for (std::size_t i = 0; i < options.stills.size(); ++i)
        still_frames.emplace(resolve_frame(options.stills[i].frame, shape, "--still"), i);
    std::unique_ptr<GifWriter> gif_writer;
    std::unique_ptr<GifSampler> gif;
    if (options.gif) {
        const FrameRange range = resolve_gif_range(*options.gif, shape);
        gif_writer = std::make_unique<GifWriter>(*gif_file, options.gif->size);
        gif = std::make_unique<GifSampler>(range, options.gif->step, *gif_writer);
    }
    // The streams written during the run are opened now; a still's file when its frame comes.
    if (gif_file) gif_file->open();
    if (log_file) write_palette_log_header(log_file->open(), run_description(options), shape.show_frame,
                                           shape.show_end_frame);

    // Exceptions cannot pass through the program, so the observer keeps the first failure and
    // does nothing more; it is thrown once the run is over.
    std::exception_ptr failure;
    std::uint64_t pause_ms = 0;
    headless::Observer observer;
    observer.on_delay = [&pause_ms](std::uint32_t delay_ms) { pause_ms += delay_ms; };
    observer.on_retrace = [&](std::uint64_t frame) {
        if (failure) return;
        try {
            progress.update("frame " + std::to_string(frame) + " of " + std::to_string(shape.last_frame));
            if (log_file) write_palette_log_line(log_file->stream(), frame, platform::dac_registers);
            for (auto [at, end] = still_frames.equal_range(frame); at != end; ++at) {
                pictures::OutputFile& file = *stills[at->second];
                file.open();
                const pictures::IndexedImage screen =
                    pictures::graphics_screen_image(platform::video_memory, platform::dac_registers);
                pictures::write_png(pictures::scale_image(screen, options.still_scale), file);
            }
            if (gif) gif->on_retrace(frame, pause_ms);
        } catch (...) {
            failure = std::current_exception();
        }
        pause_ms = 0;
    };
    run_headless(options.run, observer);
    if (failure) std::rethrow_exception(failure);
    if (headless::frame() != shape.last_frame)
        throw CaptureError("the second run took " + std::to_string(headless::frame()) + " frames, the first " +
                           std::to_string(shape.last_frame));

    if (closing_png_file) {
        const pictures::IndexedImage screen = pictures::render_text_screen(headless::text_screen(), font);
        closing_png_file->open();
        pictures::write_png(pictures::scale_image(screen, {options.closing_scale, options.closing_scale}),
                            *closing_png_file);
    }
    if (closing_text_file) write_text_file(pictures::text_screen_lines(headless::text_screen()), *closing_text_file);
    if (log_file) log_file->close();
    if (gif_writer) gif_writer->finish();

    // All written: only now does any output take its name, all of them before a signal can
    // end the process.
    const pictures::interruption::Held held;
    for (pictures::OutputFile* file : files) file->commit();
}

}  // namespace capture
