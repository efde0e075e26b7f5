#include "kit/app/MessageQueue.h"

#include <algorithm>

#include "kit/app/Message.h"

BMessageQueue::BMessageQueue() = default;

BMessageQueue::~BMessageQueue()
{
    for (BMessage *message : fMessages)
        delete message;
}

void BMessageQueue::AddMessage(BMessage *message)
{
    if (message == nullptr)
        return;
    {
        BAutolock lock(fLock);
        fMessages.push_back(message);
        fCount.store(static_cast<int32>(fMessages.size()));
    }
    Signal();
}

void BMessageQueue::AddMessageFirst(BMessage *message)
{
    {
        BAutolock lock(fLock);
        fMessages.push_front(message);
        fCount.store(static_cast<int32>(fMessages.size()));
    }
    Signal();
}

void BMessageQueue::RemoveMessage(BMessage *message)
{
    {
        BAutolock lock(fLock);
        auto it = std::find(fMessages.begin(), fMessages.end(), message);
        if (it == fMessages.end())
            return;
        fMessages.erase(it);
        fCount.store(static_cast<int32>(fMessages.size()));
    }
    Signal();
}

BMessage *BMessageQueue::NextMessage()
{
    BMessage *message;
    {
        BAutolock lock(fLock);
        if (fMessages.empty())
            return nullptr;
        message = fMessages.front();
        fMessages.pop_front();
        fCount.store(static_cast<int32>(fMessages.size()));
    }
    Signal();
    return message;
}

int32 BMessageQueue::CountMessages() const
{
    BAutolock lock(fLock);
    return static_cast<int32>(fMessages.size());
}

bool BMessageQueue::IsEmpty() const
{
    return CountMessages() == 0;
}

BMessage *BMessageQueue::FindMessage(int32 index) const
{
    BAutolock lock(fLock);
    if (index < 0 || index >= static_cast<int32>(fMessages.size()))
        return nullptr;
    return fMessages[index];
}

BMessage *BMessageQueue::FindMessage(uint32 what, int32 index) const
{
    BAutolock lock(fLock);
    if (index < 0)
        return nullptr;
    for (BMessage *message : fMessages) {
        if (message->what == what && index-- == 0)
            return message;
    }
    return nullptr;
}

bool BMessageQueue::Lock()
{
    return fLock.Lock();
}

void BMessageQueue::Unlock()
{
    fLock.Unlock();
}

bool BMessageQueue::IsLocked() const
{
    return fLock.IsLocked();
}

void BMessageQueue::Signal()
{
    // Taking the mutex orders this wake-up after any waiter's check of the state.
    std::lock_guard<std::mutex> lock(fSignalMutex);
    fChanged.notify_all();
}
