// advert run whole on the headless machine: phase by phase, its keys, its screen, its ends.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "advert/advert.h"
#include "common/phone.h"
#include "display/display.h"
#include "lettering/logo.h"
#include "lettering/strips.h"
#include "platform/headless/headless.h"

namespace {

namespace headless = platform::headless;
using platform::DacEntry;
using Registers = std::array<DacEntry, 256>;
using Canvas = std::vector<std::uint8_t>;

constexpr std::uint16_t esc = 0x011B;

struct Key {
    std::uint64_t frame;
    std::uint16_t word;  // 0 here with ctrl_break set: a Ctrl-Break
    bool ctrl_break = false;
};

// What a run showed: the registers at every retrace (index frame - 1), the canvas once the
// build was done (frame 1) and at the last retrace, and when the mode switches and the pause
// came.
struct Record {
    int exit_code = 0;
    std::vector<Registers> registers;
    Canvas built, last;
    std::vector<std::pair<std::uint8_t, std::uint64_t>> mode_switches;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> delays;
};

Record play(const std::vector<Key>& keys, headless::Options options = {}) {
    headless::reset(options);
    for (const Key& key : keys) {
        if (key.ctrl_break)
            headless::schedule_ctrl_break(key.frame);
        else
            headless::schedule_key(key.frame, key.word);
    }
    Record record;
    headless::set_observer(
        {[&record](std::uint64_t frame) {
             Registers now;
             std::memcpy(now.data(), platform::dac_registers, sizeof now);
             record.registers.push_back(now);
             if (headless::video_mode() != 0x13) return;
             record.last.assign(platform::video_memory, platform::video_memory + 65536);
             if (frame == 1) record.built = record.last;
         },
         [&record](std::uint8_t mode) { record.mode_switches.push_back({mode, headless::frame()}); },
         [&record](std::uint32_t ms) { record.delays.push_back({ms, headless::frame()}); }});
    record.exit_code = headless::run(advert::run);
    return record;
}

bool picture_black(const Registers& r) {
    for (int i = 2; i <= 255; ++i)
        if (r[std::size_t(i)] != DacEntry{0, 0, 0}) return false;
    return true;
}
// Registers 2..255 of `later` are those of `earlier` turned by `steps` places.
bool rotated(const Registers& earlier, const Registers& later, int steps) {
    for (int i = 2; i <= 255; ++i)
        if (later[std::size_t(i)] != earlier[std::size_t((i - 2 + steps) % 254 + 2)]) return false;
    return true;
}

// Register 1's gray level at each retrace, as the phases make it: the logo rising for 64
// frames, falling for 128 as the picture fades in, black for 2 frames a show-loop turn,
// flaring to 62 for 128 frames of fade-out, falling for 63, then 1 wait before text mode.
std::vector<int> expected_logo_levels(int turns) {
    std::vector<int> levels;
    for (int f = 1; f <= 64; ++f) levels.push_back(std::max(f - 2, 0));
    for (int f = 0; f < 128; ++f) levels.push_back(f < 2 ? 63 : 64 - f / 2);
    for (int f = 0; f < 2 * turns; ++f) levels.push_back(0);
    for (int f = 0; f < 128; ++f) levels.push_back(std::max(f / 2 - 2, 0));
    for (int k = 0; k < 63; ++k) levels.push_back(k == 0 ? 62 : 63 - k);
    levels.push_back(0);
    return levels;
}

TEST(AdvertRun, EachPhaseTakesItsRetraceWaitsAndEscEndsTheShow) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int turns;
    };
    const Case cases[] = {
        {"Esc typed during the build: read in the first turn", {{0, esc}}, 1},
        {"Esc typed during the fade-in", {{100, esc}}, 1},
        {"keys before the Esc are read one per turn", {{0, 0x1E61}, {0, 0x3062}, {0, esc}}, 3},
        {"a key whose scan code is 27 ends the loop one turn after its 0", {{0, 0x1B00}}, 2},
        {"Esc typed during the show", {{250, esc}}, 29},
    };
    for (const Case& c : cases) {
        const Record run = play(c.keys);
        const std::uint64_t end = 384 + 2 * std::uint64_t(c.turns);
        EXPECT_EQ(run.exit_code, 0) << c.what;
        EXPECT_EQ(headless::frame(), end) << c.what;
        ASSERT_EQ(run.mode_switches.size(), 2u) << c.what;
        EXPECT_EQ(run.mode_switches[0], std::make_pair(std::uint8_t(0x13), std::uint64_t(0))) << c.what;
        EXPECT_EQ(run.mode_switches[1], std::make_pair(std::uint8_t(3), end)) << c.what;
        ASSERT_EQ(run.delays.size(), 1u) << c.what;
        EXPECT_EQ(run.delays[0], std::make_pair(std::uint32_t(200), end - 1)) << "the pause follows the last fade wait";

        std::vector<int> logo;
        for (const Registers& r : run.registers) {
            logo.push_back(r[1].red);
            EXPECT_TRUE(r[1].red == r[1].green && r[1].green == r[1].blue) << "the logo is gray";
            EXPECT_TRUE(r[0] == (DacEntry{0, 0, 0})) << "register 0 stays black";
        }
        EXPECT_EQ(logo, expected_logo_levels(c.turns)) << c.what;

        // Unseen until the picture fades in: every register black but the logo's through
        // the logo fade; the show loop turns one place per turn; all black after the fade.
        for (std::size_t f = 0; f < 65; ++f) ASSERT_TRUE(picture_black(run.registers[f])) << c.what << " frame " << f + 1;
        EXPECT_FALSE(picture_black(run.registers[192]));
        const std::size_t fade_out = 192 + 2 * std::size_t(c.turns);
        EXPECT_TRUE(rotated(run.registers[192], run.registers[fade_out], c.turns)) << c.what;
        for (std::size_t f = fade_out + 128; f < run.registers.size(); ++f)
            ASSERT_TRUE(picture_black(run.registers[f])) << c.what << " frame " << f + 1;
    }
}

std::uint32_t fnv1a(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

TEST(AdvertRun, BuildsTheWholePictureUnseenAndNeverTouchesItAgain) {
    const Record run = play({{0, esc}});
    ASSERT_EQ(run.built.size(), 65536u);
    EXPECT_EQ(run.built, run.last) << "the canvas does not change after the build";
    EXPECT_EQ(fnv1a(run.built.data(), 64000), 0x35A7A82Fu) << "the picture at 12:34:56.78";

    // The logo, as drawn alone, stands 30 columns right with every byte 1.
    headless::reset();
    display::set_video_mode(display::graphics_mode);
    lettering::draw_block_logo();
    unsigned logo_pixels = 0;
    for (unsigned offset = 0; offset < 64000; ++offset)
        if (platform::video_memory[offset] == 1) {
            ++logo_pixels;
            ASSERT_EQ(run.built[offset + 30], 1) << offset % 320 + 30 << "," << offset / 320;
        }
    EXPECT_GT(logo_pixels, 0u);
    // The strips, as drawn alone, fill the margins, which hold nothing else.
    std::memset(platform::video_memory, 0, 65536);
    lettering::draw_left_strip();
    lettering::draw_right_strip();
    for (unsigned offset = 0; offset < 65536; ++offset) {
        const unsigned x = offset % 320, y = offset / 320;
        if (x < 30 || x >= 290 || y < 2 || y >= 195) {
            ASSERT_EQ(run.built[offset], platform::video_memory[offset]) << x << "," << y;
        }
    }
}

TEST(AdvertRun, SameTimeOfDaySamePictureWhateverTheKeys) {
    headless::Options later;
    later.console_attribute = 0x17;
    const Record first = play({{0, esc}});
    const Record second = play({{300, esc}}, later);
    EXPECT_EQ(first.built, second.built);
    headless::Options other_time;
    other_time.time = {12, 34, 56, 79};
    EXPECT_NE(play({{0, esc}}, other_time).built, first.built);
}

// The closing screen as the viewer sees it: each row's text, and below it one letter per
// character for its colour: W white, B light blue, C light cyan, R light red, Y yellow.
struct ScreenRow {
    std::string text, colours;
};
std::vector<ScreenRow> closing_rows() {
    const std::string number = std::string("(") + common::phone_area_code + "-" + common::phone_exchange + "-" +
                               common::phone_line + ").";
    const std::string d1 = "  Specializing in programming and demo/intro files, help, and discussion.  Tons";
    const std::string d2 = "of files, CD-Rom, and many users (some of which know what they're talking about";
    const std::string d3 = ":) ) who can help/talk with you about coding.";
    auto white = [](const std::string& s) { return std::string(s.size(), 'W'); };
    return {
        {"  Call Corvisham BBS " + number, "WWWWWWWBBBBBBBBBBBBBBWRRRWRRRWRRRRWW"},
        {"", ""},
        {d1, white(d1)},
        {d2, white(d2)},
        {d3, white(d3)},
        {"", ""},
        {"KVD is a distribution site for:", "BBBB" + white("is a distribution site for:")},
        {"  Halvorsk", "YYYYYYYYYY"},
        {"  RZB", "YYYYY"},
        {"  Dunmarrow", "YYYYYYYYYYY"},
        {"  BRU-KEZ", "YYYYYYYYY"},
        {"  Glimmerfell", "YYYYYYYYYYYYY"},
        {"  XKN", "YYYYY"},
        {"", ""},
        {"  -- Oskrel / Halvorsk", "WWWWWBBBBBBBCCBBBBBBBB"},
    };
}

int colour_number(char letter) {
    switch (letter) {
    case 'W': return 15;
    case 'B': return 9;
    case 'C': return 11;
    case 'R': return 12;
    case 'Y': return 14;
    }
    return -1;
}

TEST(ClosingScreen, EveryCellInItsColourOnTheStartingBackground) {
    // The console's colours at start: the cell under the cursor without its blink bit.
    const std::uint8_t start_attributes[] = {0x07, 0x17, 0x9E};
    for (std::uint8_t attribute : start_attributes) {
        headless::Options options;
        options.console_attribute = attribute;
        const Record run = play({{0, esc}}, options);
        ASSERT_EQ(run.exit_code, 0);
        const int background = (attribute >> 4) & 0x07;
        const int start_foreground = attribute & 0x0F;
        const std::vector<ScreenRow> rows = closing_rows();
        ASSERT_EQ(rows[0].text.size(), rows[0].colours.size());
        const headless::TextCell* screen = headless::text_screen();
        for (int y = 0; y < headless::text_rows; ++y)
            for (int x = 0; x < headless::text_columns; ++x) {
                const headless::TextCell cell = screen[y * headless::text_columns + x];
                const ScreenRow* row = y < int(rows.size()) ? &rows[std::size_t(y)] : nullptr;
                const bool written = row && x < int(row->text.size());
                const char expected = written ? row->text[std::size_t(x)] : ' ';
                const int foreground = written ? colour_number(row->colours[std::size_t(x)]) : start_foreground;
                ASSERT_EQ(cell.character, expected) << "row " << y + 1 << " column " << x + 1;
                ASSERT_EQ(cell.attribute, background << 4 | foreground)
                    << "attribute " << int(attribute) << ", row " << y + 1 << " column " << x + 1;
            }
        EXPECT_EQ(headless::cursor_row(), 15) << "column 1 of row 16";
        EXPECT_EQ(headless::cursor_column(), 0);
        EXPECT_EQ(headless::text_foreground(), 9) << "light blue at the end";
    }
}

TEST(CtrlBreak, EndsTheRunWith255WhereverItComes) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::uint64_t last_frame;
        bool in_text_mode;
    };
    const Case cases[] = {
        {"during the build: at the first show-loop turn", {{0, 0, true}}, 194, false},
        {"during the fade-in: at the first show-loop turn", {{100, 0, true}}, 194, false},
        {"during the show loop: at its next key test", {{250, 0, true}}, 250, false},
        {"during the fade-out: at the closing screen's first write", {{0, esc}, {300, 0, true}}, 386, true},
        {"during the return to text mode", {{0, esc}, {386, 0, true}}, 386, true},
    };
    for (const Case& c : cases) {
        const Record run = play(c.keys);
        EXPECT_EQ(run.exit_code, 255) << c.what;
        EXPECT_EQ(headless::frame(), c.last_frame) << c.what;
        if (c.in_text_mode) {
            EXPECT_EQ(headless::video_mode(), 3) << c.what;
            EXPECT_EQ(headless::delayed_ms(), 200u) << c.what;
            const headless::TextCell* screen = headless::text_screen();
            std::string row1, row2;
            for (int x = 0; x < headless::text_columns; ++x) {
                row1 += screen[x].character;
                row2 += screen[headless::text_columns + x].character;
            }
            EXPECT_EQ(row1, "  Call ^C" + std::string(71, ' ')) << c.what;
            EXPECT_EQ(row2, std::string(80, ' ')) << c.what;
            EXPECT_EQ(headless::cursor_row(), 1) << c.what;
            EXPECT_EQ(headless::cursor_column(), 0) << c.what;
        } else {
            EXPECT_EQ(headless::video_mode(), 0x13) << "the display stays in graphics mode: " << c.what;
            EXPECT_EQ(headless::delayed_ms(), 0u) << c.what;
            EXPECT_EQ(run.mode_switches.size(), 1u) << c.what;
            // "^C" in colour 15 at the top-left of the picture: the caret's second row.
            EXPECT_EQ(platform::video_memory[1 * 320 + 2], 15) << c.what;
            EXPECT_EQ(platform::video_memory[0 * 320 + 8 + 2], 15) << c.what;
        }
    }
    // Before the show, the break waits for the first turn's two waits and one rotation.
    const Record run = play({{0, 0, true}});
    Registers at_exit;
    std::memcpy(at_exit.data(), platform::dac_registers, sizeof at_exit);
    EXPECT_TRUE(rotated(run.registers[192], at_exit, 1));
}

}  // namespace
