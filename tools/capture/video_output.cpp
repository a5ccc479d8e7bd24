// Videos through libavformat, libavcodec and libswscale. Each retrace of the range is one
// picture whose timestamp is its frame count at 1796/125875 s, so the rate is exact in mp4
// (whose time base is that) and Matroska's milliseconds stay within half of one of the truth.
#include "video_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <string>
#include <vector>

#include "animation.h"
#include "crt_screen.h"
#include "errors.h"

namespace capture {
namespace {

std::string av_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(code, text, sizeof text);
    return text;
}

const char* encoder_name(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::exact: return "libvpx-vp9";
    case VideoCodec::share: return "libx264";
    case VideoCodec::archive: return "ffv1";
    }
    return "";
}

const char* codec_option(VideoCodec codec) {
    return codec == VideoCodec::exact ? "exact" : codec == VideoCodec::share ? "share" : "archive";
}

const char* format_name(const std::string& container) {
    return container == "mkv" ? "matroska" : container == "webm" ? "webm" : "mp4";
}

// A stream written straight into (standard output, a FIFO, a device) is not seekable.
int write_to_stream(void* opaque, std::uint8_t* data, int size) {
    auto* stream = static_cast<std::FILE*>(opaque);
    if (std::fwrite(data, 1, std::size_t(size), stream) != std::size_t(size) || std::fflush(stream) != 0)
        return AVERROR(errno ? errno : EIO);
    return size;
}

class VideoOutput : public AnimationOutput {
public:
    explicit VideoOutput(const VideoRequest& request)
        : AnimationOutput(request.path, request.range), request_(request),
          codec_(avcodec_find_encoder_by_name(encoder_name(request.codec))) {
        av_log_set_level(AV_LOG_QUIET);  // failures come back as codes, and are reported once
        if (!codec_)
            throw UsageError(std::string("--video-codec ") + codec_option(request.codec) + ": this libavcodec has no " +
                             encoder_name(request.codec) + " encoder");
        if (request.container == "mp4" && file_.straight())
            throw UsageError("--video " + shown(request.path) +
                             ": an mp4 needs a regular file (its index is written last); use a .mkv or .webm");
    }

    ~VideoOutput() override {
        if (format_ && format_->pb) {
            if (custom_io_) {
                av_freep(&format_->pb->buffer);
                avio_context_free(&format_->pb);
            } else {
                avio_closep(&format_->pb);
            }
        }
        avformat_free_context(format_);
        avcodec_free_context(&encoder_);
        av_frame_free(&picture_);
        av_packet_free(&packet_);
        sws_freeContext(scaler_);
    }

protected:
    void start(const RunShape&) override {
        map_ = nearest_pixel_map(request_.size);
        if (request_.look == platform::look::Look::crt) crt_ = CrtScreen::make(request_.size.width, request_.size.height);
        rgb_.resize(std::size_t(request_.size.width) * std::size_t(request_.size.height) * 3);
        check(avformat_alloc_output_context2(&format_, nullptr, format_name(request_.container), nullptr),
              "libavformat");
        stream_ = avformat_new_stream(format_, nullptr);
        encoder_ = avcodec_alloc_context3(codec_);
        picture_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!stream_ || !encoder_ || !picture_ || !packet_) check(AVERROR(ENOMEM), "libavcodec");

        encoder_->width = request_.size.width;
        encoder_->height = request_.size.height;
        encoder_->time_base = {video_rate_denominator, video_rate_numerator};
        encoder_->framerate = {video_rate_numerator, video_rate_denominator};
        encoder_->thread_count = 0;  // as many as there are cores
        encoder_->gop_size = 140;    // a key picture every two seconds, to seek to
        switch (request_.codec) {
        case VideoCodec::exact:
            // VP9 profile 1 in GBR: the RGB planes kept apart and coded losslessly.
            encoder_->pix_fmt = AV_PIX_FMT_GBRP;
            encoder_->colorspace = AVCOL_SPC_RGB;
            encoder_->color_range = AVCOL_RANGE_JPEG;
            av_opt_set(encoder_->priv_data, "lossless", "1", 0);
            av_opt_set(encoder_->priv_data, "row-mt", "1", 0);
            av_opt_set(encoder_->priv_data, "deadline", "good", 0);
            av_opt_set(encoder_->priv_data, "cpu-used", "4", 0);
            break;
        case VideoCodec::share:
            encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
            encoder_->color_primaries = AVCOL_PRI_BT709;
            encoder_->color_trc = AVCOL_TRC_BT709;
            encoder_->colorspace = AVCOL_SPC_BT709;
            encoder_->color_range = AVCOL_RANGE_MPEG;
            av_opt_set(encoder_->priv_data, "crf", "18", 0);
            av_opt_set(encoder_->priv_data, "preset", "slow", 0);
            scaler_ = sws_getContext(request_.size.width, request_.size.height, AV_PIX_FMT_RGB24, request_.size.width,
                                     request_.size.height, AV_PIX_FMT_YUV420P,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
            if (!scaler_) check(AVERROR(ENOMEM), "libswscale");
            sws_setColorspaceDetails(scaler_, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709),
                                     0, 0, 1 << 16, 1 << 16);
            break;
        case VideoCodec::archive:
            encoder_->pix_fmt = AV_PIX_FMT_BGR0;
            encoder_->level = 3;
            av_opt_set(encoder_->priv_data, "slicecrc", "1", 0);
            break;
        }
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(encoder_, codec_, nullptr), "libavcodec");
        check(avcodec_parameters_from_context(stream_->codecpar, encoder_), "libavcodec");
        stream_->time_base = encoder_->time_base;
        stream_->avg_frame_rate = encoder_->framerate;
        stream_->r_frame_rate = encoder_->framerate;

        picture_->format = encoder_->pix_fmt;
        picture_->width = encoder_->width;
        picture_->height = encoder_->height;
        check(av_frame_get_buffer(picture_, 0), "libavutil");

        // A regular file is written by name, so that mp4's +faststart can reopen it to move
        // its index to the front; anything else through our stream, not seekable.
        std::FILE* stream = file_.open();
        AVDictionary* options = nullptr;
        if (file_.straight()) {
            auto* buffer = static_cast<unsigned char*>(av_malloc(1 << 16));
            format_->pb = buffer ? avio_alloc_context(buffer, 1 << 16, 1, stream, nullptr, write_to_stream, nullptr) : nullptr;
            if (!format_->pb) {
                av_free(buffer);
                check(AVERROR(ENOMEM), "libavformat");
            }
            custom_io_ = true;
            format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        } else {
            av_freep(&format_->url);
            format_->url = av_strdup(file_.temporary().c_str());
            check_write(avio_open(&format_->pb, file_.temporary().c_str(), AVIO_FLAG_WRITE));
            if (request_.container == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
        }
        const int written = avformat_write_header(format_, &options);
        av_dict_free(&options);
        check_write(written);
    }

    void on_frame(std::uint64_t, std::uint64_t pause_ms) override {
        if (crt_)
            crt_->screen_as_rgb(rgb_.data());
        else
            screen_as_rgb(map_, rgb_.data());
        check(av_frame_make_writable(picture_), "libavutil");
        fill_picture();
        // A pause shows this picture as many frames longer as the retraces it spans, rounded
        // on the running total so that pauses never drift.
        pause_ms_ += pause_ms;
        const std::uint64_t pause_frames =
            (2 * pause_ms_ * video_rate_numerator + video_rate_denominator * 1000) / (2 * video_rate_denominator * 1000);
        const std::uint64_t copies = 1 + pause_frames - pause_frames_sent_;
        pause_frames_sent_ = pause_frames;
        for (std::uint64_t copy = 0; copy < copies; ++copy) {
            picture_->pts = std::int64_t(next_pts_++);
            encode(picture_);
        }
    }

    void finish() override {
        encode(nullptr);
        check_write(av_write_trailer(format_));
        if (custom_io_) {
            avio_flush(format_->pb);
            check_write(format_->pb->error);
        } else {
            avio_flush(format_->pb);
            const int error = format_->pb->error;
            const int closed = avio_closep(&format_->pb);
            check_write(error);
            check_write(closed);
        }
        file_.close();
    }

private:
    void fill_picture() {
        const int width = request_.size.width, height = request_.size.height;
        const std::uint8_t* rgb = rgb_.data();
        switch (request_.codec) {
        case VideoCodec::exact:
            for (int y = 0; y < height; ++y) {
                std::uint8_t* g = picture_->data[0] + std::ptrdiff_t(y) * picture_->linesize[0];
                std::uint8_t* b = picture_->data[1] + std::ptrdiff_t(y) * picture_->linesize[1];
                std::uint8_t* r = picture_->data[2] + std::ptrdiff_t(y) * picture_->linesize[2];
                for (int x = 0; x < width; ++x, rgb += 3) {
                    r[x] = rgb[0];
                    g[x] = rgb[1];
                    b[x] = rgb[2];
                }
            }
            break;
        case VideoCodec::archive:
            for (int y = 0; y < height; ++y) {
                std::uint8_t* out = picture_->data[0] + std::ptrdiff_t(y) * picture_->linesize[0];
                for (int x = 0; x < width; ++x, rgb += 3, out += 4) {
                    out[0] = rgb[2];
                    out[1] = rgb[1];
                    out[2] = rgb[0];
                    out[3] = 0;
                }
            }
            break;
        case VideoCodec::share: {
            const std::uint8_t* source[] = {rgb};
            const int stride[] = {width * 3};
            sws_scale(scaler_, source, stride, 0, height, picture_->data, picture_->linesize);
            break;
        }
        }
    }

    // Sends a picture (nullptr: the end) and writes every packet the encoder gives back.
    void encode(const AVFrame* picture) {
        check(avcodec_send_frame(encoder_, picture), "libavcodec");
        for (;;) {
            const int received = avcodec_receive_packet(encoder_, packet_);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received, "libavcodec");
            av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            check_write(av_interleaved_write_frame(format_, packet_));
        }
    }

    void check(int result, const char* library) const {
        if (result < 0) throw CaptureError("cannot write " + shown(file_.path()) + ": " + library + ": " + av_error(result));
    }
    // A failed write says why, as errno does ("No space left on device").
    void check_write(int result) const {
        if (result < 0) throw CaptureError("cannot write " + shown(file_.path()) + ": " + av_error(result));
    }

    VideoRequest request_;
    const AVCodec* codec_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool custom_io_ = false;
    PixelMap map_;
    std::vector<std::uint8_t> rgb_;
    std::unique_ptr<CrtScreen> crt_;  // the crt look, where asked for and the size has room
    std::uint64_t next_pts_ = 0;
    std::uint64_t pause_ms_ = 0;           // all the pauses so far
    std::uint64_t pause_frames_sent_ = 0;  // the repeated pictures they gave
};

}  // namespace

std::unique_ptr<Output> make_video_output(const VideoRequest& request) { return std::make_unique<VideoOutput>(request); }

}  // namespace capture
