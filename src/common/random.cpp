// The random source's state and its seeding from the time of day.
#include "common/random.h"

#include "platform/platform.h"

namespace common {

std::uint32_t random_seed = 0;

void seed_random_source() {
    const platform::TimeOfDay now = platform::time_of_day();
    random_seed = (std::uint32_t(now.seconds) << 24) | (std::uint32_t(now.hundredths) << 16) |
                  (std::uint32_t(now.hours) << 8) | std::uint32_t(now.minutes);
}

}  // namespace common
