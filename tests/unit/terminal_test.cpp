// The terminal video's pure parts: cells and their layout, palette sequences, key decoding,
// the palette probe's answers and the frames in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/cell_picture.h"
#include "platform/terminal/escape_sequences.h"
#include "platform/terminal/frame_flow.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/palette_escape.h"
#include "platform/terminal/palette_probe.h"

namespace {

namespace t = platform::terminal;
using platform::DacEntry;

// An OutputBuffer with a small buffer, so that its flushes are exercised, into a string.
struct Collected {
    std::string bytes;
    char storage[7];
    t::OutputBuffer out{storage, sizeof storage,
                        [](const char* data, std::size_t size, void* context) {
                            static_cast<Collected*>(context)->bytes.append(data, size);
                        },
                        this};
    std::string take() {
        out.flush();
        std::string result;
        result.swap(bytes);
        return result;
    }
};

// Large: one of each, made once.
t::CellLayout& layout() {
    static t::CellLayout* made = new t::CellLayout;
    return *made;
}
t::CellScreen& fresh_screen() {
    static t::CellScreen* made = new t::CellScreen;
    made->valid = false;
    made->cursor_row = made->cursor_column = made->foreground = made->background = -1;
    return *made;
}

TEST(TerminalCells, TheLargestFourThirdsPictureThatFitsCentred) {
    struct Case {
        int columns, rows;
        int x, y, width, height;  // in columns and half rows
    };
    const Case cases[] = {
        {320, 120, 0, 0, 320, 240},    // the whole picture, one cell for two pixels
        {400, 150, 40, 30, 320, 240},  // larger, not twice as large: the same, centred
        {640, 240, 0, 0, 640, 480},    // twice in each direction
        {160, 60, 0, 0, 160, 120},     // half: every other pixel
        {200, 120, 0, 45, 200, 150},   // narrow: black above and below
        {80, 24, 8, 0, 64, 48},        // short: black at the sides
        {2000, 1000, 32, 152, 960, 720},  // capped at 1024 x 512 cells, three times
        {0, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        t::lay_out_cells(c.columns, c.rows, layout());
        const auto& p = layout().picture;
        EXPECT_EQ((std::vector<int>{p.x, p.y, p.width, p.height}),
                  (std::vector<int>{c.x, c.y, c.width, c.height}))
            << c.columns << " x " << c.rows;
    }
}

TEST(TerminalCells, RowsRepeatSixOfFiveAndSmallerPicturesSampleTheNearestPixel) {
    // 320 x 120 cells: the columns one to one, each five rows as six dots, the middle twice.
    t::lay_out_cells(320, 120, layout());
    for (int x = 0; x < 320; ++x) ASSERT_EQ(layout().canvas_column[x], x);
    const int pattern[6] = {0, 1, 2, 2, 3, 4};
    for (int y = 0; y < 240; ++y) ASSERT_EQ(layout().canvas_row[y], y / 6 * 5 + pattern[y % 6]) << y;
    // 160 x 60: every other column (a dot's centre falls on the start of an odd column);
    // six dots for ten rows, each the row under its centre.
    t::lay_out_cells(160, 60, layout());
    for (int x = 0; x < 160; ++x) ASSERT_EQ(layout().canvas_column[x], 2 * x + 1);
    const int half_pattern[6] = {0, 2, 4, 5, 7, 9};
    for (int y = 0; y < 120; ++y) ASSERT_EQ(layout().canvas_row[y], y / 6 * 10 + half_pattern[y % 6]) << y;
    // Twice the size: each pixel two columns wide.
    t::lay_out_cells(640, 240, layout());
    for (int x = 0; x < 640; ++x) ASSERT_EQ(layout().canvas_column[x], x / 2);
}

TEST(TerminalCells, EachCellHoldsItsUpperAndLowerPixelWithRegisterZeroAround) {
    static std::uint8_t canvas[320 * 200];
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) canvas[y * 320 + x] = std::uint8_t(1 + (x * 7 + y * 3) % 255);
    auto pixel = [](int x, int y) { return canvas[y * 320 + x]; };
    static t::Cell cells[t::max_cells];

    t::lay_out_cells(320, 120, layout());
    t::fill_cells(canvas, layout(), cells);
    // Cell row 1 holds dots 2 and 3, both canvas row 2; cell row 2 holds rows 3 and 4.
    EXPECT_EQ(cells[0], t::make_cell(pixel(0, 0), pixel(0, 1)));
    EXPECT_EQ(cells[320 + 5], t::make_cell(pixel(5, 2), pixel(5, 2)));
    EXPECT_EQ(cells[2 * 320 + 319], t::make_cell(pixel(319, 3), pixel(319, 4)));
    EXPECT_EQ(cells[119 * 320 + 7], t::make_cell(pixel(7, 198), pixel(7, 199)));

    // 400 x 151: 40 columns of border at the left, 80 at the right... and 31 dots above,
    // so the top picture row shares its cell with the border.
    t::lay_out_cells(400, 151, layout());
    ASSERT_EQ(layout().picture.y, 31);
    t::fill_cells(canvas, layout(), cells);
    EXPECT_EQ(cells[0], t::make_cell(0, 0));
    EXPECT_EQ(cells[15 * 400 + 39], t::make_cell(0, 0));
    EXPECT_EQ(cells[15 * 400 + 40], t::make_cell(0, pixel(0, 0)));
    EXPECT_EQ(cells[16 * 400 + 40], t::make_cell(pixel(0, 1), pixel(0, 2)));
    EXPECT_EQ(cells[16 * 400 + 360], t::make_cell(0, 0));
    EXPECT_EQ(cells[150 * 400 + 100], t::make_cell(0, 0));
}

TEST(TerminalCells, OnlyChangedCellsAreSentWithTheColoursAndMovesTheyNeed) {
    t::CellLayout& small = layout();
    small.columns = 3;
    small.rows = 2;
    t::CellScreen& screen = fresh_screen();
    Collected c;
    t::Cell cells[6] = {t::make_cell(1, 2), t::make_cell(1, 2), t::make_cell(5, 5),
                        t::make_cell(200, 2), t::make_cell(3, 3), t::make_cell(3, 4)};
    EXPECT_EQ(t::encode_changed_cells(cells, small, screen, c.out), 6);
    EXPECT_EQ(c.take(),
              "\033[1H\033[38;5;1;48;5;2m\xE2\x96\x80\xE2\x96\x80\033[48;5;5m "
              "\033[2H\033[38;5;200;48;5;2m\xE2\x96\x80\033[48;5;3m \033[38;5;3;48;5;4m\xE2\x96\x80");

    EXPECT_EQ(t::encode_changed_cells(cells, small, screen, c.out), 0);
    EXPECT_EQ(c.take(), "");

    // One cell, then two in a row with a gap: a move forward within the row.
    cells[1] = t::make_cell(9, 2);
    cells[3] = t::make_cell(4, 4);
    cells[5] = t::make_cell(4, 9);
    EXPECT_EQ(t::encode_changed_cells(cells, small, screen, c.out), 3);
    EXPECT_EQ(c.take(),
              "\033[1;2H\033[38;5;9;48;5;2m\xE2\x96\x80"
              "\033[2H\033[48;5;4m \033[C\033[38;5;4;48;5;9m\xE2\x96\x80");
}

TEST(TerminalPalette, ChangedRegistersGoOutSevenPairsToASequenceWidenedToEightBits) {
    DacEntry registers[256] = {};
    t::SentPalette sent;
    Collected c;
    EXPECT_EQ(t::encode_changed_registers(registers, sent, c.out), 256);
    const std::string all = c.take();
    EXPECT_EQ(all.substr(0, 36), "\033]4;0;rgb:00/00/00;1;rgb:00/00/00;2;");
    EXPECT_EQ(all.substr(all.size() - 19), ";255;rgb:00/00/00\033\\");
    // 37 sequences: 36 of seven pairs and the last of four, each well under every limit seen.
    std::size_t sequences = 0, longest = 0;
    for (std::size_t at = all.find("\033]4;"); at != std::string::npos; at = all.find("\033]4;", at + 1)) {
        const std::size_t end = all.find("\033\\", at);
        ASSERT_NE(end, std::string::npos);
        const std::string body = all.substr(at + 4, end - at - 4);
        const auto pairs = std::count(body.begin(), body.end(), ':');
        EXPECT_LE(pairs, t::pairs_per_sequence) << body;
        longest = std::max(longest, end - at + 2);
        ++sequences;
    }
    EXPECT_EQ(sequences, 37u);
    EXPECT_LE(longest, 200u);
    EXPECT_NE(all.find("6;rgb:00/00/00\033\\\033]4;7;rgb:"), std::string::npos);

    EXPECT_EQ(t::encode_changed_registers(registers, sent, c.out), 0);
    EXPECT_EQ(c.take(), "");

    registers[5] = DacEntry{63, 32, 1};
    registers[200] = DacEntry{16, 0, 47};
    EXPECT_EQ(t::encode_changed_registers(registers, sent, c.out), 2);
    EXPECT_EQ(c.take(), "\033]4;5;rgb:ff/82/04;200;rgb:41/00/be\033\\");

    // Eight changed: seven and one.
    for (int i = 0; i < 8; ++i) registers[10 + i] = DacEntry{1, 1, 1};
    EXPECT_EQ(t::encode_changed_registers(registers, sent, c.out), 8);
    const std::string eight = c.take();
    EXPECT_EQ(eight.substr(eight.size() - 23), "\033\\\033]4;17;rgb:04/04/04\033\\");
}

TEST(TerminalPalette, TheResetIsBareThenListsEveryEntrySevenToASequence) {
    Collected c;
    t::put_palette_reset(c.out);
    const std::string reset = c.take();
    EXPECT_EQ(reset.substr(0, 36), "\033]104\033\\\033]104;0;1;2;3;4;5;6\033\\\033]104;7;");
    EXPECT_EQ(reset.substr(reset.size() - 23), "\033]104;252;253;254;255\033\\");
    // Every entry listed once.
    std::vector<int> listed;
    for (std::size_t at = reset.find("\033]104;"); at != std::string::npos; at = reset.find("\033]104;", at + 1)) {
        std::size_t from = at + 6;
        const std::size_t end = reset.find("\033\\", from);
        int numbers = 0;
        while (from < end) {
            const std::size_t next = std::min(reset.find(';', from), end);
            listed.push_back(std::stoi(reset.substr(from, next - from)));
            ++numbers;
            from = next + 1;
        }
        EXPECT_LE(numbers, t::pairs_per_sequence);
    }
    ASSERT_EQ(listed.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(listed[std::size_t(i)], i);
}

struct Typed : t::DecodedInput {
    std::vector<std::uint16_t> words;
    int reports = 0;
    void key(std::uint16_t word) override { words.push_back(word); }
    void acknowledgement() override { ++reports; }
};

TEST(TerminalKeys, BytesAndSequencesBecomeTheWindowsBiosWords) {
    struct Case {
        std::string bytes;
        std::vector<std::uint16_t> words;
        int acknowledgements = 0;
    };
    const Case cases[] = {
        {"a", {0x1E61}}, {"A", {0x1E41}}, {"z", {0x2C7A}}, {"1", {0x0231}}, {"0", {0x0B30}},
        {"!", {0x0221}}, {" ", {0x3920}}, {"/", {0x352F}}, {"~", {0x297E}},
        {"\r", {0x1C0D}}, {"\t", {0x0F09}}, {"\x7f", {0x0E08}}, {"\x08", {0x0E08}},
        {std::string("\x01", 1), {0x1E01}}, {"\n", {0x240A}},
        {"\x1b", {0x011B}},                   // lone: Esc, once the wait is over
        {"\x1b[A", {0x4800}}, {"\x1bOB", {0x5000}}, {"\x1b[C", {0x4D00}}, {"\x1b[D", {0x4B00}},
        {"\x1b[1;5A", {0x8D00}},              // Ctrl+Up
        {"\x1b[H", {0x4700}}, {"\x1b[4~", {0x4F00}}, {"\x1b[2~", {0x5200}}, {"\x1b[3~", {0x5300}},
        {"\x1b[5~", {0x4900}}, {"\x1b[6~", {0x5100}},
        {"\x1bOP", {0x3B00}}, {"\x1bOS", {0x3E00}}, {"\x1b[15~", {0x3F00}}, {"\x1b[21~", {0x4400}},
        {"\x1b[23~", {0x8500}}, {"\x1b[24~", {0x8600}}, {"\x1b[15;2~", {0x5800}},
        {"\x1b[1;2P", {0x5400}}, {"\x1b[[A", {0x3B00}},  // Shift+F1; the Linux console's F1
        {"\x1b[Z", {0x0F00}},                  // Shift+Tab
        {"\x1bx", {0x2D00}},                   // Alt+x
        {"\x1b[", {0x1A00}},                   // Alt+[ once the wait is over
        {"\x1b\x1b[A", {0x011B, 0x4800}},
        {"ab\x1b[Bc", {0x1E61, 0x3062, 0x5000, 0x2E63}},
        {"\x1b[0n", {}, 1},                    // the status answer: no key
        {"\x1b]4;0;rgb:0000/0000/0000\x1b\\", {}},
        {"\x1b]4;0;rgb:0000/0000/0000\x07q", {0x1071}},
        {"\x1b[?64;1;2c", {}, 1},              // the attributes: a frame's acknowledgement
        {"\x1b[?64;1;2c\x1b[?62c", {}, 2},
        {"\x1b[>1;2c", {}},                    // secondary attributes: not one
        // rxvt-unicode ends an answer with a lone ESC: what follows is read as after any ESC.
        {"\x1b]4;16;rgb:0000/0000/0000\x1bq", {0x1000}},
        {"\x1b]4;16;rgb:0000/0000/0000\x1b\x1b]4;17;rgb:0000/0000/0000\x1b\x1b[?1;2c", {}, 1},
        {"\x1b]4;16;rgb:0000/0000/0000\x1b\x1b[A", {0x4800}},
        {"\x1b[99~", {}},
        {"\xc3\xa9", {}},                      // é: no key of a US keyboard
    };
    for (const Case& c : cases) {
        t::KeyDecoder decoder;
        Typed typed;
        for (char byte : c.bytes) decoder.feed(std::uint8_t(byte), 0, typed);
        if (decoder.deadline_ns() >= 0) decoder.expire(typed);
        EXPECT_EQ(typed.words, c.words) << testing::PrintToString(c.bytes);
        EXPECT_EQ(typed.reports, c.acknowledgements) << testing::PrintToString(c.bytes);
    }
}

TEST(TerminalKeys, AnEscapeAloneIsEscOnlyAfterTheWait) {
    t::KeyDecoder decoder;
    Typed typed;
    decoder.feed(0x1B, 1'000, typed);
    EXPECT_EQ(decoder.deadline_ns(), 1'000 + t::lone_escape_ns);
    decoder.feed('[', 1'000 + t::lone_escape_ns - 1, typed);  // still the sequence
    decoder.feed('A', 1'000 + t::lone_escape_ns - 1, typed);
    EXPECT_EQ(typed.words, (std::vector<std::uint16_t>{0x4800}));
    EXPECT_EQ(decoder.deadline_ns(), -1);
    // Esc, then x typed later: two keys, not Alt+x, even with no expire() between.
    decoder.feed(0x1B, 5'000, typed);
    decoder.feed('x', 5'000 + t::lone_escape_ns, typed);
    EXPECT_EQ(typed.words, (std::vector<std::uint16_t>{0x4800, 0x011B, 0x2D78}));
}

// A terminal's answers to the probe's three rounds: each register's colour in round 0, the
// colours after the set in round 1, after the listed reset in round 2; each round ended by
// the attributes' answer.
struct Rounds {
    platform::Rgb8 colours[3][t::probe_count];
};

std::string answers_of(const char* form, const Rounds& rounds, int count = 3,
                       const char* end = "\x1b\\") {
    std::string bytes;
    char one[64];
    for (int round = 0; round < count; ++round) {
        for (int k = 0; k < t::probe_count; ++k) {
            const platform::Rgb8 c = rounds.colours[round][k];
            if (std::string(form) == "16")
                std::snprintf(one, sizeof one, "\x1b]4;%d;rgb:%02x%02x/%02x%02x/%02x%02x%s", t::probe_registers[k],
                              c.red, c.red, c.green, c.green, c.blue, c.blue, end);
            else
                std::snprintf(one, sizeof one, "\x1b]4;%d;rgb:%02x/%02x/%02x%s", t::probe_registers[k], c.red,
                              c.green, c.blue, end);
            bytes += one;
        }
        bytes += "\x1b[?64;1;2c";
    }
    return bytes;
}

TEST(TerminalProbe, ThePaletteIsUsedOnlyWhereSetsAndListedResetsTakeEffect) {
    platform::Rgb8 first[t::probe_count];
    for (int k = 0; k < t::probe_count; ++k) first[k] = platform::Rgb8{std::uint8_t(k), 0x80, 0xff};
    auto rounds = [&](auto set, auto reset) {
        Rounds made;
        for (int k = 0; k < t::probe_count; ++k) {
            made.colours[0][k] = first[k];
            made.colours[1][k] = set(k);
            made.colours[2][k] = reset(k);
        }
        return made;
    };
    auto chosen = [](int k) { return t::probe_colours[k]; };
    auto original = [&](int k) { return first[k]; };
    const Rounds works = rounds(chosen, original);
    const Rounds ignores_sets = rounds(original, original);                 // Konsole
    const Rounds first_pair_only = rounds([&](int k) { return k ? first[k] : t::probe_colours[0]; },
                                            original);                       // st
    const Rounds no_reset = rounds(chosen, chosen);                         // rxvt-unicode
    struct Case {
        const char* what;
        std::string bytes;
        bool colours, proven;
    };
    const Case cases[] = {
        {"16-bit answers, ST", answers_of("16", works), true, true},
        {"8-bit answers, BEL", answers_of("8", works, 3, "\x07"), true, true},
        {"answers ended with a lone ESC", answers_of("16", works, 3, "\x1b"), true, true},
        {"a key typed among them", "q" + answers_of("16", works), true, true},
        {"sets ignored", answers_of("16", ignores_sets), true, false},
        {"the first pair only", answers_of("16", first_pair_only), true, false},
        {"no OSC 104", answers_of("16", no_reset), true, false},
        {"the set's rounds not answered yet", answers_of("16", works, 1), true, false},
        {"the attributes alone", "\x1b[?1;2c", false, false},
        {"nothing", "", false, false},
        {"a colour cut short", answers_of("16", works).substr(0, 20), false, false},
    };
    for (const Case& c : cases) {
        const t::ProbeAnswers answers =
            t::read_probe_answers(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(t::answers_colours(answers), c.colours) << c.what;
        EXPECT_EQ(t::palette_proven(answers), c.proven) << c.what;
    }

    // Where the palette failed, each register it answered is set back on its own.
    const std::string st = answers_of("16", first_pair_only);
    const t::ProbeAnswers answers = t::read_probe_answers(reinterpret_cast<const std::uint8_t*>(st.data()), st.size());
    Collected c;
    t::put_first_colours(answers, c.out);
    const std::string restore = c.take();
    EXPECT_EQ(restore.substr(0, 46), "\x1b]4;16;rgb:00/80/ff\x1b\\\x1b]4;17;rgb:01/80/ff\x1b\\\x1b]4;");
    EXPECT_EQ(std::count(restore.begin(), restore.end(), ']'), t::probe_count);
}

TEST(TerminalProbe, TheRoundsAskSetAndResetTheProbeRegisters) {
    Collected c;
    t::put_first_round(c.out);
    EXPECT_EQ(c.take(), "\x1b]4;16;?\x1b\\\x1b]4;17;?\x1b\\\x1b]4;18;?\x1b\\\x1b]4;19;?\x1b\\\x1b]4;20;?\x1b\\"
                        "\x1b]4;21;?\x1b\\\x1b]4;22;?\x1b\\\x1b[c");
    t::put_set_round(c.out);
    const std::string set = c.take();
    EXPECT_EQ(set.substr(0, 41), "\x1b]4;16;rgb:13/57/9b;17;rgb:24/68/ac;18;rg");
    EXPECT_NE(set.find(";22;rgb:79/bd/01\x1b\\\x1b]4;16;?"), std::string::npos);
    EXPECT_EQ(set.substr(set.size() - 3), "\x1b[c");
    t::put_reset_round(c.out);
    const std::string reset = c.take();
    EXPECT_EQ(reset.substr(0, 44), "\x1b]104;16;17;18;19;20;21;22\x1b\\\x1b]4;16;?\x1b\\\x1b]4;17");
    EXPECT_EQ(reset.substr(reset.size() - 3), "\x1b[c");
}

TEST(TerminalCells, TheDirectPathWritesEachRegistersColour) {
    // The cube's nearest colours, the grey ramp where it is nearer; never the sixteen.
    struct Nearest {
        std::uint8_t red, green, blue, index;
    };
    const Nearest nearest[] = {
        {0, 0, 0, 16}, {255, 255, 255, 231}, {255, 0, 0, 196}, {0, 95, 135, 24},
        {128, 128, 128, 244}, {8, 8, 8, 232}, {238, 238, 238, 255}, {100, 140, 170, 67},
    };
    for (const Nearest& n : nearest)
        EXPECT_EQ(t::nearest_cube_colour(n.red, n.green, n.blue), n.index) << int(n.red) << " " << int(n.green);

    DacEntry registers[256] = {};
    registers[1] = DacEntry{63, 0, 0};
    registers[2] = DacEntry{0, 32, 63};
    registers[3] = DacEntry{63, 0, 0};  // the same colour as 1
    t::CellLayout& small = layout();
    small.columns = 3;
    small.rows = 1;
    t::Cell cells[3] = {t::make_cell(1, 2), t::make_cell(3, 2), t::make_cell(0, 0)};
    static t::CellColours colours;
    struct Form {
        t::ColourForm form;
        const char* bytes;
    };
    const Form forms[] = {
        {t::ColourForm::truecolour,
         "\x1b[1H\x1b[38;2;255;0;0;48;2;0;130;255m\xE2\x96\x80\xE2\x96\x80\x1b[48;2;0;0;0m "},
        {t::ColourForm::cube, "\x1b[1H\x1b[38;5;196;48;5;33m\xE2\x96\x80\xE2\x96\x80\x1b[48;5;16m "},
    };
    for (const Form& f : forms) {
        t::CellScreen& screen = fresh_screen();
        Collected c;
        t::use_registers(registers, f.form, colours);
        EXPECT_EQ(t::encode_changed_cells(cells, small, colours, screen, c.out), 3);
        EXPECT_EQ(c.take(), f.bytes);
        // A palette turn: the cells of the colours that changed are written again, the
        // others not; a register changed to a colour the cell already shows, neither.
        registers[2] = DacEntry{0, 0, 63};
        registers[0] = DacEntry{0, 0, 0};
        t::use_registers(registers, f.form, colours);
        EXPECT_EQ(t::encode_changed_cells(cells, small, colours, screen, c.out), 2);
        c.take();
        registers[2] = DacEntry{0, 32, 63};
    }
}

TEST(TerminalFlow, TwoFramesInFlightThenWaitForAnAnswer) {
    t::FrameFlow flow;
    flow.expect_answers();  // the terminal answered the palette query
    EXPECT_TRUE(flow.may_send(0));
    flow.sent(0);
    EXPECT_TRUE(flow.may_send(1));
    flow.sent(1);
    EXPECT_FALSE(flow.may_send(2));  // a slow link: this frame is skipped
    flow.acknowledged(3);
    EXPECT_TRUE(flow.may_send(3));
    flow.sent(3);
    // A slow answer is waited for, not taken as lost...
    EXPECT_FALSE(flow.may_send(3 + t::silent_patience_ns));
    EXPECT_FALSE(flow.may_send(3 + t::answered_patience_ns - 1));
    // ...until the terminal seems to have been reset.
    EXPECT_TRUE(flow.may_send(3 + t::answered_patience_ns));
    flow.sent(3 + t::answered_patience_ns);
    EXPECT_EQ(flow.in_flight(), 1);
}

TEST(TerminalFlow, FramesSentToASilentTerminalStayCountedUntilItsAnswersCome) {
    t::FrameFlow flow;
    flow.sent(0);
    flow.sent(0);
    EXPECT_FALSE(flow.may_send(t::silent_patience_ns - 1));
    EXPECT_TRUE(flow.may_send(t::silent_patience_ns));
    flow.sent(t::silent_patience_ns);
    flow.sent(2 * t::silent_patience_ns);
    EXPECT_EQ(flow.in_flight(), 4);
    // The answers were only slow (a large first frame over a slow link): the four frames
    // must all be answered before the next one goes, so no queue is left behind.
    const std::int64_t later = 2 * t::silent_patience_ns + 1;
    for (int answer = 0; answer < 2; ++answer) flow.acknowledged(later);
    EXPECT_FALSE(flow.may_send(later));
    flow.acknowledged(later);
    EXPECT_TRUE(flow.may_send(later));
}

// Output cut short: what it leaves open decides whether a terminator must follow (only a
// string's), across the pieces the output goes out in.
TEST(TerminalCut, WhatCutOutputLeavesOpen) {
    using Open = platform::terminal::escape::Open;
    const struct {
        const char* name;
        Open before;
        std::string_view bytes;
        Open open;
    } cases[] = {
        {"text", Open::nothing, "\xe2\x96\x80\xe2\x96\x80", Open::nothing},
        {"a whole control sequence", Open::nothing, "ab\x1b[38;5;12m", Open::nothing},
        {"inside a control sequence", Open::nothing, "ab\x1b[38;2;1", Open::control},
        {"an ESC last", Open::nothing, "\x1b[H\x1b", Open::escape},
        {"inside a palette string", Open::nothing, "\x1b[H\x1b]4;12;rgb:ff/0", Open::string},
        {"a string ended by ST", Open::nothing, "\x1b]4;12;rgb:ff/00/ff\x1b\\", Open::nothing},
        {"a string ended by BEL", Open::nothing, "\x1b]4;12;rgb:ff/00/ff\x07x", Open::nothing},
        {"a string ended by ST, a sequence cut", Open::nothing, "\x1b]104\x1b\\\x1b[", Open::control},
        {"a string from the piece before", Open::string, "12;rgb:ff/00/ff;13;", Open::string},
        {"a string from before, ended by BEL", Open::string, "ff/00/ff\x07\xe2\x96\x80", Open::nothing},
        {"a control sequence from before, ended", Open::control, "5;12m\xe2\x96\x80", Open::nothing},
        {"a control sequence from before, still going", Open::control, ";5;", Open::control},
        {"an ESC from before, then a string", Open::escape, "]4;1;rgb:", Open::string},
        {"nothing sent", Open::string, "", Open::string},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::terminal::escape::open_after(c.before, c.bytes), c.open) << c.name;
}

}  // namespace
