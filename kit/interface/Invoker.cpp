// BInvoker: a message and where it goes.

#include "kit/interface/Invoker.h"

#include "kit/app/Handler.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"

namespace {

// A send to a full queue waits this long at most: a window that invokes into its own full queue
// must not wait for itself for ever.
const bigtime_t kSendTimeout = 5000000;

}  // namespace

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage *message, const BHandler *handler, const BLooper *looper)
    : fMessage(message)
{
    SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage *message, BMessenger target) : fMessage(message), fMessenger(target) {}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage *message)
{
    if (message != fMessage.get())
        fMessage.reset(message);
    return B_OK;
}

uint32 BInvoker::Command() const
{
    return fMessage ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler *handler, const BLooper *looper)
{
    if (handler == nullptr && looper == nullptr) {
        fMessenger = BMessenger();
        return B_OK;
    }
    status_t result = B_OK;
    BMessenger messenger(handler, looper, &result);
    if (result != B_OK)
        return B_BAD_VALUE;
    fMessenger = messenger;
    return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
    fMessenger = messenger;
    return B_OK;
}

BHandler *BInvoker::Target(BLooper **looper) const
{
    return fMessenger.Target(looper);
}

status_t BInvoker::Invoke(BMessage *message)
{
    BMessage *sent = message != nullptr ? message : fMessage.get();
    if (sent == nullptr)
        return B_BAD_VALUE;
    if (!fMessenger.IsValid())
        return B_BAD_PORT_ID;
    return fMessenger.SendMessage(sent, nullptr, kSendTimeout);
}
