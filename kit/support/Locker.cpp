#include "kit/support/Locker.h"

#include <time.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "kit/kernel/OS.h"

BLocker::BLocker() : BLocker("some BLocker") {}

BLocker::BLocker(const char *name)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&fMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    strncpy(fName, name != nullptr ? name : "", sizeof fName - 1);
    fName[sizeof fName - 1] = '\0';
}

BLocker::~BLocker()
{
    pthread_mutex_destroy(&fMutex);
}

void BLocker::Acquired()
{
    if (fCount.load(std::memory_order_relaxed) == 0)
        fOwner.store(find_thread(nullptr), std::memory_order_relaxed);
    fCount.fetch_add(1, std::memory_order_relaxed);
}

bool BLocker::Lock()
{
    pthread_mutex_lock(&fMutex);
    Acquired();
    return true;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
    int err;
    if (timeout == B_INFINITE_TIMEOUT) {
        err = pthread_mutex_lock(&fMutex);
    } else if (timeout <= 0) {
        err = pthread_mutex_trylock(&fMutex);
        if (err == EBUSY)
            return B_WOULD_BLOCK;
    } else {
        struct timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeout / 1000000;
        deadline.tv_nsec += (timeout % 1000000) * 1000;
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec++;
            deadline.tv_nsec -= 1000000000;
        }
        err = pthread_mutex_clocklock(&fMutex, CLOCK_MONOTONIC, &deadline);
    }
    if (err == ETIMEDOUT)
        return B_TIMED_OUT;
    if (err != 0)
        return B_ERROR;
    Acquired();
    return B_OK;
}

void BLocker::Unlock()
{
    if (!IsLocked()) {
        assert(!"BLocker unlocked by a thread that does not hold it");
        return;
    }
    if (fCount.fetch_sub(1, std::memory_order_relaxed) == 1)
        fOwner.store(-1, std::memory_order_relaxed);
    pthread_mutex_unlock(&fMutex);
}

bool BLocker::IsLocked() const
{
    return fOwner.load(std::memory_order_relaxed) == find_thread(nullptr);
}

thread_id BLocker::LockingThread() const
{
    return fOwner.load(std::memory_order_relaxed);
}

int32 BLocker::CountLocks() const
{
    return fCount.load(std::memory_order_relaxed);
}
