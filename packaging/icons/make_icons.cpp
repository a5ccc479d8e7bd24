// make-icons: crops the square around advert's logo out of a still and writes it area-averaged
// at each icon size asked for.
//
// Used at build time on a still of the show loop that advert-capture made, so the installed
// icons show a real landscape of the program. Usage:
//   make-icons STILL.png OUTPUT_PREFIX SIZE...
// writes OUTPUT_PREFIX-SIZE.png (8-bit RGB) for each SIZE. STILL is the 320 x 200 screen
// enlarged by whole numbers across and down (1600 x 1200 for the 4:3 shape). The square is
// as high as the landscape, from its first row that recentring keeps, and centred across on
// the logo's box where recentring left it; the logo and the landscape own those numbers. Each
// output pixel is the exact area-weighted mean of the input pixels it covers, so a picture
// with hard pixel edges shrinks without aliasing or a blur of its own.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/display.h"
#include "files/output_file.h"
#include "landscape/landscape.h"
#include "lettering/logo.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // rows of width * 3 bytes
};

Picture read_png(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path + ": " + image.message);
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + image.message);
    return picture;
}

// Written through the pictures library's OutputFile, so that a failed run leaves no half-written icon.
void write_png(const std::string& path, const Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    files::OutputFile file(path);
    if (!png_image_write_to_stdio(&image, file.open(), 0, picture.rgb.data(), 0, nullptr))
        file.fail_writing(std::string("libpng: ") + image.message);
    file.commit();
}

// The weight of each source position in each destination position, along one axis: destination
// pixel d covers the source interval [d * side / size, (d + 1) * side / size).
struct Tap {
    int source;
    double weight;
};

std::vector<std::vector<Tap>> taps(int side, int size) {
    std::vector<std::vector<Tap>> result(static_cast<std::size_t>(size));
    for (int d = 0; d < size; ++d) {
        const double from = double(d) * side / size, to = double(d + 1) * side / size;
        for (int s = int(from); s < side && s < to; ++s) {
            const double overlap = std::min(to, double(s + 1)) - std::max(from, double(s));
            if (overlap > 0) result[std::size_t(d)].push_back({s, overlap / (to - from)});
        }
    }
    return result;
}

Picture shrink(const Picture& input, int x0, int y0, int side, int size) {
    const auto columns = taps(side, size), rows = taps(side, size);
    Picture output;
    output.width = output.height = size;
    output.rgb.resize(std::size_t(size) * std::size_t(size) * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                double sum = 0;
                for (const Tap& row : rows[std::size_t(y)])
                    for (const Tap& column : columns[std::size_t(x)]) {
                        const std::size_t at = (std::size_t(y0 + row.source) * std::size_t(input.width) +
                                                std::size_t(x0 + column.source)) * 3 + std::size_t(channel);
                        sum += row.weight * column.weight * input.rgb[at];
                    }
                output.rgb[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 3 + std::size_t(channel)] =
                    static_cast<unsigned char>(sum + 0.5 > 255 ? 255 : sum + 0.5);
            }
    return output;
}

int parse_number(const char* text, const char* what) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < 0 || value > 100000)
        throw std::invalid_argument(std::string(what) + ": expected a whole number, got '" + text + "'");
    return int(value);
}

// The square around the logo in a still of width x height pixels.
struct Square {
    int x, y, side;
};

Square logo_square(int width, int height) {
    if (width % display::screen_width || height % display::screen_height || width == 0 || height == 0)
        throw std::invalid_argument("the still is " + std::to_string(width) + " x " + std::to_string(height) +
                                    ", not the " + std::to_string(display::screen_width) + " x " +
                                    std::to_string(display::screen_height) + " screen enlarged by whole numbers");
    const int across = width / display::screen_width, down = height / display::screen_height;
    const int shift = int(landscape::recentre_shift_columns);
    const int logo_left = (lettering::logo_first_column + shift) * across;
    const int logo_width = (lettering::logo_last_column - lettering::logo_first_column + 1) * across;
    const int side = int(landscape::landscape_height) * down;
    const int x = std::clamp((2 * logo_left + logo_width - side) / 2, 0, width - side);
    return {x, int(landscape::recentre_blank_rows) * down, side};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("Usage: make-icons STILL.png OUTPUT_PREFIX SIZE...\n", stderr);
        return 2;
    }
    try {
        const Picture input = read_png(argv[1]);
        const Square square = logo_square(input.width, input.height);
        if (square.side > input.width || square.y + square.side > input.height)
            throw std::invalid_argument("the square " + std::to_string(square.side) + " at " +
                                        std::to_string(square.x) + "," + std::to_string(square.y) +
                                        " is not inside the " + std::to_string(input.width) + " x " +
                                        std::to_string(input.height) + " picture");
        for (int i = 3; i < argc; ++i) {
            const int size = parse_number(argv[i], "SIZE");
            if (size == 0 || size > square.side)
                throw std::invalid_argument("SIZE must be 1.." + std::to_string(square.side));
            write_png(std::string(argv[2]) + "-" + argv[i] + ".png",
                      shrink(input, square.x, square.y, square.side, size));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-icons: %s\n", error.what());
        return 1;
    }
    return 0;
}
