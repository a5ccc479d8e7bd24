// Bad input: one clear line on stderr, a non-zero exit code and no file left behind.
#include <gtest/gtest.h>

#include <fstream>

#include "helpers.h"

namespace {

using namespace capture_test;

struct BadInput {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
};

TEST(BadInput, EachGetsOneLineAndLeavesNoFile) {
    const std::vector<BadInput> cases = {
        {{"--time", "24:00:00.00", "--still", "1:a.png"}, 2, "--time: hours must be 00..23"},
        {{"--time", "12:34", "--still", "1:a.png"}, 2, "--time: expected HH:MM:SS.CC"},
        {{"--frobnicate", "--still", "1:a.png"}, 2, "unknown option '--frobnicate'"},
        {{"--still", "0:a.png"}, 2, "--still: frames count from 1"},
        {{"--program", "tiletest"}, 2, "nothing to capture"},
        {{"--program", "tiletest", "--still", "71:a.png"}, 1, "--still: frame 71 is outside this run, which has frames 1..70"},
        {{"--program", "tiletest", "--esc-frame", "0", "--still", "1:a.png"}, 1, "has no frame 1"},
        {{"--program", "tiletest", "--still", "1:a.png", "--still", "last+1:b.png"}, 1, "is outside this run"},
        {{"--program", "tiletest", "--gif", "a.gif", "--from", "9", "--to", "5"}, 1, "--from 9 comes after --to 5"},
        {{"--program", "tiletest", "--gif", "a.gif", "--from", "1", "--to", "500"}, 1, "--to: frame 500 is outside"},
        {{"--program", "tiletest", "--still", "1:a.png", "--still", "2:missing/b.png"}, 1,
         "cannot write missing/b.png: No such file or directory"},
        {{"--program", "tiletest", "--still", "1:a.png", "--closing-text", "."}, 1, "cannot write .: it is a directory"},
        {{"--program", "tiletest", "--closing-png", "a.png", "--font", "no-such-font.psf"}, 1,
         "cannot read the console font no-such-font.psf"},
        {{"--program", "tiletest", "--closing-png", "a.png", "--font", "old.png"}, 1, "not a PSF font"},
    };
    for (const BadInput& bad : cases) {
        ScratchFolder folder;
        { std::ofstream(folder.file("old.png")) << "old contents"; }
        const ToolResult result = run_tool(bad.arguments, folder.path());
        const std::string context = bad.arguments.empty() ? "" : bad.arguments.back();
        EXPECT_EQ(result.exit_code, bad.exit_code) << context << ": " << result.standard_error;
        EXPECT_NE(result.standard_error.find(bad.message), std::string::npos) << context << ": " << result.standard_error;
        EXPECT_EQ(result.standard_error.rfind("advert-capture: ", 0), 0u) << result.standard_error;
        EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1) << result.standard_error;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"old.png"}) << context;
        EXPECT_EQ(read_file(folder.file("old.png")), "old contents");
    }
}

TEST(BadInput, AFailedRunKeepsAnExistingOutputAsItWas) {
    ScratchFolder folder;
    { std::ofstream(folder.file("a.png")) << "old contents"; }
    const ToolResult result = run_tool({"--program", "tiletest", "--still", "1:a.png", "--still", "900:b.png"}, folder.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read_file(folder.file("a.png")), "old contents");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.png"});
}

TEST(Help, DescribesEveryOptionAndThePaletteLog) {
    ScratchFolder folder;
    const ToolResult result = run_tool({"--help"}, folder.path());
    EXPECT_EQ(result.exit_code, 0);
    for (const char* option : {"--program", "--time", "--esc-frame", "--still", "--scale", "--gif", "--from", "--to",
                               "--gif-preset", "--gif-step", "--palette-log", "--closing-png", "--closing-text", "--font"})
        EXPECT_NE(result.standard_output.find(option), std::string::npos) << option;
    EXPECT_NE(result.standard_output.find("RRGGBB"), std::string::npos);
}

}  // namespace
