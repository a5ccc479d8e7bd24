// The real advert-capture binary: stills, GIFs, palette logs and text screens against the
// headless machine's own frames.
#include <gtest/gtest.h>
#include <png.h>

#include <numeric>
#include <sstream>

#include "helpers.h"
#include "tiletest/tiletest.h"

namespace {

using namespace capture_test;

// Runs the capture binary in a scratch folder, decodes what it wrote and compares it with screens
// taken from the same program run inside the test process. The two runs match only if they share
// the time of day and the key frame, so this constant equals the time in RunSetup, which the
// binary uses when --time is not given.
constexpr platform::TimeOfDay noon_time{12, 34, 56, 78};

// The sizes are asserted first, because the loop below indexes 256 palette entries. The registers
// go through widen before they are compared with the PNG's 8-bit colours.
void expect_still_is_screen(const DecodedPng& png, const Screen& screen) {
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 200);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 8);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.indices, screen.canvas);
    for (int i = 0; i < 256; ++i) {
        const platform::DacEntry entry = screen.registers[std::size_t(i)];
        EXPECT_EQ(png.palette[std::size_t(i)], (Rgb{widen(entry.red), widen(entry.green), widen(entry.blue)}))
            << "register " << i;
    }
}

TEST(TiletestCapture, StillIsTheCanvasAndRegistersOfItsFrame) {
    ScratchFolder folder;
    const ToolResult result =
        run_tool({"--program", "tiletest", "--esc-frame", "30", "--still", "5:tile.png", "--still", "last:big.png"},
                 folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    // The key frame must be the 30 given to the binary above.
    const auto screens = reference_screens(tiletest::run, noon_time, 30, {5});
    expect_still_is_screen(decode_png(folder.file("tile.png")), screens.at(5));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"big.png", "tile.png"})) << "no temporary file is left";
}

TEST(TiletestCapture, FourToThreeScalesEachPixelToFiveBySix) {
    ScratchFolder folder;
    ASSERT_EQ(run_tool({"--program", "tiletest", "--still", "1:tile.png", "--scale", "4:3"}, folder.path()).exit_code, 0);
    const DecodedPng png = decode_png(folder.file("tile.png"));
    ASSERT_EQ(png.width, 1600);
    ASSERT_EQ(png.height, 1200);
    // 70 is the key frame tiletest gets when the command line names none.
    const Screen screen = reference_screens(tiletest::run, noon_time, 70, {1}).at(1);
    // A canvas pixel covers 5 columns and 6 rows, so 320 x 200 becomes 1600 x 1200. Output pixel
    // 7,13 must equal canvas pixel 1,2. The assertion stops at the first wrong pixel instead of
    // reporting up to 1,920,000.
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            ASSERT_EQ(png.indices[std::size_t(y * 1600 + x)], screen.canvas[std::size_t((y / 6) * 320 + x / 5)])
                << x << "," << y;
}

TEST(TiletestCapture, AStillPictureBecomesOneGifFrameOfTheWholeLength) {
    ScratchFolder folder;
    ASSERT_EQ(run_tool({"--program", "tiletest", "--gif", "tile.gif", "--from", "1", "--to", "last"}, folder.path()).exit_code, 0);
    const DecodedGif gif = decode_gif(folder.file("tile.gif"));
    EXPECT_TRUE(gif.loops_for_ever);
    ASSERT_EQ(gif.frames.size(), 1u) << "70 identical frames collapse into one";
    // 70 / 70.086 is 0.9988 seconds, which rounds to 100 hundredths.
    EXPECT_EQ(gif.frames[0].delay_cs, 100) << "70 frames at 70.086 Hz";
    const Screen screen = reference_screens(tiletest::run, noon_time, 70, {1}).at(1);
    EXPECT_EQ(gif.frames[0].indices, screen.canvas);
}

TEST(TiletestCapture, PaletteLogHasOneLinePerFrameInSixBitHex) {
    ScratchFolder folder;
    ASSERT_EQ(run_tool({"--program", "tiletest", "--esc-frame", "3", "--palette-log", "palette.txt"}, folder.path()).exit_code, 0);
    std::istringstream log(read_file(folder.file("palette.txt")));
    // Frame 1 stands for all three frames, so the test also expects the registers to stay the same
    // through the run.
    const Screen screen = reference_screens(tiletest::run, noon_time, 3, {1}).at(1);
    std::string line;
    std::vector<std::string> frames;
    while (std::getline(log, line)) {
        if (line[0] == '#') continue;
        std::istringstream fields(line);
        std::string frame, group;
        fields >> frame;
        frames.push_back(frame);
        for (int i = 0; i < 256; ++i) {
            ASSERT_TRUE(fields >> group) << "register " << i;
            const platform::DacEntry entry = screen.registers[std::size_t(i)];
            char expected[8];
            std::snprintf(expected, sizeof expected, "%02x%02x%02x", entry.red, entry.green, entry.blue);
            ASSERT_EQ(group, expected) << "register " << i;
        }
        EXPECT_FALSE(fields >> group) << "exactly 256 groups";
    }
    // A key at frame 3 makes retrace 3 the run's last.
    EXPECT_EQ(frames, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(TiletestCapture, PaletteLogOfARunWithoutFramesSaysSo) {
    ScratchFolder folder;
    ASSERT_EQ(run_tool({"--program", "tiletest", "--esc-frame", "0", "--palette-log", "palette.txt"}, folder.path()).exit_code, 0);
    const std::string log = read_file(folder.file("palette.txt"));
    // The run's last frame is 0 and tiletest's show loop starts at 1, so the header takes its
    // "none" branch.
    EXPECT_NE(log.find("\n# show loop: none, the run ends before its first retrace\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n1 "), std::string::npos) << "no frame lines";
}

}  // namespace
