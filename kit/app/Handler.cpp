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
    if (fLooper != nullptr && static_cast<BHandler *>(fLooper) != this)
        fLooper->RemoveHandler(this);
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
    if (handler != this)
        fNextHandler = handler;
}

bool BHandler::LockLooper()
{
    return fLooper != nullptr && fLooper->Lock();
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
    if (fLooper == nullptr)
        return B_BAD_VALUE;
    return fLooper->LockWithTimeout(timeout);
}

void BHandler::UnlockLooper()
{
    if (fLooper != nullptr)
        fLooper->Unlock();
}
