#pragma once
// BLocker: a recursive, fair lock that knows the thread holding it.
//
// The owner may lock again; each Lock is matched by an Unlock, and the lock is free once the count
// falls to 0. Waiting threads get the lock in the order they asked for it: an Unlock that frees
// the lock hands it straight to the longest waiter, so a thread that unlocks and at once locks
// again (a message loop between two messages) cannot starve another thread waiting for it.
// Unlock by a thread that does not hold the lock is a programming error (asserted) and does
// nothing. fMutex guards the owner, the count and the waiters; the owner is also readable
// without it (LockingThread, IsLocked), hence the atomic.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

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
    // or less and a lock held by another thread).
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();

    // True when the calling thread holds the lock.
    bool IsLocked() const;
    // The thread holding the lock, or -1.
    thread_id LockingThread() const;
    // How many times the holder has locked it (0 when free).
    int32 CountLocks() const;
    // How many threads are waiting in line for the lock.
    int32 CountWaiters() const;
    const char *Name() const { return fName; }

private:
    struct Waiter {
        thread_id thread;
        bool granted;
    };

    mutable std::mutex fMutex;
    std::condition_variable fGranted;
    std::deque<Waiter *> fWaiters;
    std::atomic<thread_id> fOwner{-1};
    int32 fCount = 0;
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
