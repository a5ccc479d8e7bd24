// GIF encoding with giflib, written through our own output function into the temporary file.
#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "errors.h"

namespace capture {
namespace {

constexpr std::uint64_t longest_gif_delay = 65'535;  // a 16-bit field of hundredths

int write_to_stream(GifFileType* gif, const GifByteType* data, int length) {
    return int(std::fwrite(data, 1, std::size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

[[noreturn]] void fail(const OutputFile& file, int error) {
    throw CaptureError("cannot write " + file.path() + ": giflib: " + (GifErrorString(error) ? GifErrorString(error) : "unknown error"));
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

void set_colours(ColorMapObject* map, const IndexedImage& image) {
    for (int i = 0; i < 256; ++i) {
        const Rgb8 colour = i < int(image.palette.size()) ? image.palette[std::size_t(i)] : Rgb8{0, 0, 0};
        map->Colors[i] = {colour.red, colour.green, colour.blue};
    }
}

// The NETSCAPE2.0 application extension with a loop count of 0: repeat for ever.
void put_loop_extension(GifFileType* gif, const OutputFile& file) {
    static const char application[] = "NETSCAPE2.0";
    unsigned char loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, application) == GIF_ERROR || EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR)
        fail(file, gif->Error);
}

void put_picture(GifFileType* gif, const IndexedImage& image, ColorMapObject* map, std::uint64_t delay,
                 const OutputFile& file) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = int(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    set_colours(map, image);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, map) == GIF_ERROR)
        fail(file, gif->Error);
    for (int y = 0; y < image.height; ++y) {
        auto* row = const_cast<GifPixelType*>(&image.pixels[std::size_t(y) * std::size_t(image.width)]);
        if (EGifPutLine(gif, row, image.width) == GIF_ERROR) fail(file, gif->Error);
    }
}

bool same_picture(const IndexedImage& a, const IndexedImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette;
}

}  // namespace

void GifRecorder::add(IndexedImage image, Duration duration) {
    if (!pictures_.empty() && same_picture(pictures_.back().image, image)) {
        pictures_.back().duration.frames += duration.frames;
        pictures_.back().duration.pause_ms += duration.pause_ms;
        return;
    }
    pictures_.push_back({std::move(image), duration});
}

void write_gif(const std::vector<GifPicture>& pictures, int scale, OutputFile& file,
               const std::function<void(std::size_t, std::size_t)>& progress) {
    if (pictures.empty()) throw CaptureError("cannot write " + file.path() + ": no pictures to animate");
    std::vector<Duration> durations;
    for (const GifPicture& picture : pictures) durations.push_back(picture.duration);
    const std::vector<std::uint64_t> delays = gif_delays_centiseconds(durations);

    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(file.stream(), write_to_stream, &error));
    if (!gif) fail(file, error);
    std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, nullptr));
    if (!map) fail(file, E_GIF_ERR_NOT_ENOUGH_MEM);

    const IndexedImage first = scale_image(pictures.front().image, {scale, scale});
    set_colours(map.get(), first);
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), first.width, first.height, 8, 0, map.get()) == GIF_ERROR)
        fail(file, gif->Error);
    put_loop_extension(gif.get(), file);

    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const IndexedImage image = scale_image(pictures[i].image, {scale, scale});
        for (std::uint64_t left = delays[i]; left > 0;) {
            const std::uint64_t delay = std::min(left, longest_gif_delay);
            put_picture(gif.get(), image, map.get(), delay, file);
            left -= delay;
        }
        if (progress) progress(i + 1, pictures.size());
    }
    GifFileType* open_gif = gif.release();
    if (EGifCloseFile(open_gif, &error) == GIF_ERROR) fail(file, error);
    file.close();
}

}  // namespace capture
