#include "kit/app/Messenger.h"

#include "kit/app/Looper.h"
#include "kit/app/LooperLink.h"
#include "kit/app/Message.h"

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const BHandler *handler, const BLooper *looper, status_t *result)
{
    status_t status = B_OK;
    if (handler != nullptr) {
        BLooper *owner = handler->Looper();
        if (owner == nullptr || (looper != nullptr && looper != owner)) {
            status = B_MISMATCHED_VALUES;
        } else {
            fLink = owner->Link();
            fHandlerToken = handler->fToken;
            fHandler = const_cast<BHandler *>(handler);
        }
    } else if (looper != nullptr) {
        fLink = looper->Link();
    } else {
        status = B_BAD_VALUE;
    }
    if (result != nullptr)
        *result = status;
}

BMessenger::BMessenger(const BMessenger &other) = default;
BMessenger &BMessenger::operator=(const BMessenger &other) = default;
BMessenger::~BMessenger() = default;

bool BMessenger::operator==(const BMessenger &other) const
{
    return fLink == other.fLink && fHandlerToken == other.fHandlerToken &&
           fRemote == other.fRemote;
}

bool BMessenger::IsValid() const
{
    if (fRemote)
        return fRemote->IsValid();
    kit_private::LinkEntry entry(fLink.get());
    return entry.Looper() != nullptr && !entry.Looper()->IsQuitting();
}

BHandler *BMessenger::Target(BLooper **looper) const
{
    BLooper *target = nullptr;
    if (!fRemote && fLink && fLink->IsOpen()) {
        kit_private::LinkEntry entry(fLink.get());
        target = entry.Looper();
    }
    if (looper != nullptr)
        *looper = target;
    if (target == nullptr)
        return nullptr;
    return fHandler != nullptr ? fHandler : target;
}

bool BMessenger::LockTarget() const
{
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
    if (fRemote || !fLink)
        return B_BAD_VALUE;
    // Wait in short slices, leaving the link between them: a looper that is being deleted holds
    // its lock and waits for everyone inside its link, so a long wait inside would never end.
    const bigtime_t kSlice = 10000;
    bigtime_t now = system_time();
    bigtime_t deadline = timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT
                                                            : now + max_c<bigtime_t>(timeout, 0);
    for (;;) {
        bigtime_t slice = kSlice;
        if (deadline != B_INFINITE_TIMEOUT)
            slice = min_c(kSlice, deadline - system_time());
        {
            kit_private::LinkEntry entry(fLink.get());
            if (entry.Looper() == nullptr)
                return B_BAD_PORT_ID;
            status_t status = entry.Looper()->LockWithTimeout(max_c<bigtime_t>(slice, 0));
            if (status == B_OK)
                return B_OK;
        }
        if (deadline != B_INFINITE_TIMEOUT && system_time() >= deadline)
            return timeout <= 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
    }
}

status_t BMessenger::SendMessage(uint32 what, BHandler *replyTo) const
{
    BMessage message(what);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage *message, BHandler *, bigtime_t timeout) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (fRemote)
        return fRemote->Send(*message, timeout);
    if (!fLink)
        return B_BAD_PORT_ID;
    kit_private::LinkEntry entry(fLink.get());
    if (entry.Looper() == nullptr)
        return B_BAD_PORT_ID;
    return entry.Looper()->Post(*message, fHandlerToken, timeout);
}
