#pragma once
// BMessageQueue: the FIFO of messages waiting for a looper.
//
// The queue owns the messages in it; RemoveMessage and NextMessage hand ownership to the caller.
// Every operation takes the queue's own recursive lock, so it is safe from any thread; Lock and
// Unlock let a caller make several calls in one step (a FindMessage followed by RemoveMessage).
// A message found with FindMessage stays valid until it is removed: only the looper's thread
// (or a thread holding the looper's lock) removes messages.
// The looper that drains the queue also waits on it for arrivals and for room (internal).
//
// Lock order: the looper's lock, then the queue's. A thread holding the queue's lock may post to
// the looper (such a post never waits for room, since the loop needs this lock to make any) but
// must not wait for the looper's lock: the loop takes the queue's lock while it holds its own.
//
// Messages kept aside. A post that must not wait (BLooper::PostMessageLater) and finds the queue
// full leaves its message in a second list, invisible to FindMessage and CountMessages. Whenever a
// message is taken out, the kept-aside messages move into the queue, oldest first, while there is
// room; they are part of the queue's lock and are freed with it.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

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
    // Appends the message when the queue holds fewer than its capacity and nothing is kept aside;
    // else keeps it aside. With `coalesce`, a message kept aside with the same what and target is
    // replaced (in its place) by this one. The queue owns the message either way.
    void AddOrKeepAside(BMessage *message, bool coalesce);
    // The looper's capacity, and the mark at which a poster waiting for room is woken (so that a
    // full queue does not wake it for every single message taken).
    void SetCapacity(int32 capacity, int32 roomMark)
    {
        fCapacity.store(capacity);
        fRoomMark.store(roomMark);
    }
    // Whether messages are kept aside; plain posts wait behind them.
    bool HasKeptAside() const { return fKeptAsideCount.load() > 0; }
    // Wakes every waiter (the loop is ending).
    void WakeAll();
    // Waits until the queue holds a message or stop() holds.
    template <typename Stop>
    void WaitForMessage(Stop stop);
    // Waits until the queue holds fewer than `capacity` messages and none is kept aside, or stop()
    // holds, at most until deadline; false when the deadline passed.
    template <typename Stop, typename TimePoint>
    bool WaitForRoom(int32 capacity, Stop stop, const TimePoint *deadline);
    void Added();
    void Removed();
    // Moves kept-aside messages into the room there is; under fLock. True when any moved.
    bool MoveKeptAside();

    // A plain recursive mutex: its holds are short, and a hand-over lock would make the poster
    // and the loop take turns through the scheduler on every message.
    mutable std::recursive_mutex fLock;
    std::atomic<thread_id> fOwner{-1};  // for IsLocked
    int32 fOwnerCount = 0;              // guarded by fLock
    std::deque<BMessage *> fMessages;
    std::deque<BMessage *> fKeptAside;  // guarded by fLock
    std::atomic<int32> fKeptAsideCount{0};
    std::atomic<int32> fCapacity{INT32_MAX};
    // The count mirrors fMessages.size() for waiters, which check it under fSignalMutex;
    // changes are published by Added/Removed, which take fSignalMutex before notifying.
    std::atomic<int32> fCount{0};
    std::atomic<int32> fRoomMark{0};
    std::mutex fSignalMutex;
    std::condition_variable fArrived;  // the loop waits here
    std::condition_variable fRoom;     // posters wait here
    int32 fLoopWaiting = 0;            // guarded by fSignalMutex
    int32 fPostersWaiting = 0;         // guarded by fSignalMutex
};

template <typename Stop>
void BMessageQueue::WaitForMessage(Stop stop)
{
    std::unique_lock<std::mutex> lock(fSignalMutex);
    fLoopWaiting++;
    fArrived.wait(lock, [&] { return fCount.load() > 0 || stop(); });
    fLoopWaiting--;
}

template <typename Stop, typename TimePoint>
bool BMessageQueue::WaitForRoom(int32 capacity, Stop stop, const TimePoint *deadline)
{
    std::unique_lock<std::mutex> lock(fSignalMutex);
    auto ready = [&] { return (fCount.load() < capacity && fKeptAsideCount.load() == 0) || stop(); };
    fPostersWaiting++;
    bool result = true;
    if (deadline == nullptr)
        fRoom.wait(lock, ready);
    else
        result = fRoom.wait_until(lock, *deadline, ready);
    fPostersWaiting--;
    return result;
}
