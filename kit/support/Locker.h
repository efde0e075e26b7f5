#pragma once
// BLocker: a recursive lock that knows the thread holding it.
//
// The owner may lock again; each Lock is matched by an Unlock, and the lock is free once the count
// falls to 0. Unlock by a thread that does not hold the lock is a programming error (asserted) and
// does nothing. The owner and count are written only by the owning thread while it holds the
// mutex; other threads read them (LockingThread) without the mutex, hence the atomics.

#include <pthread.h>

#include <atomic>

#include "kit/support/SupportDefs.h"

class BLocker {
public:
    BLocker();
    explicit BLocker(const char *name);
    ~BLocker();

    BLocker(const BLocker &) = delete;
    BLocker &operator=(const BLocker &) = delete;

    // Blocks until the calling thread holds the lock. Always true.
    bool Lock();
    // Waits at most timeout microseconds: B_OK, or B_TIMED_OUT (B_WOULD_BLOCK for a timeout of 0
    // and a lock held by another thread).
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();

    // True when the calling thread holds the lock.
    bool IsLocked() const;
    // The thread holding the lock, or -1.
    thread_id LockingThread() const;
    // How many times the holder has locked it (0 when free; meaningful to the holder).
    int32 CountLocks() const;
    const char *Name() const { return fName; }

private:
    void Acquired();

    pthread_mutex_t fMutex;
    std::atomic<thread_id> fOwner{-1};
    std::atomic<int32> fCount{0};
    char fName[32];
};

// Holds a BLocker for a scope.
class BAutolock {
public:
    explicit BAutolock(BLocker &locker) : fLocker(&locker), fLocked(locker.Lock()) {}
    explicit BAutolock(BLocker *locker) : fLocker(locker), fLocked(locker && locker->Lock()) {}
    ~BAutolock() { if (fLocked) fLocker->Unlock(); }
    BAutolock(const BAutolock &) = delete;
    BAutolock &operator=(const BAutolock &) = delete;
    bool IsLocked() const { return fLocked; }

private:
    BLocker *fLocker;
    bool fLocked;
};
