// The time of day that seeds the picture on Windows: the local clock's, or one pinned at build.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

TimeOfDay time_of_day() {
#ifdef HOST_TIME_OF_DAY
    return TimeOfDay{HOST_TIME_OF_DAY};  // pinned when the program was built (HOST_TIME)
#else
    SYSTEMTIME now;
    GetLocalTime(&now);
    return TimeOfDay{std::uint8_t(now.wHour), std::uint8_t(now.wMinute),
                     std::uint8_t(now.wSecond > 59 ? 59 : now.wSecond), std::uint8_t(now.wMilliseconds / 10)};
#endif
}

}  // namespace platform
