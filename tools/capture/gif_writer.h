// Animated GIF files through giflib, written picture by picture: looping, one local colour map
// per picture.
#pragma once

#include <gif_lib.h>

#include <optional>
#include <vector>

#include "gif_timing.h"
#include "files/output_file.h"
#include "pictures/image.h"

namespace capture {

// The size of the GIF's pictures. Each of their pixels shows the screen pixel it falls on,
// never a blend, so the colours stay exact: a whole multiple of 320 x 200 repeats each pixel,
// and 640 x 480, the 4:3 shape, shows each column twice and each row two or three times.
struct GifSize {
    int width = 320;
    int height = 200;
};

// Writes an animation into file as the run shows it, keeping only the picture that is not yet
// written: a picture equal to the one before it (same pixels, same colours) only lengthens
// that one, and a picture's delay is known once the next one differs. So memory stays the
// same whatever the length. Delays come from a GifClock; one above the format's 65,535
// hundredths is split over repeats of the picture.
class GifWriter {
public:
    // Called before the run; file must be open by the first add(), before which nothing is written.
    GifWriter(files::OutputFile& file, GifSize size);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Called for each picture of the animation in order (320 x 200, or the GIF's own size
    // where it is drawn at that size; 256 colours).
    // Throws files::FileError.
    void add(const pictures::IndexedImage& image, Duration duration);
    // Called after the last picture: writes it and the trailer, closes the file. Throws
    // files::FileError, or CaptureError when no picture came at all.
    void finish();

private:
    void put(const pictures::IndexedImage& image, Duration duration);
    void put_one(const pictures::IndexedImage& image, std::uint64_t delay);
    [[noreturn]] void fail(int error) const;

    files::OutputFile& file_;
    GifSize size_;
    GifFileType* gif_ = nullptr;
    ColorMapObject* map_ = nullptr;
    struct Pending {
        pictures::IndexedImage image;
        Duration duration;
    };
    std::optional<Pending> pending_;
    GifClock clock_;
    std::vector<GifPixelType> row_;
};

}  // namespace capture
