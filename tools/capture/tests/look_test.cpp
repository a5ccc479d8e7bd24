// --look crt: the video, the WebP and the stills show each frame as the crt look draws it at
// their size, the GIF in 256 colours of each picture's own, and all stay sharp where the size
// is too small for the look's lines.
#include <gtest/gtest.h>

#include <png.h>

#include "advert/advert.h"
#include "helpers.h"
#include "media.h"
#include "platform/look/look.h"

namespace {

using namespace capture_test;

constexpr platform::TimeOfDay noon_time{12, 34, 56, 78};
// The landmark "show" in the arguments below has to come to frame 193, because the tool's pictures
// are compared with reference screens counted from it. No run here passes --esc-frame, so the
// reference machine gets Esc at 700, the tool's own default for this program.
constexpr std::uint64_t show = 193, default_esc = 700;

// The screen drawn by the crt look as the window draws it, as packed RGB.
std::vector<std::uint8_t> crt_picture(const Screen& screen, int width, int height) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    platform::look::CrtPicture look;
    // An ASSERT macro returns without a value, so in a function that returns a vector this check
    // has to be an EXPECT.
    EXPECT_TRUE(look.lay_out(width, height));
    look.draw(screen.canvas.data(), screen.registers.data(), pixels.data(), width);
    std::vector<std::uint8_t> rgb;
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00123456 gives the
    // bytes 12, 34, 56 in hex. The casts drop the bits above each component.
    for (const std::uint32_t pixel : pixels)
        rgb.insert(rgb.end(), {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)});
    return rgb;
}

TEST(CrtLook, TheVideoTheWebpAndTheStillsShowTheLookOfEachFrame) {
    const auto screens = reference_screens(advert::run, noon_time, default_esc, {show, show + 1, show + 2, show + 3});
    ScratchFolder folder;
    const ToolResult result = run_tool({"--look", "crt", "--video", "a.webm", "--video-from", "show", "--video-to",
                                        "show+3", "--video-scale", "1440x1080", "--webp", "a.webp", "--webp-from", "show",
                                        "--webp-to", "show+1", "--webp-scale", "1600x1200", "--still", "show+2:crt.png",
                                        "--scale", "4:3"},
                                       folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;

    const DecodedVideo video = decode_video(folder.file("a.webm"));
    // The range includes both its ends, so show to show+3 makes four pictures. The count is
    // asserted before the loop indexes them.
    ASSERT_EQ(video.pictures.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        ASSERT_EQ(video.pictures[k], crt_picture(screens.at(show + k), 1440, 1080)) << "video picture " << k;
    const DecodedWebp webp = decode_webp(folder.file("a.webp"));
    ASSERT_EQ(webp.pictures.size(), 1u) << "the show loop turns every second frame";
    EXPECT_EQ(webp.pictures[0], crt_picture(screens.at(show), 1600, 1200));
    const DecodedPng still = decode_png(folder.file("crt.png"));
    EXPECT_EQ(still.colour_type, PNG_COLOR_TYPE_RGB);
    // The size follows from --scale 4:3, which enlarges by 5 across and 6 down: 320 * 5 = 1600 and
    // 200 * 6 = 1200.
    ASSERT_EQ(still.width, 1600);
    ASSERT_EQ(still.height, 1200);
    // For an RGB still the indices field holds three bytes a pixel, here 1600 * 1200 * 3 =
    // 5,760,000, and the palette plays no part.
    EXPECT_EQ(still.indices, crt_picture(screens.at(show + 2), 1600, 1200)) << "its bytes are RGB";
}

// A GIF's pictures have 256 colours each, chosen for the picture: near the look, not equal
// (measured 36.1 and 36.3 dB on these two).
constexpr double crt_gif_psnr_floor = 30.0;

TEST(CrtLook, TheGifShowsTheLookIn256ColoursOfEachPicture) {
    const auto screens = reference_screens(advert::run, noon_time, default_esc, {show + 1, show + 3});
    ScratchFolder folder;
    const ToolResult result = run_tool({"--look", "crt", "--gif", "a.gif", "--from", "show", "--to", "show+3",
                                        "--gif-scale", "3"},
                                       folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const DecodedGif gif = decode_gif(folder.file("a.gif"));
    ASSERT_EQ(gif.width, 960);
    ASSERT_EQ(gif.height, 600);
    ASSERT_EQ(gif.frames.size(), 2u) << "one picture per two frames, each the last of its two";
    for (std::size_t k = 0; k < 2; ++k) {
        const DecodedGifFrame& picture = gif.frames[k];
        // The comparison below needs buffers of equal size, so each picture has to have as many
        // pixels as the whole 960 x 600 canvas, not just a changed part of it.
        ASSERT_EQ(picture.width * picture.height, 960 * 600);
        std::vector<std::uint8_t> rgb;
        for (const std::uint8_t index : picture.indices) {
            const Rgb colour = picture.palette.at(index);
            rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
        }
        // Picture 0 is held against frame show+1 and picture 1 against show+3, the last frame of
        // each pair.
        EXPECT_GT(psnr(crt_picture(screens.at(show + 1 + 2 * k), 960, 600), rgb), crt_gif_psnr_floor) << "picture " << k;
    }
}

TEST(CrtLook, TooSmallForItsLinesTheOutputsStaySharp) {
    const auto screens = reference_screens(advert::run, noon_time, default_esc, {show});
    ScratchFolder folder;
    const ToolResult result = run_tool({"--look", "crt", "--video", "a.webm", "--video-from", "show", "--video-to", "show",
                                        "--still", "show:sharp.png", "--scale", "2"},
                                       folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const DecodedVideo video = decode_video(folder.file("a.webm"));
    ASSERT_EQ(video.pictures.size(), 1u);
    // 480 rows do not divide evenly among 200: by r * 200 / 480, rows 0 to 2 show screen row 0,
    // while rows 3 and 4 show screen row 1.
    EXPECT_EQ(video.pictures[0], expected_picture(screens.at(show), 640, 480)) << "480 rows: sharp";
    const DecodedPng still = decode_png(folder.file("sharp.png"));
    // The command asked for crt, whose stills are RGB, so a palette file shows that the sharp
    // drawing was used instead.
    EXPECT_EQ(still.colour_type, PNG_COLOR_TYPE_PALETTE) << "400 rows: the sharp, indexed still";
    EXPECT_EQ(still.width, 640);
}

}  // namespace
