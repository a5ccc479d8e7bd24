// The time of day that seeds a captured run: strict HH:MM:SS.CC parsing, and "now".
#pragma once

#include <string>

#include "platform/platform.h"

namespace capture {

// Called by the option parser. Accepts exactly HH:MM:SS.CC with two digits each, hours 00..23,
// minutes and seconds 00..59, hundredths 00..99 (the build's rule, scripts/time-of-day.sh),
// or the word "now" for the local time.
// Throws UsageError naming what is wrong.
platform::TimeOfDay parse_time_of_day(const std::string& text);

// Called for messages and the palette log's header: "12:34:56.78".
std::string format_time_of_day(platform::TimeOfDay time);

}  // namespace capture
