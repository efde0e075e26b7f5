/*
 * Keeps message pointers in two lists under one recursive lock: the visible queue and an overflow
 * list behind it. Additions go to the queue or, when it is full, to the overflow; every removal
 * refills the queue from the overflow in the same locked step. Atomic counts mirror the lists so
 * that waiters need only fSignalMutex. Each change therefore follows one order: alter the list,
 * store the count, leave the fLock scope, then signal through Added or Removed.
 */
#include "kit/app/MessageQueue.h"

#include <algorithm>

#include "kit/app/Message.h"
#include "kit/kernel/OS.h"

BMessageQueue::BMessageQueue() = default;

BMessageQueue::~BMessageQueue()
{
    // Both lists are freed without taking the lock, so no other thread may still be using the
    // queue.
    for (BMessage *message : fMessages)
        delete message;
    for (BMessage *message : fKeptAside)
        delete message;
}

void BMessageQueue::AddMessage(BMessage *message)
{
    if (message == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        fMessages.push_back(message);
        fCount.store(static_cast<int32>(fMessages.size()));
    }
    // Signalled after the scope above has released its hold, so a woken loop does not run straight
    // into fLock.
    Added();
}

void BMessageQueue::AddMessageFirst(BMessage *message)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        fMessages.push_front(message);
        fCount.store(static_cast<int32>(fMessages.size()));
    }
    Added();
}

void BMessageQueue::AddOrKeepAside(BMessage *message, bool coalesce)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        // Room alone is not enough. After SetCapacity raises the limit there can be room while
        // older messages are still aside, and a newcomer must not overtake them.
        if (fKeptAside.empty() && static_cast<int32>(fMessages.size()) < fCapacity.load()) {
            fMessages.push_back(message);
            fCount.store(static_cast<int32>(fMessages.size()));
        } else {
            if (coalesce) {
                // Taken by reference so that the list slot itself receives the new pointer; a copy
                // would leave the deleted one in the list. The number kept aside stays the same,
                // so no count is stored.
                for (BMessage *&earlier : fKeptAside) {
                    if (earlier->what == message->what &&
                        earlier->fTargetToken == message->fTargetToken) {
                        delete earlier;
                        earlier = message;
                        return;
                    }
                }
            }
            fKeptAside.push_back(message);
            fKeptAsideCount.store(static_cast<int32>(fKeptAside.size()));
            // Nothing became visible to the loop, so the wake-up in Added is skipped.
            return;
        }
    }
    Added();
}

// With a capacity of 10, 9 messages queued and 3 aside, one moves and two stay. The caller must
// call Added itself when this returns true, after releasing fLock.
bool BMessageQueue::MoveKeptAside()
{
    bool moved = false;
    while (!fKeptAside.empty() && static_cast<int32>(fMessages.size()) < fCapacity.load()) {
        fMessages.push_back(fKeptAside.front());
        fKeptAside.pop_front();
        moved = true;
    }
    if (moved) {
        fKeptAsideCount.store(static_cast<int32>(fKeptAside.size()));
        fCount.store(static_cast<int32>(fMessages.size()));
    }
    return moved;
}

void BMessageQueue::RemoveMessage(BMessage *message)
{
    bool moved;
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        auto it = std::find(fMessages.begin(), fMessages.end(), message);
        // A message that is not in the visible queue, including one kept aside, is left alone and
        // its ownership does not change.
        if (it == fMessages.end())
            return;
        fMessages.erase(it);
        fCount.store(static_cast<int32>(fMessages.size()));
        moved = MoveKeptAside();
    }
    Removed();
    if (moved)
        Added();
}

BMessage *BMessageQueue::NextMessage()
{
    BMessage *message;
    bool moved;
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        if (fMessages.empty())
            return nullptr;
        message = fMessages.front();
        fMessages.pop_front();
        fCount.store(static_cast<int32>(fMessages.size()));
        moved = MoveKeptAside();
    }
    // Comes after the refill, so Removed judges the room by a count that already includes messages
    // moved in from the overflow.
    Removed();
    if (moved)
        Added();
    return message;
}

int32 BMessageQueue::CountMessages() const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return static_cast<int32>(fMessages.size());
}

bool BMessageQueue::IsEmpty() const
{
    return CountMessages() == 0;
}

BMessage *BMessageQueue::FindMessage(int32 index) const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (index < 0 || index >= static_cast<int32>(fMessages.size()))
        return nullptr;
    return fMessages[index];
}

BMessage *BMessageQueue::FindMessage(uint32 what, int32 index) const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (index < 0)
        return nullptr;
    for (BMessage *message : fMessages) {
        // The index drops only on a match, because && skips the decrement otherwise: index 1
        // passes over the first match and returns the second.
        if (message->what == what && index-- == 0)
            return message;
    }
    return nullptr;
}

bool BMessageQueue::Lock()
{
    fLock.lock();
    // Only the outermost Lock records the owner. The lock_guards in the other methods do not, so
    // IsLocked reports explicit Lock calls alone.
    if (fOwnerCount++ == 0)
        fOwner.store(find_thread(nullptr));
    return true;
}

void BMessageQueue::Unlock()
{
    // Unlocking a recursive mutex from a thread that does not hold it is undefined, so such a call
    // is ignored.
    if (!IsLocked())
        return;
    // The owner is cleared while the mutex is still held; done after the unlock, it could wipe out
    // the id of the next owner.
    if (--fOwnerCount == 0)
        fOwner.store(-1);
    fLock.unlock();
}

bool BMessageQueue::IsLocked() const
{
    return fOwner.load() == find_thread(nullptr);
}

// Taking fSignalMutex orders each wake-up after a waiter's check of the count, so none is lost.

void BMessageQueue::Added()
{
    std::lock_guard<std::mutex> lock(fSignalMutex);
    if (fLoopWaiting > 0)
        fArrived.notify_all();
}

void BMessageQueue::Removed()
{
    std::lock_guard<std::mutex> lock(fSignalMutex);
    // With a mark of 5, removals that leave 6 or more messages wake no poster.
    if (fPostersWaiting > 0 && fCount.load() <= fRoomMark.load())
        fRoom.notify_all();
}

void BMessageQueue::WakeAll()
{
    // Waiters test their stop() condition again on waking, so it must already hold when this is
    // called, or they go back to sleep.
    std::lock_guard<std::mutex> lock(fSignalMutex);
    fArrived.notify_all();
    fRoom.notify_all();
}
