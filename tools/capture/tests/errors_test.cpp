// Bad input: one clear line on stderr, a non-zero exit code and no file left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "errors.h"
#include "helpers.h"

namespace {

using namespace capture_test;
using capture::shown;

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
        {{"--still", "1:a.png", "--closing-text", "."}, 1, "cannot write .: it is a directory"},
        {{"--closing-png", "a.png", "--font", "no-such-font.psf"}, 1, "cannot read the console font no-such-font.psf"},
        {{"--closing-png", "a.png", "--font", "old.png"}, 1, "not a PSF font"},
        {{"--closing-png", "a.png", "--font", "/dev/zero"}, 1, "/dev/zero: larger than 1 MiB, so not a console font"},
        // Numbers too large, arguments too long, control characters: still one short line.
        {{"--esc-frame", "12345678901234567890", "--still", "1:a.png"}, 2, "got 12345678901234567890 (too large)"},
        {{"--still", "12345678901234567890:a.png"}, 2, "--still: 12345678901234567890 is too large"},
        {{"--time", std::string(100'000, '7'), "--still", "1:a.png"}, 2, "'" + std::string(28, '7') + "..." + std::string(28, '7') + " (100000 bytes)'"},
        {{"--program", "adv\nert\x1b[2J", "--still", "1:a.png"}, 2, "got 'adv\\nert\\x1b[2J'"},
        // Each option but --still once; tiletest has no closing screen.
        {{"--time", "01:02:03.04", "--time", "01:02:03.04", "--still", "1:a.png"}, 2, "--time: given twice"},
        {{"--key-frame", "5", "--esc-frame", "6", "--still", "1:a.png"}, 2, "--esc-frame: --key-frame is already given"},
        {{"--program", "tiletest", "--closing-text", "a.txt"}, 2, "--closing-text: tiletest has no closing screen"},
        // One file under two names; a link to nothing.
        {{"--program", "tiletest", "--still", "1:a.png", "--still", "2:./a.png"}, 2, "a.png and ./a.png are the same file"},
        {{"--program", "tiletest", "--still", "1:old.png", "--palette-log", "hard-link.png"}, 2,
         "old.png and hard-link.png are the same file"},
        {{"--program", "tiletest", "--gif", "link.png", "--from", "1", "--to", "2", "--palette-log", "sub/../old.png"}, 2,
         "link.png and sub/../old.png are the same file"},
        {{"--program", "tiletest", "--still", "1:-", "--palette-log", "/dev/stdout"}, 2,
         "- and /dev/stdout are the same file"},
        {{"--program", "tiletest", "--still", "1:dangling.png"}, 1, "cannot write dangling.png: it is a symbolic link to nothing"},
    };
    for (const BadInput& bad : cases) {
        ScratchFolder folder;
        { std::ofstream(folder.file("old.png")) << "old contents"; }
        ASSERT_EQ(link(folder.file("old.png").c_str(), folder.file("hard-link.png").c_str()), 0);
        ASSERT_EQ(symlink("old.png", folder.file("link.png").c_str()), 0);
        ASSERT_EQ(symlink("nothing.png", folder.file("dangling.png").c_str()), 0);
        ASSERT_EQ(mkdir(folder.file("sub").c_str(), 0777), 0);
        const std::vector<std::string> before = folder.names();
        const ToolResult result = run_tool(bad.arguments, folder.path());
        const std::string context = bad.arguments.empty() ? "" : shown(bad.arguments.back());
        EXPECT_EQ(result.exit_code, bad.exit_code) << context << ": " << result.standard_error;
        EXPECT_NE(result.standard_error.find(bad.message), std::string::npos) << context << ": " << result.standard_error;
        EXPECT_EQ(result.standard_error.rfind("advert-capture: ", 0), 0u) << result.standard_error;
        EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1) << result.standard_error;
        EXPECT_LT(result.standard_error.size(), 300u) << context;
        EXPECT_EQ(folder.names(), before) << context;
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

TEST(Help, GivesEveryOptionALineAndThePaletteLog) {
    ScratchFolder folder;
    const ToolResult result = run_tool({"--help"}, folder.path());
    EXPECT_EQ(result.exit_code, 0);
    for (const char* option : {"--program", "--time", "--esc-frame", "--key-frame", "--console-attribute", "--still",
                               "--scale", "--gif", "--from", "--to", "--gif-preset", "--gif-step", "--gif-scale",
                               "--palette-log", "--closing-png", "--closing-scale", "--closing-text", "--font"})
        EXPECT_NE(result.standard_output.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    EXPECT_NE(result.standard_output.find("RRGGBB"), std::string::npos);
}

}  // namespace
