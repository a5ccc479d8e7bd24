// Decoding videos and animated WebP for the tests.
#include "media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <webp/demux.h>

#include <cmath>
#include <stdexcept>

namespace capture_test {

// Demuxes and decodes the whole file in one pass, turning each frame into packed RGB as it leaves
// the decoder. pictures[k] and timestamps[k] describe the same frame, because both are pushed
// together in take_frames.
DecodedVideo decode_video(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot open " + path);
    // Requiring exactly one stream lets streams[0] be used without a search and lets every packet
    // go to the one decoder without checking its stream index.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        avformat_close_input(&format);
        throw std::runtime_error("no single stream in " + path);
    }
    AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    if (avcodec_open2(decoder, codec, nullptr) < 0) throw std::runtime_error("cannot decode " + path);
    DecodedVideo video;
    video.codec = codec->name;
    video.width = decoder->width;
    video.height = decoder->height;
    video.pixel_format = av_get_pix_fmt_name(decoder->pix_fmt);
    // av_color_space_name returns null for a value it does not know, and a std::string cannot be
    // built from null, so that case becomes an empty string.
    video.colour_space = av_color_space_name(decoder->colorspace) ? av_color_space_name(decoder->colorspace) : "";
    video.time_base_num = stream->time_base.num;
    video.time_base_den = stream->time_base.den;
    video.frame_rate_num = stream->r_frame_rate.num;
    video.frame_rate_den = stream->r_frame_rate.den;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* converter = nullptr;
    // One packet may yield no frame or several, so this loops until the decoder wants more input
    // or has reached its end. Both show as a nonzero result.
    auto take_frames = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            // The converter is built from the first frame and reused, which relies on later frames
            // having the same size and pixel format.
            if (!converter) {
                const AVPixelFormat from = AVPixelFormat(frame->format);
                converter = sws_getContext(frame->width, frame->height, from, frame->width, frame->height,
                                           AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                           nullptr, nullptr, nullptr);
                // Unless told otherwise, swscale converts YUV with BT.601 coefficients. Here the
                // input is BT.709 in limited range (0) and the output full range (1); 1 << 16 is
                // 1.0 in 16.16 fixed point, leaving contrast and saturation unchanged.
                if (from == AV_PIX_FMT_YUV420P)
                    sws_setColorspaceDetails(converter, sws_getCoefficients(SWS_CS_ITU709), 0,
                                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            }
            std::vector<std::uint8_t> rgb(std::size_t(frame->width) * std::size_t(frame->height) * 3);
            std::uint8_t* planes[] = {rgb.data()};
            // Rows have no padding, so a 640-pixel row takes 1920 bytes and the vectors compare
            // directly with expected_picture's.
            const int strides[] = {frame->width * 3};
            sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
            video.pictures.push_back(std::move(rgb));
            video.timestamps.push_back(frame->best_effort_timestamp);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        avcodec_send_packet(decoder, packet);
        // The decoder holds its own reference to what it still needs, so the packet can be
        // released before its frames are taken.
        av_packet_unref(packet);
        take_frames();
    }
    // A null packet starts draining: frames the decoder held back for reordering or threading come
    // out now. Without it the last pictures could be missing.
    avcodec_send_packet(decoder, nullptr);
    take_frames();
    sws_freeContext(converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return video;
}

DecodedWebp decode_webp(const std::string& path) {
    const std::string bytes = read_file(path);
    // WebPData only points into bytes, which must therefore outlive the decoder.
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) throw std::runtime_error("libwebp cannot decode " + path);
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    DecodedWebp webp;
    webp.width = int(info.canvas_width);
    webp.height = int(info.canvas_height);
    webp.loop_count = int(info.loop_count);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        // The decoder owns this buffer and reuses it for the next picture, so the pixels are
        // copied out within the loop. It holds the whole canvas, not just the changed rectangle.
        std::uint8_t* rgba = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
        std::vector<std::uint8_t> rgb;
        rgb.reserve(std::size_t(webp.width) * std::size_t(webp.height) * 3);
        // Copies three bytes of every four and drops alpha: pixel 2 comes from bytes 8 to 10.
        for (std::size_t i = 0; i < std::size_t(webp.width) * std::size_t(webp.height); ++i)
            rgb.insert(rgb.end(), rgba + 4 * i, rgba + 4 * i + 3);
        webp.pictures.push_back(std::move(rgb));
        webp.timestamps_ms.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return webp;
}

std::vector<std::uint8_t> expected_picture(const Screen& screen, int width, int height) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The division by height must truncate to a whole screen row before the multiplication
            // by 320. At 640 x 480 the last pixel gives row 479 * 200 / 480 = 199 and column 639 *
            // 320 / 640 = 319, hence canvas index 63999.
            const platform::DacEntry entry =
                screen.registers[screen.canvas[std::size_t(y * 200 / height * 320 + x * 320 / width)]];
            rgb.insert(rgb.end(), {widen(entry.red), widen(entry.green), widen(entry.blue)});
        }
    return rgb;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mean = squares / double(a.size());
    // Identical pictures have no error, and infinity passes any floor without a division by zero.
    // A mean squared error of 1 gives about 48.1 dB.
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace capture_test
