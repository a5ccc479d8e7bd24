// PNG encoding with libpng. libpng reports errors by longjmp, so the encoding runs in one
// function that holds no object with a destructor while libpng is working.
#include "pictures/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

namespace pictures {
namespace {

struct PngFailure {
    char message[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The rows to write: palette indices with a palette, or packed RGB without one.
struct PngRows {
    int width, height;
    const std::uint8_t* pixels;
    const png_color* palette;  // nullptr: RGB
    int colours;
};

// Returns false with failure filled in when libpng gave up.
bool encode(const PngRows& image, std::FILE* stream, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 image.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.palette) png_set_PLTE(png, info, image.palette, image.colours);
    png_write_info(png, info);
    const std::size_t row_bytes = std::size_t(image.width) * (image.palette ? 1 : 3);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels + std::size_t(y) * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void write_rows(const PngRows& rows, files::OutputFile& file) {
    PngFailure failure;
    if (!encode(rows, file.stream(), failure))
        file.fail_writing(std::string("libpng: ") + (failure.message[0] ? failure.message : "out of memory"));
    file.close();
}

}  // namespace

void write_png(const IndexedImage& image, files::OutputFile& file) {
    png_color palette[256];
    for (std::size_t i = 0; i < image.palette.size(); ++i)
        palette[i] = {image.palette[i].red, image.palette[i].green, image.palette[i].blue};
    write_rows({image.width, image.height, image.pixels.data(), palette, int(image.palette.size())}, file);
}

void write_png_rgb(int width, int height, const std::uint8_t* rgb, files::OutputFile& file) {
    write_rows({width, height, rgb, nullptr, 0}, file);
}

}  // namespace pictures
