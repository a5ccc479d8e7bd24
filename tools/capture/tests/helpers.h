// Test helpers: the real advert-capture binary run in a scratch folder, PNG and GIF decoding
// with libpng and giflib, and reference frames taken straight from the headless machine.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace capture_test {

// A fresh empty folder, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> names() const;  // the folder's entries, sorted

private:
    std::string path_;
};

struct ToolResult {
    int exit_code = -1;
    std::string standard_error;
    std::string standard_output;
};

// Runs advert-capture with arguments (each quoted for the shell), in folder; command replaces
// the binary's path where it is given (to run a copy, or under setpriv).
ToolResult run_tool(const std::vector<std::string>& arguments, const std::string& folder,
                    const std::vector<std::string>& command = {ADVERT_CAPTURE});

std::string read_file(const std::string& path);

struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

struct DecodedPng {
    int width = 0, height = 0, bit_depth = 0, colour_type = -1;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;
};
DecodedPng decode_png(const std::string& path);

struct DecodedGifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;  // the frame's own colour map
    int delay_cs = 0;
};
struct DecodedGif {
    int width = 0, height = 0;
    bool loops_for_ever = false;
    std::vector<DecodedGifFrame> frames;
};
DecodedGif decode_gif(const std::string& path);

// The screen as the headless machine shows it at one frame.
struct Screen {
    std::vector<std::uint8_t> canvas;       // 64,000 visible bytes
    std::vector<platform::DacEntry> registers;  // 256
};

// Runs entry on a fresh headless machine with Esc at key_frame and keeps the screens of
// the frames asked for.
std::map<std::uint64_t, Screen> reference_screens(platform::ProgramEntry entry, platform::TimeOfDay time,
                                                  std::uint64_t key_frame, const std::vector<std::uint64_t>& frames);

// The DAC's 6-bit components as the window shows them in 8 bits, written out: 0 -> 0,
// 1 -> 4, 32 -> 130, 63 -> 255 (the top two bits repeated at the bottom).
inline std::uint8_t widen(std::uint8_t v) {
    static constexpr std::array<std::uint8_t, 64> eight_bit = {
          0,   4,   8,  12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
         65,  69,  73,  77,  81,  85,  89,  93,  97, 101, 105, 109, 113, 117, 121, 125,
        130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
        195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255,
    };
    return eight_bit.at(v);  // a register above 63 fails the test
}

}  // namespace capture_test
