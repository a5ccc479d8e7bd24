// look-reference sharp|crt WIDTH HEIGHT [FRAME]: window-still's picture (or FRAME's: a file of
// the 64,000 canvas bytes and the 768 bytes of the 6-bit registers) as the CPU path draws it
// at that size in that look (the sharp scale, or the crt look), as a binary PPM on standard
// output, for the tests that compare the window and the page with it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/frame_format.h"
#include "platform/host/frame.h"
#include "platform/look/look.h"
#include "platform/window/picture_scale.h"
#include "still_picture.h"

// Canvas bytes and 256 registers start as the still_picture pattern, are replaced by a file's when
// one is named, and are turned into 32-bit pixels either by CrtPicture or by the scaling
// functions. Those pixels then leave as three bytes each. Arguments are settled before any
// drawing, with exit code 2 when refused. A file that can't be opened or is too short gives 1, as
// does a failed final flush.
int main(int argc, char** argv) {
    const bool arguments = argc == 4 || argc == 5;
    const bool crt = arguments && std::strcmp(argv[1], "crt") == 0;
    const bool sharp = arguments && std::strcmp(argv[1], "sharp") == 0;
    const int width = arguments ? std::atoi(argv[2]) : 0, height = arguments ? std::atoi(argv[3]) : 0;
    static platform::look::CrtPicture look;
    // Text that is no number comes out of atoi as 0 and is refused with the sizes outside 1 to
    // 8192. The order matters: lay_out runs only for crt and only on sizes within those limits,
    // and it must succeed before draw is reached.
    if (!(crt || sharp) || width < 1 || height < 1 || width > 8192 || height > 8192 ||
        (crt && !look.lay_out(width, height))) {
        std::fprintf(stderr, "usage: look-reference sharp|crt WIDTH HEIGHT [FRAME] (crt: a size with room for its lines)\n");
        return 2;
    }
    std::vector<std::uint8_t> canvas(platform::frame_width * platform::frame_height);
    for (int y = 0; y < platform::frame_height; ++y)
        for (int x = 0; x < platform::frame_width; ++x)
            canvas[std::size_t(y * platform::frame_width + x)] = still_picture::index(x, y);
    platform::DacEntry registers[256];
    for (int i = 0; i < 256; ++i) registers[i] = {still_picture::red(i), still_picture::green(i), still_picture::blue(i)};
    if (argc == 5) {
        std::FILE* file = std::fopen(argv[4], "rb");
        std::uint8_t levels[768];
        // Bytes after the first 64,768 are ignored. A failed read can leave the canvas half
        // replaced, so the program ends instead of drawing the mixture.
        const bool read = file && std::fread(canvas.data(), 1, canvas.size(), file) == canvas.size() &&
                          std::fread(levels, 1, sizeof levels, file) == sizeof levels;
        if (file) std::fclose(file);
        if (!read) {
            std::fprintf(stderr, "look-reference: %s: not 64,768 bytes of canvas and registers\n", argv[4]);
            return 1;
        }
        // Only the low six bits count: 63 stays 63, 64 becomes 0 and 255 becomes 63.
        for (int i = 0; i < 256; ++i)
            registers[i] = {std::uint8_t(levels[3 * i] & 63), std::uint8_t(levels[3 * i + 1] & 63),
                            std::uint8_t(levels[3 * i + 2] & 63)};
    }
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    if (crt) {
        look.draw(canvas.data(), registers, pixels.data(), width);
    } else {
        std::vector<std::uint32_t> frame(canvas.size());
        platform::host::convert_frame_xrgb8888(canvas.data(), registers, frame.data());
        static platform::window::ScaleAxis columns, rows;
        static std::uint32_t scratch[platform::window::scale_scratch_pixels];
        platform::window::build_scale_axis(platform::frame_width, width, columns);
        platform::window::build_scale_axis(platform::frame_height, height, rows);
        platform::window::scale_picture(frame.data(), platform::frame_width, columns, rows, pixels.data(), width, scratch);
    }
    std::printf("P6\n%d %d\n255\n", width, height);
    for (const std::uint32_t pixel : pixels) {
        // The top byte is dropped: 0x00FF8040 is written as FF, 80, 40.
        const unsigned char rgb[3] = {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)};
        std::fwrite(rgb, 1, 3, stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
