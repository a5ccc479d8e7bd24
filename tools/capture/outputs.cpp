// Stills, the GIF, the palette log and the closing screen as outputs of one run.
#include "outputs.h"

#include <algorithm>

#include "animation.h"
#include "colour_quantiser.h"
#include "crt_screen.h"
#include "platform/frame_format.h"
#include "pictures/console_font.h"
#include "errors.h"
#include "gif_writer.h"
#include "palette_log.h"
#include "pictures/png_writer.h"
#include "pictures/text_screen.h"
#include "time_of_day.h"
#include "video_output.h"
#include "webp_output.h"

namespace capture {

namespace headless = platform::headless;

// Turns what the options ask for into output objects that follow a single run. make_outputs builds
// the objects before the run's shape is known to them, so frame requests are turned into numbers
// later, against a RunShape: resolve_range does this for ranges, with both ends included, and a
// still does it in its open(). Pictures are read from the shared video memory and DAC registers
// during the frame callbacks, so each shows the screen as it stands at that call. The closing
// outputs ignore the frames and read the text screen in finish().
FrameRange resolve_range(const RangeRequest& range, const RunShape& shape) {
    // Tested before the preset is looked at, because the intro and whole-run ranges start at frame
    // 1 and would be empty with last_frame at 0.
    if (shape.last_frame == 0)
        throw UsageError(range.output_option + ": this run ends before its first retrace, so it has no frames to write");
    switch (range.preset) {
    case Preset::cycle: {
        // Both ends are included, hence the minus one: a show starting at frame 100 with a
        // 50-frame cycle would give 100 to 149.
        const FrameRange cycle{shape.show_frame, shape.show_frame + advert_cycle_frames - 1};
        // A cycle cut short is refused, not shortened. The suggested key frame counts on the show
        // loop running three frames past it, so a cycle ending at 149 yields the advice 146.
        if (cycle.to > shape.show_end_frame)
            throw UsageError(range.preset_option + " cycle: the show loop must run to frame " + std::to_string(cycle.to) +
                             ", but with this --esc-frame it ends at frame " + std::to_string(shape.show_end_frame) +
                             "; give --esc-frame " + std::to_string(cycle.to - 3) + " or later");
        return cycle;
    }
    case Preset::intro:
        return {1, shape.last_frame};
    case Preset::none:
        break;
    }
    // Each missing end is filled in by itself: with only the second given as frame 50, the range
    // is 1 to 50. Equal ends are valid and give one frame.
    const FrameRange resolved{range.from ? resolve_frame(*range.from, shape, range.from_option) : 1,
                              range.to ? resolve_frame(*range.to, shape, range.to_option) : shape.last_frame};
    // With a frame or more in the run, only two given ends can be out of order.
    if (resolved.from > resolved.to) {
        // Both optionals are read without a test, which holds only while resolve_frame returns
        // frames from 1 to last_frame.
        throw UsageError(range.from_option + " " + shown(range.from->text) + " comes after " + range.to_option + " " +
                         shown(range.to->text));
    }
    return resolved;
}

namespace {

// Writes one picture at one frame. The frame is resolved in open(), so a bad request fails there,
// before any retrace is compared with it.
class StillOutput : public Output {
public:
    StillOutput(const StillRequest& request, pictures::Scale scale, platform::look::Look look)
        : Output(request.path), request_(request), scale_(scale), look_(look) {}

    void open(const RunShape& shape) override { frame_ = resolve_frame(request_.frame, shape, "--still"); }

    // The file is made when its frame comes.
    void on_retrace(std::uint64_t frame) override {
        if (frame != frame_) return;
        file_.open();
        // In the crt look where the still's size has room for its lines: an RGB picture.
        const int width = platform::frame_width * scale_.horizontal, height = platform::frame_height * scale_.vertical;
        if (look_ == platform::look::Look::crt) {
            // A null result means the size has no room for the crt lines; control then falls
            // through to the plain indexed picture below.
            if (auto crt = CrtScreen::make(width, height)) {
                // Three bytes a pixel, so 640 by 480 takes 921,600. Widening each factor first
                // keeps the product out of int arithmetic.
                std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
                crt->screen_as_rgb(rgb.data());
                pictures::write_png_rgb(width, height, rgb.data(), file_);
                return;
            }
        }
        pictures::write_png(pictures::scale_image(pictures::graphics_screen_image(platform::video_memory, platform::dac_registers), scale_), file_);
    }

private:
    StillRequest request_;
    pictures::Scale scale_;
    platform::look::Look look_;
    std::uint64_t frame_ = 0;
};

// Samples the GIF's pictures in groups of --gif-step and hands them to the writer as they come.
class GifOutput : public AnimationOutput {
public:
    // writer_ is built from request.size and not size_, since members are initialised in
    // declaration order and size_ comes later. It also holds on to the base's file_, which is
    // opened only in start().
    explicit GifOutput(const GifRequest& request)
        : AnimationOutput(request.path, request.range), writer_(file_, request.size), groups_(request.step),
          size_(request.size), look_(request.look) {}

    // No picture is added here, so the range's last group reaches the file only if ends_group() is
    // true for its last frame.
    void finish() override { writer_.finish(); }

protected:
    void start(const RunShape&) override {
        groups_.start(range_);
        if (look_ == platform::look::Look::crt) {
            crt_ = CrtScreen::make(size_.width, size_.height);
            // Sized once and reused for each picture of the run.
            if (crt_) rgb_.resize(std::size_t(size_.width) * std::size_t(size_.height) * 3);
        }
        file_.open();
    }

    // In the crt look (where the size has room for its lines) each picture is drawn at the
    // GIF's size and given 256 colours of its own.
    void on_frame(std::uint64_t frame, std::uint64_t pause_ms) override {
        // Counted before the test, so the frame that ends a group belongs to it. A group of two
        // frames with pauses of 0 and 30 ms becomes one picture, the screen at the second frame,
        // lasting 2 frames plus 30 ms.
        group_.frames += 1;
        group_.pause_ms += pause_ms;
        if (!groups_.ends_group(frame)) return;
        if (crt_) {
            crt_->screen_as_rgb(rgb_.data());
            writer_.add(quantise(rgb_.data(), size_.width, size_.height), group_);
        } else {
            writer_.add(pictures::graphics_screen_image(platform::video_memory, platform::dac_registers), group_);
        }
        // Without this reset the durations would pile up: 2, 4, 6 frames instead of 2 each time.
        group_ = {};
    }

private:
    GifWriter writer_;
    StepGroups groups_;
    Duration group_;  // the frames of the group so far
    GifSize size_;
    platform::look::Look look_;
    // Null in the sharp look and where the size has no room; on_frame chooses its path by this
    // alone, and rgb_ is filled only when it is set.
    std::unique_ptr<CrtScreen> crt_;
    std::vector<std::uint8_t> rgb_;
};

// Logs the DAC registers at each retrace it is given, with no range of its own. The header goes
// out in open(), so it precedes the first line.
class PaletteLogOutput : public Output {
public:
    explicit PaletteLogOutput(const CaptureOptions& options)
        : Output(options.palette_log),
          description_(std::string("advert-capture palette log: program ") + program_name(options.run.program) +
                       ", time " + format_time_of_day(options.run.time) + ", key at frame " +
                       std::to_string(options.run.key_frame)) {}

    void open(const RunShape& shape) override {
        write_palette_log_header(file_.open(), description_, shape.show_frame, shape.show_end_frame);
    }
    void on_retrace(std::uint64_t frame) override { write_palette_log_line(file_.stream(), frame, platform::dac_registers); }
    void finish() override { file_.close(); }

private:
    std::string description_;
};

class ClosingPngOutput : public Output {
public:
    // The font is read at once, so that a missing font fails before the run.
    explicit ClosingPngOutput(const CaptureOptions& options)
        : Output(options.closing_png), font_(pictures::load_console_font(options.font, !options.font_given)),
          scale_(options.closing_scale) {}

    // The picture is rendered before the file is opened, and one factor scales both directions,
    // keeping the font's proportions.
    void finish() override {
        const pictures::IndexedImage screen = pictures::render_text_screen(headless::text_screen(), font_);
        file_.open();
        pictures::write_png(pictures::scale_image(screen, {scale_, scale_}), file_);
    }

private:
    pictures::ConsoleFont font_;
    int scale_;
};

class ClosingTextOutput : public Output {
public:
    explicit ClosingTextOutput(const CaptureOptions& options) : Output(options.closing_text) {}

    void finish() override {
        const std::string text = pictures::text_screen_lines(headless::text_screen());
        // The file is opened while the arguments are evaluated, so even an empty text produces a
        // file.
        std::fwrite(text.data(), 1, text.size(), file_.open());
        file_.close();
    }
};

}  // namespace

// An unset optional or an empty path means the output was not asked for. Stills keep their
// command-line order and come first. If a constructor throws, as when the closing font cannot be
// loaded, the vector destroys the outputs already made.
std::vector<std::unique_ptr<Output>> make_outputs(const CaptureOptions& options) {
    std::vector<std::unique_ptr<Output>> outputs;
    for (const StillRequest& still : options.stills) outputs.push_back(std::make_unique<StillOutput>(still, options.still_scale, options.look));
    if (options.gif) outputs.push_back(std::make_unique<GifOutput>(*options.gif));
    if (options.video) outputs.push_back(make_video_output(*options.video));
    if (options.webp) outputs.push_back(make_webp_output(*options.webp));
    if (!options.palette_log.empty()) outputs.push_back(std::make_unique<PaletteLogOutput>(options));
    if (!options.closing_png.empty()) outputs.push_back(std::make_unique<ClosingPngOutput>(options));
    if (!options.closing_text.empty()) outputs.push_back(std::make_unique<ClosingTextOutput>(options));
    return outputs;
}

}  // namespace capture
