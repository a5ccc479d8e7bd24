// The command line's values: times of day, frames and landmarks, options that conflict.
#include <gtest/gtest.h>

#include "errors.h"
#include "frame_ref.h"
#include "options.h"
#include "time_of_day.h"

namespace {

using capture::UsageError;

TEST(TimeOfDay, AcceptsEveryFieldAtItsLimits) {
    struct Case {
        const char* text;
        int hours, minutes, seconds, hundredths;
    };
    // The cases take in the lowest and highest value of each field, and 07:05:09.01 has a leading
    // zero in each.
    for (const Case& c : {Case{"00:00:00.00", 0, 0, 0, 0}, Case{"23:59:59.99", 23, 59, 59, 99},
                          Case{"12:34:56.78", 12, 34, 56, 78}, Case{"07:05:09.01", 7, 5, 9, 1}}) {
        const platform::TimeOfDay time = capture::parse_time_of_day(c.text);
        EXPECT_EQ(time.hours, c.hours) << c.text;
        EXPECT_EQ(time.minutes, c.minutes) << c.text;
        EXPECT_EQ(time.seconds, c.seconds) << c.text;
        EXPECT_EQ(time.hundredths, c.hundredths) << c.text;
        // Formatting has to give back the exact text, so a 7 must come out as 07.
        EXPECT_EQ(capture::format_time_of_day(time), c.text);
    }
}

TEST(TimeOfDay, RejectsAnythingElseNamingTheFault) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The first three have the right shape and a field one past its limit, so the message names
    // that field. The others break the shape itself: a missing digit or field, an extra digit,
    // wrong separators, a letter, a sign in place of a digit, and no text.
    for (const Case& c : {Case{"24:00:00.00", "hours must be 00..23"}, Case{"12:60:00.00", "minutes must be 00..59"},
                          Case{"12:00:60.00", "seconds must be 00..59"}, Case{"1:02:03.04", "expected HH:MM:SS.CC"},
                          Case{"12:34:56", "expected HH:MM:SS.CC"}, Case{"12:34:56.789", "expected HH:MM:SS.CC"},
                          Case{"12-34-56.78", "expected HH:MM:SS.CC"}, Case{"12:34:5a.78", "expected HH:MM:SS.CC"},
                          Case{"+2:34:56.78", "expected HH:MM:SS.CC"}, Case{"", "expected HH:MM:SS.CC"}}) {
        // EXPECT_THROW would check the type alone; catching the error here lets its message be
        // compared too. An exception of another type is not caught and fails the test.
        try {
            capture::parse_time_of_day(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.text << ": " << error.what();
        }
    }
}

TEST(FrameRef, NumbersAndLandmarksResolveAgainstTheRun) {
    // The shape is filled in by hand, so landmarks are resolved without running a program.
    capture::RunShape shape;
    shape.last_frame = 892;
    shape.show_frame = 193;
    struct Case {
        const char* text;
        std::uint64_t frame;
    };
    // Offsets count from the landmark: show+507 is 193 + 507 = 700, show-192 is frame 1, the
    // lowest allowed, and last-1 is 891.
    for (const Case& c : {Case{"1", 1}, Case{"892", 892}, Case{"show", 193}, Case{"show+507", 700},
                          Case{"show-192", 1}, Case{"last", 892}, Case{"last-1", 891}}) {
        EXPECT_EQ(capture::resolve_frame(capture::parse_frame_ref(c.text, "--still"), shape, "--still"), c.frame)
            << c.text;
    }
    // These are well formed but fall just outside 1 to 892: show+700 and last+1 both come to 893,
    // and show-193 comes to 0.
    for (const char* outside : {"893", "show+700", "show-193", "last+1"})
        EXPECT_THROW(capture::resolve_frame(capture::parse_frame_ref(outside, "--still"), shape, "--still"),
                     UsageError)
            << outside;
    // These fail in parsing, before any shape is known. A plain 0 is among them because frames
    // count from 1, and the last has eleven digits, more than 32 bits can hold.
    for (const char* malformed : {"0", "", "-3", "show+", "show*2", "shows", "last+-1", "1.5", "12345678901"})
        EXPECT_THROW(capture::parse_frame_ref(malformed, "--still"), UsageError) << malformed;
}

TEST(Options, DefaultsAndConflicts) {
    const capture::CaptureOptions advert = capture::parse_options({"--still", "show:a.png"});
    EXPECT_EQ(advert.run.key_frame, 700u) << "one whole cycle of the show loop";
    // This case also covers the --name=value form, and shows that the default key frame depends on
    // the program.
    EXPECT_EQ(capture::parse_options({"--program=tiletest", "--still", "1:a.png"}).run.key_frame, 70u);
    const capture::CaptureOptions scaled = capture::parse_options({"--scale", "4:3", "--still", "2:a.png"});
    // The factors 5 and 6 turn 320 x 200 into 1600 x 1200, which is 4:3 in square pixels.
    EXPECT_EQ(scaled.still_scale.horizontal, 5);
    EXPECT_EQ(scaled.still_scale.vertical, 6);
    EXPECT_EQ(scaled.look, platform::look::Look::sharp);
    const capture::CaptureOptions crt =
        capture::parse_options({"--look=crt", "--video", "a.webm", "--webp", "a.webp", "--gif", "a.gif", "--from", "1", "--to", "2"});
    // A single --look has to reach the separate settings of each output, so all three are checked.
    EXPECT_EQ(crt.video->look, platform::look::Look::crt);
    EXPECT_EQ(crt.webp->look, platform::look::Look::crt);
    EXPECT_EQ(crt.gif->look, platform::look::Look::crt);

    // Each row is a whole command line. Most carry a valid --still beside the fault, so that the
    // refusal cannot come from having nothing to capture.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {},                                                      // nothing to capture
             {"--still", "1:a.png", "--still", "2:a.png"},            // one file twice
             {"--gif", "a.gif"},                                      // no range
             {"--gif", "a.gif", "--gif-preset", "cycle", "--from", "1"},
             {"--gif", "a.gif", "--gif-preset", "loop"},
             {"--program", "tiletest", "--gif", "a.gif", "--gif-preset", "intro"},
             {"--from", "1", "--to", "2", "--still", "1:a.png"},      // a range without --gif
             {"--still", "a.png"},
             {"--scale", "0", "--still", "1:a.png"},
             {"--scale", "16:9", "--still", "1:a.png"},
             {"--console-attribute", "8f", "--still", "1:a.png"},
             {"--esc-frame", "-1", "--still", "1:a.png"},
             {"--program", "dos", "--still", "1:a.png"},
             {"--still"},
             {"stray", "--still", "1:a.png"},
             {"--bogus", "--still", "1:a.png"},
             {"--look", "CRT", "--still", "1:a.png"},                 // sharp or crt only
             {"--look", "sharp", "--palette-log", "a.txt"},           // no picture to shape
         }) {
        // The first row is empty, so bad[0] may be read for the message only after that check.
        EXPECT_THROW(capture::parse_options(bad), UsageError) << (bad.empty() ? "(none)" : bad[0]);
    }
}

}  // namespace
