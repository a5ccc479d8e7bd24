// The local time of day from the clock of a hosted system: for the backends and tools on one.
#pragma once

#include <time.h>

#include "platform/platform.h"

namespace platform {

// The wall clock's local time, the hundredths truncated; a leap second reads as second 59.
inline TimeOfDay local_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{std::uint8_t(local.tm_hour), std::uint8_t(local.tm_min),
                     std::uint8_t(local.tm_sec > 59 ? 59 : local.tm_sec),
                     std::uint8_t(now.tv_nsec / 10'000'000)};
}

}  // namespace platform
