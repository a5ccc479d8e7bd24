// GIF encoding with giflib, written through our own output function into the output's stream.
#include "gif_writer.h"

#include <algorithm>
#include <string>

#include "errors.h"

namespace capture {
namespace {

constexpr std::uint64_t longest_gif_delay = 65'535;  // a 16-bit field of hundredths

// The callback giflib writes through. It returns the bytes really written, so a short write shows
// up in giflib as an error.
int write_to_stream(GifFileType* gif, const GifByteType* data, int length) {
    return int(std::fwrite(data, 1, std::size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

// Fills all 256 entries, black past the end of the palette, because the one map is reused and
// would otherwise keep colours of the picture before.
void set_colours(ColorMapObject* map, const pictures::IndexedImage& image) {
    for (int i = 0; i < 256; ++i) {
        const pictures::Rgb8 colour =
            i < int(image.palette.size()) ? image.palette[std::size_t(i)] : pictures::Rgb8{0, 0, 0};
        map->Colors[i] = {colour.red, colour.green, colour.blue};
    }
}

// The palettes count too: in a fade the pixels stay the same and the colours alone change.
bool same_picture(const pictures::IndexedImage& a, const pictures::IndexedImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette;
}

}  // namespace

GifWriter::GifWriter(files::OutputFile& file, GifSize size)
    : file_(file), size_(size), row_(std::size_t(size.width)) {}

// gif_ is still set here only if finish() did not get as far as closing it, as after an exception.
// A failure to close cannot be reported from a destructor and is dropped.
GifWriter::~GifWriter() {
    int error = 0;
    if (gif_) EGifCloseFile(gif_, &error);
    if (map_) GifFreeMapObject(map_);
}

void GifWriter::fail(int error) const {
    const char* reason = GifErrorString(error);
    file_.fail_writing(std::string("giflib: ") + (reason ? reason : "unknown error"));
}

// Equal pictures in a row are merged before their delay is worked out: two of 2 frames each become
// one of 4 frames, 5.71 hundredths, which as the first picture gets a delay of 6.
void GifWriter::add(const pictures::IndexedImage& image, Duration duration) {
    if (pending_ && same_picture(pending_->image, image)) {
        pending_->duration.frames += duration.frames;
        pending_->duration.pause_ms += duration.pause_ms;
        return;
    }
    if (pending_) put(pending_->image, pending_->duration);
    // The image is copied, so the caller may reuse its own for the next picture.
    pending_ = Pending{image, duration};
}

void GifWriter::finish() {
    if (!pending_ && !gif_) throw CaptureError("cannot write " + shown(file_.path()) + ": no pictures to animate");
    if (pending_) put(pending_->image, pending_->duration);
    pending_.reset();
    // The member is cleared before the close, so that the destructor does not close the same
    // handle again when fail() throws.
    GifFileType* open_gif = gif_;
    gif_ = nullptr;
    int error = 0;
    if (EGifCloseFile(open_gif, &error) == GIF_ERROR) fail(error);
    file_.close();
}

void GifWriter::put(const pictures::IndexedImage& image, Duration duration) {
    if (!gif_) {
        // The header, the screen (with the first picture's colours as its map) and the
        // NETSCAPE2.0 extension with a loop count of 0: repeat for ever.
        int error = 0;
        gif_ = EGifOpen(file_.stream(), write_to_stream, &error);
        if (!gif_) fail(error);
        map_ = GifMakeMapObject(256, nullptr);
        if (!map_) fail(E_GIF_ERR_NOT_ENOUGH_MEM);
        set_colours(map_, image);
        // Extensions belong to GIF89a. The version must be set before the screen descriptor, which
        // writes the header.
        EGifSetGifVersion(gif_, true);
        static const char application[] = "NETSCAPE2.0";
        unsigned char loop[3] = {1, 0, 0};
        if (EGifPutScreenDesc(gif_, size_.width, size_.height, 8, 0, map_) == GIF_ERROR ||
            EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, application) == GIF_ERROR || EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            fail(gif_->Error);
    }
    // A delay of 70,000 hundredths is written as the same picture twice, with 65,535 and 4,465. A
    // delay of 0 would write no picture, but a single frame is 1.43 hundredths, so a picture of
    // one frame or more gets at least 1.
    for (std::uint64_t left = clock_.next_delay(duration); left > 0;) {
        const std::uint64_t delay = std::min(left, longest_gif_delay);
        put_one(image, delay);
        left -= delay;
    }
}

void GifWriter::put_one(const pictures::IndexedImage& image, std::uint64_t delay) {
    GraphicsControlBlock control{};
    // Each picture covers the whole area, so nothing needs clearing between two of them.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = int(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    set_colours(map_, image);
    // The control block applies to the image that follows it, so it must be written first.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, 0, 0, size_.width, size_.height, false, map_) == GIF_ERROR)
        fail(gif_->Error);
    // Row r shows the screen's row r * height / size.height, column c its column
    // c * width / size.width: repeats only, so that the one colour map stays exact.
    int built_from = -1;
    for (int y = 0; y < size_.height; ++y) {
        const int source_row = int(std::int64_t(y) * image.height / size_.height);
        if (source_row != built_from) {
            const std::uint8_t* source = &image.pixels[std::size_t(source_row) * std::size_t(image.width)];
            for (int x = 0; x < size_.width; ++x)
                row_[std::size_t(x)] = source[std::int64_t(x) * image.width / size_.width];
            built_from = source_row;
        }
        if (EGifPutLine(gif_, row_.data(), size_.width) == GIF_ERROR) fail(gif_->Error);
    }
}

}  // namespace capture
