// Animated WebP through libwebp's WebPAnimEncoder: lossless pictures, each starting at its
// real time rounded to the millisecond, so the durations add up to the run's and never drift.
#include "webp_output.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation.h"
#include "crt_screen.h"
#include "errors.h"
#include "video_output.h"

namespace capture {
namespace {

class WebpOutput : public AnimationOutput {
public:
    explicit WebpOutput(const WebpRequest& request)
        : AnimationOutput(request.path, request.range), request_(request), groups_(request.step) {}

    ~WebpOutput() override {
        if (encoder_) WebPAnimEncoderDelete(encoder_);
        WebPPictureFree(&picture_);
    }

protected:
    void start(const RunShape&) override {
        groups_.start(range_);
        map_ = nearest_pixel_map(request_.size);
        if (request_.look == platform::look::Look::crt) crt_ = CrtScreen::make(request_.size.width, request_.size.height);
        rgb_.resize(std::size_t(request_.size.width) * std::size_t(request_.size.height) * 3);
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_) || !WebPPictureInit(&picture_))
            fail("libwebp: version mismatch");
        options.anim_params.loop_count = 0;  // for ever
        options.allow_mixed = 0;
        config_.lossless = 1;
        config_.quality = 75;  // in lossless mode the effort: libwebp's default
        config_.method = 4;
        config_.exact = 1;
        encoder_ = WebPAnimEncoderNew(request_.size.width, request_.size.height, &options);
        if (!encoder_) fail("libwebp: out of memory");
        picture_.use_argb = 1;
        picture_.width = request_.size.width;
        picture_.height = request_.size.height;
        file_.open();
    }

    // Frames are taken in groups of --webp-step, each shown by its last frame; the same
    // picture again only lengthens the one before; a new one is added at its start.
    void on_frame(std::uint64_t frame, std::uint64_t pause_ms) override {
        // The group lasts its frames and the pauses before them.
        group_ += video_rate_denominator * std::uint64_t(1000) + pause_ms * video_rate_numerator;
        if (!groups_.ends_group(frame)) return;
        if (crt_)
            crt_->screen_as_rgb(rgb_.data());
        else
            screen_as_rgb(map_, rgb_.data());
        if (!added_ || rgb_ != previous_) {
            if (!WebPPictureImportRGB(&picture_, rgb_.data(), request_.size.width * 3)) fail("libwebp: out of memory");
            if (!WebPAnimEncoderAdd(encoder_, &picture_, timestamp_ms(), &config_))
                fail(std::string("libwebp: ") + WebPAnimEncoderGetError(encoder_));
            previous_ = rgb_;
            added_ = true;
        }
        elapsed_ += group_;
        group_ = 0;
    }

    void finish() override {
        if (!WebPAnimEncoderAdd(encoder_, nullptr, timestamp_ms(), nullptr))
            fail(std::string("libwebp: ") + WebPAnimEncoderGetError(encoder_));
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAssemble(encoder_, &data)) fail(std::string("libwebp: ") + WebPAnimEncoderGetError(encoder_));
        const bool written = std::fwrite(data.bytes, 1, data.size, file_.stream()) == data.size;
        WebPDataClear(&data);
        if (!written) file_.fail_writing("short write");
        file_.close();
    }

private:
    // The time so far, over 125875 per millisecond, rounded to whole milliseconds.
    int timestamp_ms() const {
        return int((2 * elapsed_ + video_rate_numerator) / (2 * std::uint64_t(video_rate_numerator)));
    }

    [[noreturn]] void fail(const std::string& reason) const {
        throw CaptureError("cannot write " + shown(file_.path()) + ": " + reason);
    }

    WebpRequest request_;
    WebPAnimEncoder* encoder_ = nullptr;
    WebPConfig config_{};
    WebPPicture picture_{};
    PixelMap map_;
    std::vector<std::uint8_t> rgb_, previous_;
    std::unique_ptr<CrtScreen> crt_;  // the crt look, where asked for and the size has room
    bool added_ = false;
    std::uint64_t elapsed_ = 0;  // over 125875 per millisecond: a frame is 1796 * 1000
    std::uint64_t group_ = 0;    // the same, of the group so far
    StepGroups groups_;
};

}  // namespace

std::unique_ptr<Output> make_webp_output(const WebpRequest& request) { return std::make_unique<WebpOutput>(request); }

}  // namespace capture
