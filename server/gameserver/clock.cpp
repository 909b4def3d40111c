/*
 * Truncates the system clock to whole seconds, so 12.9 reads as 12.
 */
#include "gameserver/clock.h"

#include <chrono>

namespace gameserver {

std::int64_t SystemClock::now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace gameserver
