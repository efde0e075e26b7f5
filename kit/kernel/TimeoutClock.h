#pragma once
// Deadlines of the kernel's timed waits, on the monotonic clock that system_time() reads.

#include <chrono>

#include "kit/base/BaseDefs.h"

namespace kit_private {

using Clock = std::chrono::steady_clock;

// The time point `timeout` microseconds from now, saturating far in the future.
inline Clock::time_point deadline_after(bigtime_t timeout)
{
    if (timeout <= 0)
        return Clock::now();
    // About 100 years: far enough to be "never" and far from overflowing the clock's range.
    const bigtime_t kNever = bigtime_t(100) * 365 * 24 * 3600 * 1000000;
    if (timeout > kNever)
        timeout = kNever;
    return Clock::now() + std::chrono::microseconds(timeout);
}

// The time point of an absolute system_time() value.
inline Clock::time_point deadline_at(bigtime_t when)
{
    bigtime_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                        Clock::now().time_since_epoch()).count();
    if (when <= now)
        return Clock::now();  // already over; when - now could overflow for a far past
    return deadline_after(when - now);
}

}  // namespace kit_private
