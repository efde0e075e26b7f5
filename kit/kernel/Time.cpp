// Time, atomics and signals.

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "kit/kernel/OS.h"

bigtime_t system_time()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return bigtime_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

status_t snooze(bigtime_t microseconds)
{
    if (microseconds <= 0)
        return B_OK;
    struct timespec ts;
    ts.tv_sec = microseconds / 1000000;
    ts.tv_nsec = (microseconds % 1000000) * 1000;
    // Sleep the whole duration even when a signal interrupts the wait.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return B_OK;
}

int32 atomic_add(int32 *variable, int32 value)
{
    return std::atomic_ref<int32>(*variable).fetch_add(value);
}

int64 atomic_add64(int64 *variable, int64 value)
{
    return std::atomic_ref<int64>(*variable).fetch_add(value);
}

int32 atomic_get(int32 *variable)
{
    return std::atomic_ref<int32>(*variable).load();
}

void atomic_set(int32 *variable, int32 value)
{
    std::atomic_ref<int32>(*variable).store(value);
}

status_t send_signal(pid_t target, int sig)
{
    // 0 would mean "our own group" to kill(); callers must name the process or group.
    if (target == 0)
        return B_BAD_TEAM_ID;
    if (kill(target, sig) == 0)
        return B_OK;
    switch (errno) {
    case ESRCH: return B_BAD_TEAM_ID;
    case EPERM: return B_PERMISSION_DENIED;
    case EINVAL: return B_BAD_VALUE;
    default: return B_ERROR;
    }
}
