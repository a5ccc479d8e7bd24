// Fuzz target: the capture tool's --time parser. What it accepts reads back as itself (every
// time of day has one spelling); what it refuses raises UsageError alone, in one line that
// starts with "--time: " and holds no control bytes.
#include <string>

#include "errors.h"
#include "fuzz_check.h"
#include "time_of_day.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text == "now") return 0;  // the clock's time, which has nothing to read back
    try {
        const platform::TimeOfDay time = capture::parse_time_of_day(text);
        FUZZ_CHECK(time.hours < 24 && time.minutes < 60 && time.seconds < 60 && time.hundredths < 100,
                   "'%s' accepted out of range", text.c_str());
        const std::string back = capture::format_time_of_day(time);
        FUZZ_CHECK(back == text, "'%s' reads back as '%s'", text.c_str(), back.c_str());
    } catch (const capture::UsageError& error) {
        const std::string message = error.what();
        FUZZ_CHECK(message.rfind("--time: ", 0) == 0, "message '%s'", message.c_str());
        for (char c : message)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control byte in the message");
    }
    return 0;
}
