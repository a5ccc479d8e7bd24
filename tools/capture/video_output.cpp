// Videos through libavformat, libavcodec and libswscale. Each retrace of the range is one
// picture whose timestamp is its frame count at 1796/125875 s, so the rate is exact in mp4
// (whose time base is that) and Matroska's milliseconds stay within half of one of the truth.
#include "video_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "animation.h"
#include "crt_screen.h"
#include "errors.h"
#include "platform/frame_format.h"
#include "platform/headless/headless.h"

namespace capture {
namespace {

// av_strerror writes a generic text even for a code it does not know, so the message is not left
// blank.
std::string av_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(code, text, sizeof text);
    return text;
}

// These name encoders, not codecs: libavcodec may hold several for one codec, and the private
// options set in start() belong to these.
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

// The muxer's short name in libavformat, where "mkv" is called "matroska". What is neither mkv nor
// webm is taken as mp4.
const char* format_name(const std::string& container) {
    return container == "mkv" ? "matroska" : container == "webm" ? "webm" : "mp4";
}

// A stream written straight into (standard output, a FIFO, a device) is not seekable.
int write_to_stream(void* opaque, std::uint8_t* data, int size) {
    auto* stream = static_cast<std::FILE*>(opaque);
    // Flushing on each call makes a failure show up here, while errno still tells why, and not at
    // some later write. libavformat expects a negative code, so EIO stands in when errno is zero.
    if (std::fwrite(data, 1, std::size_t(size), stream) != std::size_t(size) || std::fflush(stream) != 0)
        return AVERROR(errno ? errno : EIO);
    return size;
}

// A hand-over of items between two threads: pop waits for one, or returns nullptr once
// stopped. The items are a fixed set passed back and forth, so a push never waits.
template <class T>
class Handoff {
public:
    void push(T* item) {
        {
            const std::lock_guard lock(mutex_);
            items_.push_back(item);
        }
        ready_.notify_one();
    }
    T* pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopped_ || !items_.empty(); });
        if (stopped_) return nullptr;
        T* item = items_.front();
        items_.pop_front();
        return item;
    }
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T*> items_;
    bool stopped_ = false;
};

// The screen at one retrace, and how many pictures of the video it gives (more than one
// after a pause).
struct ScreenCopy {
    std::uint8_t canvas[platform::frame_width * platform::frame_height];
    platform::DacEntry registers[256];
    std::uint64_t pictures;
};

// A picture for the encoder and how many times it is sent.
struct Picture {
    AVFrame* frame;
    std::uint64_t copies;
};

// The run's thread only copies the screen at each retrace (64 KB). A converting thread
// enlarges it into a picture in the encoder's format, in buffers from a pool that the
// encoder gives back once done with them, and an encoding thread sends it and writes the
// packets: three stages side by side, with no picture copied or allocated per frame. The
// first failure stops all three and is thrown on the run's thread.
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
        stop_threads();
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
        for (Picture& picture : pictures_) av_frame_free(&picture.frame);
        for (AVBufferPool*& pool : pools_) av_buffer_pool_uninit(&pool);
        av_packet_free(&packet_);
        sws_freeContext(scaler_);
    }

protected:
    void start(const RunShape&) override {
        set_up_encoder();
        set_up_pictures();
        open_output();
        for (ScreenCopy& copy : screens_) free_screens_.push(&copy);
        for (Picture& picture : pictures_) free_pictures_.push(&picture);
        converter_ = std::thread([this] { run_stage(&VideoOutput::convert_screens); });
        encoder_thread_ = std::thread([this] { run_stage(&VideoOutput::encode_pictures); });
    }

    void on_frame(std::uint64_t, std::uint64_t pause_ms) override {
        ScreenCopy* copy = free_screens_.pop();
        if (!copy) throw_failure();
        std::memcpy(copy->canvas, platform::video_memory, sizeof copy->canvas);
        std::memcpy(copy->registers, platform::dac_registers, sizeof copy->registers);
        // A pause shows this picture as many frames longer as the retraces it spans, rounded
        // on the running total so that pauses never drift.
        pause_ms_ += pause_ms;
        const std::uint64_t pause_frames =
            (2 * pause_ms_ * video_rate_numerator + video_rate_denominator * 1000) / (2 * video_rate_denominator * 1000);
        copy->pictures = 1 + pause_frames - pause_frames_sent_;
        pause_frames_sent_ = pause_frames;
        screens_to_convert_.push(copy);
    }

    void finish() override {
        screens_to_convert_.push(&end_of_run_);
        converter_.join();
        encoder_thread_.join();
        throw_failure();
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
    // The encoder, its stream and the conversion for its pixel format.
    void set_up_encoder() {
        check(avformat_alloc_output_context2(&format_, nullptr, format_name(request_.container), nullptr),
              "libavformat");
        stream_ = avformat_new_stream(format_, nullptr);
        encoder_ = avcodec_alloc_context3(codec_);
        packet_ = av_packet_alloc();
        if (!stream_ || !encoder_ || !packet_) check(AVERROR(ENOMEM), "libavcodec");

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
            // No look-ahead: lossless VP9 gives the same packets without it, and its 25
            // pictures held are most of the memory at large sizes (1.8 GB at 3840 x 2400).
            av_opt_set(encoder_->priv_data, "lag-in-frames", "0", 0);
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
        map_ = nearest_pixel_map(request_.size);
        if (request_.look == platform::look::Look::crt) crt_ = CrtScreen::make(request_.size.width, request_.size.height);
        if (crt_ || scaler_) rgb_.resize(std::size_t(request_.size.width) * std::size_t(request_.size.height) * 3);
    }

    // One pool of buffers for each plane of the pictures, their rows 64-byte aligned.
    void set_up_pictures() {
        const auto format = AVPixelFormat(encoder_->pix_fmt);
        check(av_image_fill_linesizes(linesizes_, format, encoder_->width), "libavutil");
        std::ptrdiff_t linesizes[4];
        for (int plane = 0; plane < 4; ++plane) linesizes[plane] = linesizes_[plane] = FFALIGN(linesizes_[plane], 64);
        std::size_t sizes[4];
        check(av_image_fill_plane_sizes(sizes, format, encoder_->height, linesizes), "libavutil");
        for (int plane = 0; plane < 4 && sizes[plane]; ++plane) {
            pools_[plane] = av_buffer_pool_init(sizes[plane] + 64, nullptr);
            if (!pools_[plane]) check(AVERROR(ENOMEM), "libavutil");
        }
        for (Picture& picture : pictures_)
            if (!(picture.frame = av_frame_alloc())) check(AVERROR(ENOMEM), "libavutil");
    }

    // A regular file is written by name, so that mp4's +faststart can reopen it to move its
    // index to the front; anything else through our stream, not seekable.
    void open_output() {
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

    // A stage's thread: the first failure is kept and every stage stopped.
    void run_stage(void (VideoOutput::*stage)()) {
        try {
            (this->*stage)();
        } catch (...) {
            {
                const std::lock_guard lock(failure_mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            stop_stages();
        }
    }

    void stop_stages() {
        free_screens_.stop();
        screens_to_convert_.stop();
        free_pictures_.stop();
        pictures_to_encode_.stop();
    }

    void stop_threads() {
        if (!converter_.joinable()) return;
        stop_stages();
        converter_.join();
        encoder_thread_.join();
    }

    void throw_failure() {
        const std::lock_guard lock(failure_mutex_);
        if (failure_) std::rethrow_exception(failure_);
    }

    void convert_screens() {
        for (;;) {
            ScreenCopy* copy = screens_to_convert_.pop();
            if (!copy) return;
            Picture* picture = free_pictures_.pop();
            if (!picture) return;
            if (copy == &end_of_run_) {
                picture->copies = 0;
                pictures_to_encode_.push(picture);
                return;
            }
            fill_picture(*copy, *picture->frame);
            picture->copies = copy->pictures;
            free_screens_.push(copy);
            pictures_to_encode_.push(picture);
        }
    }

    void encode_pictures() {
        for (;;) {
            Picture* picture = pictures_to_encode_.pop();
            if (!picture) return;
            if (picture->copies == 0) break;
            for (std::uint64_t copy = 0; copy < picture->copies; ++copy) {
                picture->frame->pts = std::int64_t(next_pts_++);
                encode(picture->frame);
            }
            av_frame_unref(picture->frame);  // its buffers go back to the pools once the encoder is done
            free_pictures_.push(picture);
        }
        encode(nullptr);
        check_write(av_write_trailer(format_));
    }

    // The screen enlarged into frame, in buffers from the pools: in the sharp look the planes
    // of GBR and the BGR0 pixels straight from the registers; 4:2:0 through libswscale, and
    // the crt look, from packed RGB.
    void fill_picture(const ScreenCopy& screen, AVFrame& frame) {
        frame.format = encoder_->pix_fmt;
        frame.width = encoder_->width;
        frame.height = encoder_->height;
        for (int plane = 0; plane < 4 && pools_[plane]; ++plane) {
            frame.buf[plane] = av_buffer_pool_get(pools_[plane]);
            if (!frame.buf[plane]) check(AVERROR(ENOMEM), "libavutil");
            frame.data[plane] = frame.buf[plane]->data;
            frame.linesize[plane] = linesizes_[plane];
        }
        if (crt_)
            crt_->screen_as_rgb(screen.canvas, screen.registers, rgb_.data());
        else if (scaler_)
            screen_as_rgb(map_, screen.canvas, screen.registers, rgb_.data());
        if (crt_ && !scaler_) {
            fill_from_rgb(frame);
            return;
        }
        if (scaler_) {
            const std::uint8_t* source[] = {rgb_.data()};
            const int stride[] = {request_.size.width * 3};
            check(sws_scale(scaler_, source, stride, 0, request_.size.height, frame.data, frame.linesize),
                  "libswscale");
            return;
        }
        platform::Rgb8 colours[256];
        platform::widen_registers(screen.registers, colours);
        const int width = request_.size.width;
        const int planes = request_.codec == VideoCodec::exact ? 3 : 1;
        int built_from = -1;
        for (std::size_t y = 0; y < map_.rows.size(); ++y) {
            std::uint8_t* rows[3];
            for (int plane = 0; plane < planes; ++plane)
                rows[plane] = frame.data[plane] + std::ptrdiff_t(y) * frame.linesize[plane];
            if (map_.rows[y] == built_from) {  // a repeated row: the one above again
                for (int plane = 0; plane < planes; ++plane)
                    std::memcpy(rows[plane], rows[plane] - frame.linesize[plane], std::size_t(frame.linesize[plane]));
                continue;
            }
            built_from = map_.rows[y];
            const std::uint8_t* source = screen.canvas + std::size_t(built_from) * platform::frame_width;
            if (request_.codec == VideoCodec::exact) {
                std::uint8_t *g = rows[0], *b = rows[1], *r = rows[2];
                for (int x = 0; x < width; ++x) {
                    const platform::Rgb8 colour = colours[source[map_.columns[std::size_t(x)]]];
                    r[x] = colour.red;
                    g[x] = colour.green;
                    b[x] = colour.blue;
                }
            } else {
                std::uint8_t* out = rows[0];
                for (int x = 0; x < width; ++x, out += 4) {
                    const platform::Rgb8 colour = colours[source[map_.columns[std::size_t(x)]]];
                    out[0] = colour.blue;
                    out[1] = colour.green;
                    out[2] = colour.red;
                    out[3] = 0;
                }
            }
        }
    }

    // The planes of GBR or the BGR0 pixels from packed RGB.
    void fill_from_rgb(AVFrame& frame) {
        const int width = request_.size.width, height = request_.size.height;
        const std::uint8_t* rgb = rgb_.data();
        for (int y = 0; y < height; ++y) {
            if (request_.codec == VideoCodec::exact) {
                std::uint8_t* g = frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0];
                std::uint8_t* b = frame.data[1] + std::ptrdiff_t(y) * frame.linesize[1];
                std::uint8_t* r = frame.data[2] + std::ptrdiff_t(y) * frame.linesize[2];
                for (int x = 0; x < width; ++x, rgb += 3) {
                    r[x] = rgb[0];
                    g[x] = rgb[1];
                    b[x] = rgb[2];
                }
            } else {
                std::uint8_t* out = frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0];
                for (int x = 0; x < width; ++x, rgb += 3, out += 4) {
                    out[0] = rgb[2];
                    out[1] = rgb[1];
                    out[2] = rgb[0];
                    out[3] = 0;
                }
            }
        }
    }

    // Sends a picture (nullptr: the end) and writes every packet the encoder gives back.
    void encode(const AVFrame* picture) {
        // Draining after each send keeps the encoder ready to accept the next picture.
        check(avcodec_send_frame(encoder_, picture), "libavcodec");
        for (;;) {
            const int received = avcodec_receive_packet(encoder_, packet_);
            // The first means it wants another picture, the second that it is drained after the
            // null frame; neither is a failure.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received, "libavcodec");
            // From frame counts to the muxer's own unit: with milliseconds, picture 70 goes to 70
            // * 1796 / 125875 s, so 999.
            av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            // Takes over the packet's data and leaves packet_ blank, ready for the next turn.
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
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool custom_io_ = false;
    PixelMap map_;
    std::vector<std::uint8_t> rgb_;      // the packed RGB that libswscale or the planes read
    std::unique_ptr<CrtScreen> crt_;  // the crt look, where asked for and the size has room
    std::uint64_t pause_ms_ = 0;           // all the pauses so far
    std::uint64_t pause_frames_sent_ = 0;  // the repeated pictures they gave

    // Screen copies in flight between the run and the converter: a few, so that neither
    // waits for the other's every frame; pictures in flight between the converter and the
    // encoder: two, one filled while the other is sent. Each picture is a few MB.
    std::array<ScreenCopy, 4> screens_;
    ScreenCopy end_of_run_;  // pushed once, after the last frame
    std::array<Picture, 2> pictures_{};
    AVBufferPool* pools_[4] = {};
    int linesizes_[4] = {};
    Handoff<ScreenCopy> free_screens_, screens_to_convert_;
    Handoff<Picture> free_pictures_, pictures_to_encode_;
    std::uint64_t next_pts_ = 0;  // the encoding thread's
    std::mutex failure_mutex_;
    std::exception_ptr failure_;
    std::thread converter_, encoder_thread_;
};

}  // namespace

}  // namespace capture

// The module's entry (video_module_entry); the caller owns the output.
extern "C" __attribute__((visibility("default"))) capture::Output* advert_capture_make_video_output(
    const capture::VideoRequest& request) {
    return new capture::VideoOutput(request);
}
