#pragma once
// BMessageQueue: the FIFO of messages waiting for a looper.
//
// The queue owns the messages in it; RemoveMessage and NextMessage hand ownership to the caller.
// Every operation takes the queue's own recursive lock, so it is safe from any thread; Lock and
// Unlock let a caller make several calls in one step (a FindMessage followed by RemoveMessage).
// The looper that drains the queue also waits on it for arrivals and for room (internal).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "kit/support/Locker.h"
#include "kit/support/SupportDefs.h"

class BMessage;

class BMessageQueue {
public:
    BMessageQueue();
    // Deletes the messages still queued.
    virtual ~BMessageQueue();

    BMessageQueue(const BMessageQueue &) = delete;
    BMessageQueue &operator=(const BMessageQueue &) = delete;

    // Appends a message; the queue owns it.
    void AddMessage(BMessage *message);
    // Takes the message out of the queue (wherever it is); the caller owns it then.
    void RemoveMessage(BMessage *message);
    // Removes and answers the first message, or NULL.
    BMessage *NextMessage();

    int32 CountMessages() const;
    bool IsEmpty() const;
    // The index-th message (0 is the oldest), or NULL; it stays in the queue.
    BMessage *FindMessage(int32 index) const;
    // The index-th message whose what is `what`, or NULL.
    BMessage *FindMessage(uint32 what, int32 index = 0) const;

    bool Lock();
    void Unlock();
    bool IsLocked() const;

private:
    friend class BLooper;
    friend class BApplication;

    // Inserts at the front (messages the loop itself must see first).
    void AddMessageFirst(BMessage *message);
    // Wakes the looper and every blocked poster (after a change of state they wait for).
    void Signal();
    // Blocks until ready() holds or the deadline passes; false on the deadline.
    template <typename Ready, typename TimePoint>
    bool WaitUntil(Ready ready, TimePoint deadline);
    template <typename Ready>
    void Wait(Ready ready);

    mutable BLocker fLock{"message queue"};
    std::deque<BMessage *> fMessages;
    // fSignalMutex/fChanged carry the wake-ups; state is re-checked through the atomics.
    std::mutex fSignalMutex;
    std::condition_variable fChanged;
    std::atomic<int32> fCount{0};
};

template <typename Ready, typename TimePoint>
bool BMessageQueue::WaitUntil(Ready ready, TimePoint deadline)
{
    std::unique_lock<std::mutex> lock(fSignalMutex);
    return fChanged.wait_until(lock, deadline, ready);
}

template <typename Ready>
void BMessageQueue::Wait(Ready ready)
{
    std::unique_lock<std::mutex> lock(fSignalMutex);
    fChanged.wait(lock, ready);
}
