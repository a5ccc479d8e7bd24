// The time of day that seeds the host programs' picture: the clock's, or one pinned at build.
#include "platform/local_time.h"
#include "platform/platform.h"

namespace platform {

TimeOfDay time_of_day() {
#ifdef HOST_TIME_OF_DAY
    return TimeOfDay{HOST_TIME_OF_DAY};  // pinned when the program was built (HOST_TIME)
#else
    return local_time_of_day();
#endif
}

}  // namespace platform
