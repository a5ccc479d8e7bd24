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

// Runs the binary on wrong command lines and checks that each ends with the expected exit code,
// one short line on stderr and an unchanged folder. A row of the table holds the arguments, the
// exit code, a part of the message and, where needed, a word that must be missing from it. Every
// row starts from a new scratch folder with the same files and links, listed before and after the
// run. Two further tests check that a failed run keeps an existing output and that the help text
// lists the options.
struct BadInput {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
    std::string not_said = "";  // a word the line must not hold
};

// Messages are matched as parts of the line, so a row needs only the words that tell its error
// from others. Frame limits follow from the key frame: tiletest without --esc-frame has frames
// 1..70, so 71 is the first one outside, and --esc-frame 0 leaves no frames at all. Some string
// literals are split after a \x escape, because such an escape takes in every hex digit that
// follows: without the split, \xaf before "ert" would swallow the e.
TEST(BadInput, EachGetsOneLineAndLeavesNoFile) {
    // Exit 2: the command line alone is wrong (found before anything is written, also where
    // the run must be measured first); exit 1: the run or an output failed.
    const std::vector<BadInput> cases = {
        {{"--time", "24:00:00.00", "--still", "1:a.png"}, 2, "--time: hours must be 00..23"},
        {{"--time", "12:34", "--still", "1:a.png"}, 2, "--time: expected HH:MM:SS.CC"},
        {{"--frobnicate", "--still", "1:a.png"}, 2, "unknown option '--frobnicate'"},
        {{"--still", "0:a.png"}, 2, "--still: frames count from 1"},
        {{"--program", "tiletest"}, 2, "nothing to capture"},
        {{"--program", "tiletest", "--still", "71:a.png"}, 2, "--still: frame 71 is outside this run, which has frames 1..70"},
        {{"--program", "tiletest", "--esc-frame", "0", "--still", "1:a.png"}, 2, "has no frame 1"},
        {{"--program", "tiletest", "--esc-frame", "0", "--video", "t.webm"}, 2,
         "--video: this run ends before its first retrace, so it has no frames to write"},
        {{"--program", "tiletest", "--esc-frame", "0", "--gif", "t.gif", "--from", "1", "--to", "last"}, 2,
         "--gif: this run ends before its first retrace"},
        {{"--program", "tiletest", "--esc-frame", "0", "--webp", "t.webp"}, 2, "--webp: this run ends before"},
        {{"--program", "tiletest", "--still", "1:a.png", "--still", "last+1:b.png"}, 2, "is outside this run"},
        {{"--program", "tiletest", "--gif", "a.gif", "--from", "9", "--to", "5"}, 2, "--from 9 comes after --to 5"},
        {{"--program", "tiletest", "--gif", "a.gif", "--from", "last", "--to", "5"}, 2, "--from last comes after --to 5"},
        {{"--program", "tiletest", "--gif", "a.gif", "--from", "1", "--to", "500"}, 2, "--to: frame 500 is outside"},
        {{"--esc-frame", "696", "--gif-preset", "cycle", "--gif", "a.gif"}, 2, "give --esc-frame 697 or later"},
        {{"--program", "tiletest", "--still", "1:a.png", "--still", "2:missing/b.png"}, 1,
         "cannot write missing/b.png: No such file or directory"},
        {{"--still", "1:a.png", "--closing-text", "."}, 1, "cannot write .: it is a directory"},
        {{"--closing-png", "a.png", "--font", "no-such-font.psf"}, 1,
         "cannot read the console font no-such-font.psf: No such file or directory", "console-setup-linux"},
        {{"--closing-png", "a.png", "--font", "old.png"}, 1, "not a PSF font"},
        {{"--closing-png", "a.png", "--font", "/dev/zero"}, 1, "/dev/zero: larger than 1 MiB, so not a console font"},
        // An option that shapes an output needs it; what only advert has is refused with tiletest.
        {{"--scale", "4:3", "--gif", "a.gif", "--gif-preset", "cycle"}, 2, "--scale: only with --still"},
        {{"--gif-step", "4", "--still", "1:a.png"}, 2, "--gif-step: only with --gif"},
        {{"--closing-scale", "2", "--closing-text", "a.txt"}, 2, "--closing-scale: only with --closing-png"},
        {{"--font", CONSOLE_FONT_FOR_TESTS, "--closing-text", "a.txt"}, 2, "--font: only with --closing-png"},
        {{"--video-codec", "share", "--still", "1:a.png"}, 2, "--video-codec: only with --video"},
        {{"--webp-step", "2", "--still", "1:a.png"}, 2, "--webp-step: only with --webp"},
        {{"--program", "tiletest", "--console-attribute", "17", "--still", "1:a.png"}, 2,
         "--console-attribute: tiletest leaves no text screen"},
        {{"--program", "tiletest", "--closing-text", "a.txt"}, 2, "--closing-text: tiletest has no closing screen"},
        {{"--program", "tiletest", "--video-preset", "cycle", "--video", "a.webm"}, 2, "--video-preset: the presets are advert's"},
        // Numbers too large, arguments too long, control characters, bytes that are not
        // UTF-8, C1 controls and a right-to-left override: still one short, honest line.
        {{"--esc-frame", "12345678901234567890", "--still", "1:a.png"}, 2, "got 12345678901234567890 (too large)"},
        {{"--still", "12345678901234567890:a.png"}, 2, "--still: 12345678901234567890 is too large"},
        {{"--console-attribute", "ffffffff", "--still", "1:a.png"}, 2, "expected two hex digits 00..7f"},
        {{"--time", std::string(100'000, '7'), "--still", "1:a.png"}, 2, "'" + std::string(28, '7') + "..." + std::string(28, '7') + " (100000 bytes)'"},
        {{"--program", "adv\nert\x1b[2J", "--still", "1:a.png"}, 2, "got 'adv\\nert\\x1b[2J'"},
        {{"--program", "adv\xff\xc0\xaf" "ert\xc2\x9b" "2J\xe2\x80\xae" "evil", "--still", "1:a.png"}, 2,
         "got 'adv\\xff\\xc0\\xafert\\u009b2J\\u202eevil'"},
        {{"--program", "\xc3\xa9" "t\xc3\xa9", "--still", "1:a.png"}, 2, "got '\xc3\xa9" "t\xc3\xa9'"},
        // Each option but --still once; tiletest has no closing screen.
        {{"--time", "01:02:03.04", "--time", "01:02:03.04", "--still", "1:a.png"}, 2, "--time: given twice"},
        {{"--key-frame", "5", "--esc-frame", "6", "--still", "1:a.png"}, 2, "--esc-frame: --key-frame is already given"},
        // One file under two names; a link to nothing.
        {{"--program", "tiletest", "--still", "1:a.png", "--still", "2:./a.png"}, 2, "a.png and ./a.png are the same file"},
        {{"--program", "tiletest", "--still", "1:old.png", "--palette-log", "hard-link.png"}, 2,
         "old.png and hard-link.png are the same file"},
        {{"--program", "tiletest", "--gif", "link.png", "--from", "1", "--to", "2", "--palette-log", "sub/../old.png"}, 2,
         "link.png and sub/../old.png are the same file"},
        {{"--program", "tiletest", "--still", "1:-", "--palette-log", "/dev/stdout"}, 2,
         "- and /dev/stdout are the same file"},
        {{"--program", "tiletest", "--still", "1:dangling.png"}, 1, "cannot write dangling.png: it is a symbolic link to nothing"},
        // Videos: the container from the name, codecs it holds, where it can go.
        {{"--video", "a.avi"}, 2, "--video a.avi: the name must end in .webm, .mkv or .mp4"},
        {{"--video", "-"}, 2, "give --video-container mkv"},
        {{"--video", "-", "--video-container", "mp4"}, 2, "an mp4 cannot be streamed"},
        {{"--video", "/dev/null", "--video-container", "mp4"}, 2, "an mp4 needs a regular file"},
        {{"--video", "a.webm", "--video-codec", "share"}, 2, "a .webm holds only VP9"},
        {{"--video", "a.mp4", "--video-codec", "archive"}, 2, "FFV1 goes in a .mkv only"},
        {{"--video", "a.mkv", "--video-codec", "lossy"}, 2, "expected exact, share or archive"},
        {{"--video", "a.mp4", "--video-scale", "641x480"}, 2, "needs an even width and height"},
        {{"--video", "a.mkv", "--video-scale", "319x200"}, 2, "--video-scale (width): must be 320..3840"},
        {{"--video", "a.mkv", "--video-scale", "13"}, 2, "--video-scale: must be 1..12"},
        {{"--video", "a.mkv", "--video-from", "10", "--video-to", "5"}, 2, "--video-from 10 comes after --video-to 5"},
        {{"--webp", "a.webp", "--webp-preset", "cycle", "--webp-to", "5"}, 2, "--webp-preset and --webp-from/--webp-to exclude each other"},
    };
    for (const BadInput& bad : cases) {
        // A new folder for each row, so that nothing one row leaves behind can change the result
        // of the next.
        ScratchFolder folder;
        { std::ofstream(folder.file("old.png")) << "old contents"; }
        // A second name for the same file. The two paths have nothing in common as text, so the
        // row that uses both passes only if the tool compares the files themselves.
        ASSERT_EQ(link(folder.file("old.png").c_str(), folder.file("hard-link.png").c_str()), 0);
        // The target is relative to the link's own folder, so link.png leads to the old.png made
        // above.
        ASSERT_EQ(symlink("old.png", folder.file("link.png").c_str()), 0);
        // Nothing creates nothing.png, so this link leads nowhere.
        ASSERT_EQ(symlink("nothing.png", folder.file("dangling.png").c_str()), 0);
        // The folder has to exist for sub/../old.png to resolve to old.png. The folder called
        // "missing" in the table is not made, which gives that row its "No such file or
        // directory".
        ASSERT_EQ(mkdir(folder.file("sub").c_str(), 0777), 0);
        // Taken after the setup, so it holds the five names dangling.png, hard-link.png, link.png,
        // old.png and sub. The list is sorted, and can be compared directly with the one after the
        // run.
        const std::vector<std::string> before = folder.names();
        const ToolResult result = run_tool(bad.arguments, folder.path());
        // Names the row in failure messages by its last argument, passed through shown because
        // arguments may hold control characters or be very long. back() must not be called on an
        // empty list, hence the test.
        const std::string context = bad.arguments.empty() ? "" : shown(bad.arguments.back());
        // The checks from here on are EXPECTs, so one failing row still reports all its
        // differences and the rows after it still run.
        EXPECT_EQ(result.exit_code, bad.exit_code) << context << ": " << result.standard_error;
        EXPECT_NE(result.standard_error.find(bad.message), std::string::npos) << context << ": " << result.standard_error;
        // An empty word would be found at position 0 of any text, so rows that give none have to
        // skip this check.
        if (!bad.not_said.empty()) {
            EXPECT_EQ(result.standard_error.find(bad.not_said), std::string::npos) << context << ": " << result.standard_error;
        }
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test.
        EXPECT_EQ(result.standard_error.rfind("advert-capture: ", 0), 0u) << result.standard_error;
        // Exactly one newline means one finished line. An argument such as "adv\nert" would add a
        // second one if the tool printed it raw.
        EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1) << result.standard_error;
        // The row with 100000 sevens depends on this limit: the message may quote only the first
        // and last 28 of them.
        EXPECT_LT(result.standard_error.size(), 300u) << context;
        // Catches new files, temporary ones included, as well as removed ones, but not changed
        // contents.
        EXPECT_EQ(folder.names(), before) << context;
        // Writing through link.png or hard-link.png would change old.png while all the names
        // stayed the same, so the contents are checked too.
        EXPECT_EQ(read_file(folder.file("old.png")), "old contents");
    }
}

// tiletest runs for frames 1..70 here, so 1:a.png is a good request by itself and 900:b.png is
// what makes the command fail. The good output must not be written either: a.png keeps its old
// bytes and b.png does not appear.
TEST(BadInput, AFailedRunKeepsAnExistingOutputAsItWas) {
    ScratchFolder folder;
    { std::ofstream(folder.file("a.png")) << "old contents"; }
    // The run is measured before the second still is found outside it.
    const ToolResult result = run_tool({"--program", "tiletest", "--still", "1:a.png", "--still", "900:b.png"}, folder.path());
    // A frame outside the run counts as a wrong command line, so the code is 2 although the
    // program had to run once to find out.
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(read_file(folder.file("a.png")), "old contents");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.png"});
}

// An option counts only where it starts a help line: a newline, two blanks, the name and one more
// blank. The last blank keeps --gif from being found in the line of --gif-step, or --video in that
// of --video-codec.
TEST(Help, GivesEveryOptionALineAndThePaletteLog) {
    ScratchFolder folder;
    const ToolResult result = run_tool({"--help"}, folder.path());
    EXPECT_EQ(result.exit_code, 0);
    for (const char* option : {"--program", "--time", "--esc-frame", "--key-frame", "--console-attribute", "--still",
                               "--scale", "--gif", "--from", "--to", "--gif-preset", "--gif-step", "--gif-scale",
                               "--video", "--video-container", "--video-codec", "--video-from", "--video-to",
                               "--video-preset", "--video-scale", "--webp", "--webp-from", "--webp-to", "--webp-preset",
                               "--webp-step", "--webp-scale", "--palette-log", "--closing-png", "--closing-scale",
                               "--closing-text", "--font"})
        EXPECT_NE(result.standard_output.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    // The palette log's format has to be explained as well, and its register notation stands for
    // that here.
    EXPECT_NE(result.standard_output.find("RRGGBB"), std::string::npos);
}

}  // namespace
