/*
 * Handlers draw their tokens from one atomic counter, pass unhandled messages along a chain, and
 * lock their looper through fLooper, which is only read here.
 */
#include "kit/app/Handler.h"

#include <atomic>

#include "kit/app/Looper.h"

namespace {
std::atomic<int32> sNextToken{1};
}

BHandler::BHandler(const char *name)
    : fName(name != nullptr ? name : ""), fToken(sNextToken.fetch_add(1))
{
}

BHandler::~BHandler()
{
    // A looper detaches its handlers before it goes; anything else still attached leaves now.
    BLooper *looper = fLooper.load();
    // A looper is attached to itself and must not try to remove itself here.
    if (looper != nullptr && static_cast<BHandler *>(looper) != this)
        looper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage *message)
{
    if (fNextHandler != nullptr)
        fNextHandler->MessageReceived(message);
}

void BHandler::SetName(const char *name)
{
    fName = name != nullptr ? name : "";
}

void BHandler::SetNextHandler(BHandler *handler)
{
    // A handler that was its own next would make MessageReceived recurse endlessly; such a call
    // keeps the old next handler.
    if (handler != this)
        fNextHandler = handler;
}

bool BHandler::LockLooper()
{
    return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
    BLooper *looper = fLooper.load();
    if (looper == nullptr)
        return B_BAD_VALUE;
    status_t status = looper->LockWithTimeout(timeout);
    if (status != B_OK)
        return status;
    // The handler may have left the looper while this thread waited.
    if (fLooper.load() != looper) {
        // Releases the looper locked above, so a failed call leaves no lock held.
        looper->Unlock();
        return B_MISMATCHED_VALUES;
    }
    return B_OK;
}

void BHandler::UnlockLooper()
{
    // Uses the handler's present looper, so unlock before detaching the handler.
    if (BLooper *looper = fLooper.load())
        looper->Unlock();
}
