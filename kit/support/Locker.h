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
//
// Ending. An object that is about to be destroyed shuts its lock (Shut, ShutAndTake): every
// thread waiting for it wakes and is refused, and so is every later Lock by another thread, while
// the memory is still there. The destructor refuses whoever still waits and returns only once
// they have all left, so no waiter is ever left blocked on a lock that is gone.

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

    // Blocks until the calling thread holds the lock. False only when the lock is shut.
    bool Lock();
    // Waits at most timeout microseconds: B_OK, or B_TIMED_OUT (B_WOULD_BLOCK for a timeout of 0
    // or less and a lock held by another thread); B_CANCELED once the lock is shut, for every
    // thread but its holder.
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();

    // Shuts the lock for good: every waiter wakes with B_CANCELED, later Lock calls of threads
    // that do not hold it fail at once. The holder keeps the lock and may lock again.
    void Shut();
    // Shuts the lock and takes it for the calling thread, waiting until the holder has let go
    // (at once when the caller holds it already): for the one thread that goes on to destroy
    // what the lock guards. False when another thread is already waiting to take it.
    bool ShutAndTake();
    bool IsShut() const;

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
        bool refused;
    };

    // Refuses every waiter; under fMutex.
    void RefuseWaiters();

    mutable std::mutex fMutex;
    std::condition_variable fGranted;
    std::condition_variable fLeft;  // refused waiters have left
    std::deque<Waiter *> fWaiters;
    Waiter *fTaker = nullptr;       // the thread waiting in ShutAndTake
    int32 fLeaving = 0;             // refused waiters still inside LockWithTimeout
    bool fShut = false;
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
