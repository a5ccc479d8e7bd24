// Videos and animated WebP decoded back and compared, picture by picture, with the headless
// machine's own frames; their rates, timestamps and pauses; where they cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "advert/advert.h"
#include "helpers.h"
#include "media.h"

namespace {

using namespace capture_test;

constexpr platform::TimeOfDay noon_time{12, 34, 56, 78};
constexpr std::uint64_t show = 193, default_esc = 700;
// Each frame lasts 1796/125875 s.
constexpr double frame_ms = 1796.0 * 1000.0 / 125875.0;

// H.264 at CRF 18 in 4:2:0, decoded with bilinear chroma as players show it, measured 31.7 to
// 32.6 dB in RGB on the show loop's first 20 frames at 640 x 480: its 4:2:0 colour is the limit
// (a still's every other pixel has another colour). A wrong colour matrix or range costs more
// than the margin.
constexpr double share_psnr_floor = 31.0;

// Matroska's milliseconds: each timestamp within half of one of the exact time, none drifting.
void expect_milliseconds_exact(const DecodedVideo& video) {
    ASSERT_EQ(video.time_base_num, 1);
    ASSERT_EQ(video.time_base_den, 1000);
    for (std::size_t k = 0; k < video.timestamps.size(); ++k)
        EXPECT_LE(std::abs(double(video.timestamps[k]) - double(k) * frame_ms), 0.5) << k;
}

TEST(Video, ExactCodecsGiveBackEveryPixelOfEveryFrame) {
    std::vector<std::uint64_t> frames;
    for (std::uint64_t frame = show; frame < show + 20; ++frame) frames.push_back(frame);
    const auto screens = reference_screens(advert::run, noon_time, default_esc, frames);
    struct Case {
        std::vector<std::string> arguments;
        std::string file, codec, pixel_format;
    };
    for (const Case& c : {Case{{"--video", "a.webm", "--webp", "a.webp", "--webp-from", "show", "--webp-to", "show+19"},
                               "a.webm", "vp9", "gbrp"},
                          Case{{"--video", "a.mkv", "--video-codec", "archive"}, "a.mkv", "ffv1", "bgr0"}}) {
        ScratchFolder folder;
        std::vector<std::string> arguments = {"--video-from", "show", "--video-to", "show+19"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolResult result = run_tool(arguments, folder.path());
        ASSERT_EQ(result.exit_code, 0) << result.standard_error;
        const DecodedVideo video = decode_video(folder.file(c.file));
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(video.pixel_format, c.pixel_format);
        ASSERT_EQ(video.width, 640) << "4:3 by default";
        ASSERT_EQ(video.height, 480);
        ASSERT_EQ(video.pictures.size(), 20u) << c.file;
        for (std::size_t k = 0; k < 20; ++k)
            ASSERT_EQ(video.pictures[k], expected_picture(screens.at(show + k), 640, 480)) << c.file << " picture " << k;
        expect_milliseconds_exact(video);
        if (c.file != "a.webm") continue;

        // The show loop turns every second frame: ten pictures of two frames each.
        const DecodedWebp webp = decode_webp(folder.file("a.webp"));
        EXPECT_EQ(webp.loop_count, 0) << "loops for ever";
        ASSERT_EQ(webp.width, 640);
        ASSERT_EQ(webp.height, 480);
        ASSERT_EQ(webp.pictures.size(), 10u);
        for (std::size_t k = 0; k < 10; ++k) {
            ASSERT_EQ(webp.pictures[k], expected_picture(screens.at(show + 2 * k), 640, 480)) << "WebP picture " << k;
            EXPECT_LE(std::abs(webp.timestamps_ms[k] - double(2 * (k + 1)) * frame_ms), 0.5) << k;
        }
    }
}

TEST(Video, APauseBecomesTheRetracesItSpans) {
    // Esc from the start: the run ends with the fade-out's last frames, the 200 ms pause (14.02
    // frames) and one more retrace, whose picture stays on the screen through the pause.
    ScratchFolder folder;
    const ToolResult result = run_tool({"--esc-frame", "0", "--video-from", "last-3", "--video", "a.webm", "--video-scale",
                                        "1", "--webp", "a.webp", "--webp-from", "last-3", "--webp-scale", "1"},
                                       folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const std::uint64_t last = 386;
    const auto screens = reference_screens(advert::run, noon_time, 0, {last - 3, last - 2, last - 1, last});
    const DecodedVideo video = decode_video(folder.file("a.webm"));
    ASSERT_EQ(video.pictures.size(), 4u + 14u);
    for (std::size_t k = 0; k < video.pictures.size(); ++k)
        ASSERT_EQ(video.pictures[k], expected_picture(screens.at(last - 3 + std::min<std::size_t>(k, 3)), 320, 200)) << k;
    expect_milliseconds_exact(video);
    const DecodedWebp webp = decode_webp(folder.file("a.webp"));
    ASSERT_FALSE(webp.timestamps_ms.empty());
    EXPECT_EQ(webp.timestamps_ms.back(), 257) << "4 frames (57.1 ms) and the pause";
    EXPECT_EQ(webp.pictures.back(), expected_picture(screens.at(last), 320, 200));
}

TEST(Video, ShareIsH264AtTheExactRateAboveItsQualityFloor) {
    ScratchFolder folder;
    const ToolResult result = run_tool({"--video-from", "show", "--video-to", "show+19", "--video", "a.mp4"}, folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const DecodedVideo video = decode_video(folder.file("a.mp4"));
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.pixel_format, "yuv420p");
    EXPECT_EQ(video.colour_space, "bt709");
    EXPECT_EQ(video.frame_rate_num, 125875);
    EXPECT_EQ(video.frame_rate_den, 1796);
    ASSERT_EQ(video.pictures.size(), 20u);
    std::vector<std::uint64_t> frames;
    for (std::uint64_t frame = show; frame < show + 20; ++frame) frames.push_back(frame);
    const auto screens = reference_screens(advert::run, noon_time, default_esc, frames);
    for (std::size_t k = 0; k < 20; ++k) {
        // Exactly k frames of 1796/125875 s, whatever the time base's spelling.
        EXPECT_EQ(video.timestamps[k] * video.time_base_num * 125875, std::int64_t(k) * 1796 * video.time_base_den) << k;
        EXPECT_GT(psnr(expected_picture(screens.at(show + k), 640, 480), video.pictures[k]), share_psnr_floor) << k;
    }
    EXPECT_EQ(read_file(folder.file("a.mp4")).substr(4, 4), "ftyp");
    EXPECT_LT(read_file(folder.file("a.mp4")).find("moov"), read_file(folder.file("a.mp4")).find("mdat"))
        << "+faststart: the index first";
}

TEST(Video, MatroskaStreamsToStandardOutput) {
    ScratchFolder folder;
    const ToolResult result = run_tool({"--video-from", "show", "--video-to", "show+4", "--video", "-", "--video-container",
                                        "mkv", "--video-scale", "1"},
                                       folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    { std::ofstream(folder.file("out.mkv"), std::ios::binary) << result.standard_output; }
    const DecodedVideo video = decode_video(folder.file("out.mkv"));
    const auto screens = reference_screens(advert::run, noon_time, default_esc, {show, show + 4});
    ASSERT_EQ(video.pictures.size(), 5u);
    EXPECT_EQ(video.pictures.front(), expected_picture(screens.at(show), 320, 200));
    EXPECT_EQ(video.pictures.back(), expected_picture(screens.at(show + 4), 320, 200));
}

// A full disk (a small tmpfs, where a mount namespace may be made) and a file over the size
// limit (ulimit -f): one line, exit 1, nothing left.
TEST(Video, AFullDiskIsOneLineAndLeavesNothing) {
    struct Case {
        std::string shell, message;
    };
    for (const Case& c : {Case{"ulimit -f 200; \"$@\"; code=$?; ls -A; exit $code", "cannot write a.webm: File too large"},
                          Case{"mount -t tmpfs -o size=200k tmpfs . || exit 77; cd .; \"$@\"; code=$?; ls -A; exit $code",
                               "cannot write a.webm: No space left on device"}}) {
        ScratchFolder folder;
        std::vector<std::string> command = {"sh", "-c", c.shell, "sh", ADVERT_CAPTURE};
        if (c.message.find("space") != std::string::npos) {
            if (run_tool({"-c", "exit 0"}, folder.path(), {"unshare", "-rm", "sh"}).exit_code != 0) continue;
            command.insert(command.begin(), {"unshare", "-rm"});
        }
        const ToolResult result =
            run_tool({"--video-from", "show", "--video-to", "show+30", "--video", "a.webm"}, folder.path(), command);
        if (result.exit_code == 77) continue;  // no tmpfs here
        EXPECT_EQ(result.exit_code, 1) << result.standard_error;
        EXPECT_EQ(result.standard_error, "advert-capture: " + c.message + "\n");
        EXPECT_EQ(result.standard_output, "") << "the folder is empty";
        EXPECT_TRUE(folder.names().empty());
    }
}

// The video output is a module the tool loads only for a video: a copy of the tool without it
// still writes everything else, and refuses a video at start-up, before anything is written.
TEST(Video, WithoutItsModuleTheToolRefusesAVideoAndWritesTheRest) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir(folder.file("bin").c_str(), 0755), 0);
    const std::string copy = folder.file("bin/advert-capture");
    std::ofstream(copy, std::ios::binary) << read_file(ADVERT_CAPTURE);
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    EXPECT_EQ(run_tool({"--help"}, folder.path(), {copy}).exit_code, 0);
    const ToolResult still = run_tool({"--still", "1:a.png"}, folder.path(), {copy});
    EXPECT_EQ(still.exit_code, 0) << still.standard_error;
    const ToolResult video = run_tool({"--still", "1:b.png", "--video", "b.mkv"}, folder.path(), {copy});
    EXPECT_EQ(video.exit_code, 1);
    EXPECT_EQ(video.standard_error.rfind("advert-capture: --video: cannot load the video module: ", 0), 0u)
        << video.standard_error;
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.png", "bin"}));
}

}  // namespace
