// advert captured: stills through the fades and the show loop, the cycle and intro GIFs, the
// closing screen, all against the headless machine's own frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>

#include "advert/advert.h"
#include "helpers.h"
#include "pictures/image.h"
#include "pictures/text_screen.h"

namespace {

using namespace capture_test;

// Runs the capture tool as a user would, in a scratch folder, then decodes its files and compares
// them with frames taken from the same program run directly on the headless machine. The reference
// run must have the same time of day and key frame as the tool's run, or the two would not be
// comparable. Expected sizes, delays and frame counts are written out as numbers, so a change in
// the program's pacing shows up here as well as a fault in a writer.
constexpr platform::TimeOfDay noon_time{12, 34, 56, 78};
// The fade-ins take 64 + 128 = 192 frames, so the show starts at 193. One cycle of 508 frames puts
// the default key at 700, and 192 more frames after the loop give 192 + 508 + 192 = 892.
constexpr std::uint64_t show = 193, default_esc = 700, default_last = 892;

// Registers hold 6-bit values while decoded files hold 8-bit ones, so the reference is widened
// before comparing.
std::vector<Rgb> widened(const std::vector<platform::DacEntry>& registers) {
    std::vector<Rgb> colours;
    for (const platform::DacEntry& entry : registers) colours.push_back({widen(entry.red), widen(entry.green), widen(entry.blue)});
    return colours;
}

TEST(AdvertCapture, StillsAreTheCanvasAndRegistersOfTheirFrames) {
    ScratchFolder folder;
    // The logo fading in, the picture fading in, the show loop, the fade-out.
    const std::vector<std::uint64_t> frames = {30, 101, show, show + 1, show + 2, 800, default_last};
    // This must stay equal to noon_time, which the reference run below is given.
    std::vector<std::string> arguments = {"--time", "12:34:56.78"};
    for (std::uint64_t frame : frames) {
        arguments.push_back("--still");
        arguments.push_back(std::to_string(frame) + ":" + std::to_string(frame) + ".png");
    }
    const ToolResult result = run_tool(arguments, folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const auto screens = reference_screens(advert::run, noon_time, default_esc, frames);
    for (std::uint64_t frame : frames) {
        const DecodedPng png = decode_png(folder.file(std::to_string(frame) + ".png"));
        // 320 x 200 pixels. The check stops the test before indices of a wrong size are compared.
        ASSERT_EQ(png.width * png.height, 64000) << frame;
        EXPECT_EQ(png.palette.size(), 256u);
        EXPECT_EQ(png.indices, screens.at(frame).canvas) << frame;
        EXPECT_EQ(png.palette, widened(screens.at(frame).registers)) << frame;
    }
    // The show landmark is the fade-in's finished picture: register 2 at (29, 29, 29), the
    // logo black; the show loop turns it one register every second frame.
    const DecodedPng at_show = decode_png(folder.file("193.png"));
    EXPECT_EQ(at_show.palette[2], (Rgb{widen(29), widen(29), widen(29)}));
    EXPECT_EQ(at_show.palette[1], (Rgb{0, 0, 0}));
    // A turn of the loop lasts two frames, so 194 still shows the colours of 193. At 195 register
    // 2 has taken over what register 3 held.
    EXPECT_EQ(decode_png(folder.file("194.png")).palette, at_show.palette);
    EXPECT_EQ(decode_png(folder.file("195.png")).palette[2], at_show.palette[3]);
}

TEST(AdvertCapture, CyclePresetIsOneSeamlessCycleAtTheRealSpeed) {
    ScratchFolder folder;
    const ToolResult result = run_tool({"--gif-preset", "cycle", "--gif", "cycle.gif"}, folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const DecodedGif gif = decode_gif(folder.file("cycle.gif"));
    EXPECT_TRUE(gif.loops_for_ever);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    ASSERT_EQ(gif.frames.size(), 254u) << "one picture per turn of the show loop";
    int total = 0;
    for (const DecodedGifFrame& frame : gif.frames) {
        // Two frames last 2.854 hundredths of a second, which a GIF cannot store. Delays must
        // therefore mix 2 and 3, with the rounding carried along: a constant 3 would add up to 762
        // instead of 725.
        EXPECT_TRUE(frame.delay_cs == 2 || frame.delay_cs == 3) << frame.delay_cs;
        total += frame.delay_cs;
    }
    EXPECT_EQ(total, 725) << "508 frames at 70.086 Hz: 7.248 s";

    std::vector<std::uint64_t> frames;
    // The loop includes 254, one turn more than the GIF has, to fetch frame 193 + 508 = 701 for
    // the comparison at the end.
    for (std::uint64_t k = 0; k <= 254; ++k) {
        frames.push_back(show + 2 * k);
        frames.push_back(show + 2 * k + 1);
    }
    const auto screens = reference_screens(advert::run, noon_time, default_esc, frames);
    for (std::size_t k = 0; k < 254; ++k) {
        ASSERT_EQ(gif.frames[k].indices, screens.at(show).canvas) << k;
        // Both frames of a turn are compared with the one picture, which proves that the groups of
        // two start on a turn. Groups shifted by one frame would straddle two palettes.
        ASSERT_EQ(gif.frames[k].palette, widened(screens.at(show + 2 * k + 1).registers)) << k;
        ASSERT_EQ(gif.frames[k].palette, widened(screens.at(show + 2 * k).registers)) << k;
    }
    EXPECT_EQ(widened(screens.at(show + 508).registers), widened(screens.at(show).registers))
        << "the picture after the last one is the first again";
}

TEST(AdvertCapture, FourToThreeGifRepeatsPixelsAndKeepsTheirColours) {
    ScratchFolder folder;
    const ToolResult result =
        run_tool({"--gif", "a.gif", "--from", "show", "--to", "show+3", "--gif-scale", "4:3"}, folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const DecodedGif gif = decode_gif(folder.file("a.gif"));
    ASSERT_EQ(gif.width, 640);
    ASSERT_EQ(gif.height, 480);
    ASSERT_EQ(gif.frames.size(), 2u) << "two pictures of two frames";
    // The default step of 2 samples the second frame of each pair, so only show+1 and show+3 are
    // needed.
    const auto screens = reference_screens(advert::run, noon_time, default_esc, {show + 1, show + 3});
    // Down the picture, the screen's rows come 3, 2, 3, 2, 2 times in turn (12 rows for every
    // 5, 480 for 200); across it, each column twice.
    std::vector<int> screen_row;
    // Builds a table from picture row to screen row: rows 0 to 2 come from screen row 0, rows 3
    // and 4 from row 1, and row 12 starts screen row 5.
    for (int y = 0; screen_row.size() < 480; ++y)
        screen_row.insert(screen_row.end(), std::size_t(std::array{3, 2, 3, 2, 2}[std::size_t(y % 5)]), y);
    for (std::size_t k = 0; k < 2; ++k) {
        const Screen& screen = screens.at(show + 1 + 2 * k);
        ASSERT_EQ(gif.frames[k].width, 640);
        ASSERT_EQ(gif.frames[k].height, 480);
        EXPECT_EQ(gif.frames[k].palette, widened(screen.registers)) << k;
        // Each pixel is checked against its source. Picture pixel x 5, y 13 comes from screen row
        // 5, column 2, which is canvas index 1602.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(gif.frames[k].indices[std::size_t(y * 640 + x)],
                          screen.canvas[std::size_t(screen_row[std::size_t(y)] * 320 + x / 2)])
                    << k << ": " << x << "," << y;
    }
}

TEST(AdvertCapture, IntroPresetRunsFromBlackThroughThePause) {
    ScratchFolder folder;
    // Esc waiting from the start: the show loop makes one turn; the run has 64 + 128 + 2 +
    // 191 + 1 = 386 frames and the 200 ms pause.
    const ToolResult result = run_tool({"--esc-frame", "0", "--gif-preset", "intro", "--gif", "intro.gif"}, folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const DecodedGif gif = decode_gif(folder.file("intro.gif"));
    int total = 0;
    for (const DecodedGifFrame& frame : gif.frames) total += frame.delay_cs;
    // 386 frames at 70.086 a second are 550.75 hundredths, and the pause adds 20, which rounds to
    // 571.
    EXPECT_EQ(total, 571) << "386 frames (5.507 s) and 0.2 s";
    // The count is given as bounds because it may be lower than one picture for every two frames,
    // while the total time above must still be exact.
    ASSERT_GE(gif.frames.size(), 150u);
    EXPECT_LE(gif.frames.size(), 193u) << "at most one picture per two frames";
    for (const Rgb& colour : gif.frames.front().palette) EXPECT_EQ(colour, (Rgb{0, 0, 0})) << "starts black";
    for (const Rgb& colour : gif.frames.back().palette) EXPECT_EQ(colour, (Rgb{0, 0, 0})) << "ends black";
    EXPECT_GE(gif.frames.back().delay_cs, 20) << "the pause is the last picture's";
}

TEST(AdvertCapture, CyclePresetNeedsTheShowLoopToRunThatLong) {
    ScratchFolder folder;
    // These two key frames lie on either side of the limit. The cycle needs frames 193 to 700, and
    // a key at 697 is the earliest that keeps the loop on the screen until 700.
    const ToolResult early = run_tool({"--esc-frame", "696", "--gif-preset", "cycle", "--gif", "c.gif"}, folder.path());
    EXPECT_EQ(early.exit_code, 2) << "a mistake of the command line";
    EXPECT_NE(early.standard_error.find("give --esc-frame 697 or later"), std::string::npos) << early.standard_error;
    // The refused run must leave neither a GIF nor a temporary file behind.
    EXPECT_TRUE(folder.names().empty());
    EXPECT_EQ(run_tool({"--esc-frame", "697", "--gif-preset", "cycle", "--gif", "c.gif"}, folder.path()).exit_code, 0);
}

TEST(AdvertCapture, ClosingScreenInTheTextColoursOnTheConsolesBackground) {
    ScratchFolder folder;
    const ToolResult result = run_tool({"--console-attribute", "17", "--closing-png", "closing.png", "--closing-text",
                                        "closing.txt", "--font", CONSOLE_FONT_FOR_TESTS},
                                       folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const std::string text = read_file(folder.file("closing.txt"));
    EXPECT_EQ(text.substr(0, text.find('\n')), "  Call Corvisham BBS (613-555-0147).");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15) << "rows 1 to 15";
    EXPECT_NE(text.find("\n  -- Oskrel / Halvorsk\n"), std::string::npos);

    const DecodedPng png = decode_png(folder.file("closing.png"));
    // 80 columns of 9 pixels by 25 rows of 16.
    ASSERT_EQ(png.width, 720);
    ASSERT_EQ(png.height, 400);
    ASSERT_EQ(png.palette.size(), 16u);
    const std::vector<pictures::Rgb8>& colours = pictures::text_colours();
    // The first check ties the file to the shared colour table, the second ties that table to
    // fixed values, so an error in the table cannot pass unseen.
    EXPECT_EQ(png.palette[9], (Rgb{colours[9].red, colours[9].green, colours[9].blue}));
    EXPECT_EQ(png.palette[9], (Rgb{0x55, 0x55, 0xFF})) << "light blue";
    // The indices used by each cell of row 1: its background, blue (1), and its foreground.
    auto cell_indices = [&png](int row, int column) {
        // Collecting the indices in a set tests colours without depending on the shapes of the
        // font's letters. Cell (0, 7) covers x 63 to 71 and y 0 to 15.
        std::set<int> used;
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = column * 9; x < column * 9 + 9; ++x) used.insert(png.indices[std::size_t(y * 720 + x)]);
        return used;
    };
    EXPECT_EQ(cell_indices(0, 2), (std::set<int>{1, 15})) << "C of Call, white";
    EXPECT_EQ(cell_indices(0, 7), (std::set<int>{1, 9})) << "C of Corvisham, light blue";
    // Columns 21 and 22 are neighbours with different foregrounds, so a colour applied one cell
    // too early or too late fails here.
    EXPECT_EQ(cell_indices(0, 21), (std::set<int>{1, 15})) << "(, white";
    EXPECT_EQ(cell_indices(0, 22), (std::set<int>{1, 12})) << "6, light red";
    EXPECT_EQ(cell_indices(7, 2), (std::set<int>{1, 14})) << "H of Halvorsk, yellow";
    // The last cell of the screen, x 711 to 719 and y 384 to 399, holds the background alone.
    EXPECT_EQ(cell_indices(24, 79), (std::set<int>{1})) << "an empty cell";
    // The ninth column of a cell is at x = 8, 17 and so on up to 719, and must show the background
    // on all 400 pixel rows.
    for (int y = 0; y < 400; ++y)
        for (int row_cell = 0; row_cell < 80; ++row_cell)
            ASSERT_EQ(png.indices[std::size_t(y * 720 + row_cell * 9 + 8)], 1) << "the ninth column is blank";
}

}  // namespace
