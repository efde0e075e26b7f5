/*
 * Implements a recursive lock on a mutex and a condition variable, where ownership is passed on
 * rather than competed for. A thread that can't have the lock queues a record on its own stack and
 * sleeps; Unlock marks the front record granted and makes its thread the owner before it wakes.
 * Shutting marks the queued records refused instead, and the destructor waits until those threads
 * have left.
 */
#include "kit/support/Locker.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>

#include "kit/kernel/OS.h"
#include "kit/kernel/TimeoutClock.h"

BLocker::BLocker() : BLocker("some BLocker") {}

BLocker::BLocker(const char *name)
{
    strncpy(fName, name != nullptr ? name : "", sizeof fName - 1);
    // strncpy adds no NUL when the name fills the space, so names are cut to 31 bytes and ended
    // here.
    fName[sizeof fName - 1] = '\0';
}

BLocker::~BLocker()
{
    std::unique_lock<std::mutex> lock(fMutex);
    fShut = true;
    RefuseWaiters();
    fLeft.wait(lock, [&] { return fLeaving == 0; });
    assert(fTaker == nullptr && "BLocker deleted while a thread waits to take it");
}

void BLocker::RefuseWaiters()
{
    if (fWaiters.empty())
        return;
    for (Waiter *waiter : fWaiters) {
        waiter->refused = true;
        // Counts threads that must still wake and leave: two refused waiters make 2, and the one
        // that brings it back to 0 signals fLeft.
        fLeaving++;
    }
    fWaiters.clear();
    fGranted.notify_all();
}

void BLocker::Shut()
{
    std::lock_guard<std::mutex> lock(fMutex);
    fShut = true;
    RefuseWaiters();
}

bool BLocker::ShutAndTake()
{
    thread_id self = find_thread(nullptr);
    std::unique_lock<std::mutex> lock(fMutex);
    fShut = true;
    RefuseWaiters();
    thread_id owner = fOwner.load(std::memory_order_relaxed);
    if (owner == self)
        return true;
    if (owner < 0) {
        fOwner.store(self, std::memory_order_relaxed);
        fCount = 1;
        return true;
    }
    // There is one taker slot; a second thread gets false and does not own the lock.
    if (fTaker != nullptr)
        return false;
    Waiter taker{self, false, false};
    fTaker = &taker;
    fGranted.wait(lock, [&] { return taker.granted; });
    // Unlock made this thread the owner with a count of 1.
    return true;
}

bool BLocker::IsShut() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fShut;
}

bool BLocker::Lock()
{
    return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
    thread_id self = find_thread(nullptr);
    std::unique_lock<std::mutex> lock(fMutex);
    thread_id owner = fOwner.load(std::memory_order_relaxed);
    // Tested before fShut so that the holder can still nest its locks after a shut.
    if (owner == self) {
        fCount++;
        return B_OK;
    }
    if (fShut)
        return B_CANCELED;
    if (owner < 0 && fWaiters.empty()) {
        fOwner.store(self, std::memory_order_relaxed);
        fCount = 1;
        return B_OK;
    }
    if (timeout <= 0)
        return B_WOULD_BLOCK;

    Waiter waiter{self, false, false};
    fWaiters.push_back(&waiter);
    auto answered = [&] { return waiter.granted || waiter.refused; };
    if (timeout == B_INFINITE_TIMEOUT) {
        fGranted.wait(lock, answered);
    } else {
        // Saturating: a timeout near B_INFINITE_TIMEOUT would overflow the clock's nanoseconds.
        auto deadline = kit_private::deadline_after(timeout);
        // The predicate is checked once more at the deadline, so a grant that arrives just in time
        // still counts. On failure the record is still queued and must go, since it dies with this
        // stack frame.
        if (!fGranted.wait_until(lock, deadline, answered)) {
            // Not handed over in time: leave the line.
            fWaiters.erase(std::find(fWaiters.begin(), fWaiters.end(), &waiter));
            return B_TIMED_OUT;
        }
    }
    if (waiter.refused) {
        // The last touch of this lock by a refused waiter: a destructor may be waiting for it.
        if (--fLeaving == 0)
            fLeft.notify_all();
        return B_CANCELED;
    }
    // Unlock made this thread the owner with a count of 1 and took it off the line.
    return B_OK;
}

void BLocker::Unlock()
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fOwner.load(std::memory_order_relaxed) != find_thread(nullptr)) {
        assert(!"BLocker unlocked by a thread that does not hold it");
        return;
    }
    // Inner unlocks end here: after two Locks the first Unlock leaves a count of 1.
    if (--fCount > 0)
        return;
    if (fTaker != nullptr) {
        fTaker->granted = true;
        fOwner.store(fTaker->thread, std::memory_order_relaxed);
        fTaker = nullptr;
        fCount = 1;
        fGranted.notify_all();
        return;
    }
    if (fWaiters.empty()) {
        fOwner.store(-1, std::memory_order_relaxed);
        return;
    }
    Waiter *next = fWaiters.front();
    fWaiters.pop_front();
    next->granted = true;
    fOwner.store(next->thread, std::memory_order_relaxed);
    fCount = 1;
    // All sleepers share fGranted, so notify_one could wake a thread whose own record is not
    // granted, and the new owner would sleep on.
    fGranted.notify_all();
}

bool BLocker::IsLocked() const
{
    // Needs no mutex: other threads may change the owner meanwhile, but whether it is the caller
    // can't change under it.
    return fOwner.load(std::memory_order_relaxed) == find_thread(nullptr);
}

thread_id BLocker::LockingThread() const
{
    return fOwner.load(std::memory_order_relaxed);
}

int32 BLocker::CountLocks() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fCount;
}

int32 BLocker::CountWaiters() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return static_cast<int32>(fWaiters.size());
}
