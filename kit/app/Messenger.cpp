/*
 * Turns a stored address into a live looper for the length of one call. The address is a shared
 * link plus a handler token, or a remote target that takes precedence when set. Local calls enter
 * the link with a LinkEntry on the stack, ask it for the looper and use that looper only while the
 * entry lives. A null looper there means it has gone, which sending and locking report as
 * B_BAD_PORT_ID.
 */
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
        // When a handler is given, the looper argument serves only as a cross-check; the link is
        // taken from the handler's own looper. On a mismatch the messenger stays empty.
        if (owner == nullptr || (looper != nullptr && looper != owner)) {
            status = B_MISMATCHED_VALUES;
        } else {
            fLink = owner->Link();
            fHandlerToken = handler->fToken;
        }
    } else if (looper != nullptr) {
        // The token keeps its default of -1, which stands for no particular handler.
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
    // Links and remote targets are compared by identity: two separate RemoteTarget objects are
    // unequal even if they reach the same program, while two empty messengers are equal.
    return fLink == other.fLink && fHandlerToken == other.fHandlerToken &&
           fRemote == other.fRemote;
}

bool BMessenger::IsValid() const
{
    if (fRemote)
        return fRemote->IsValid();
    kit_private::LinkEntry entry(fLink.get());
    // A looper that is quitting but not yet gone already counts as invalid. The answer can be out
    // of date as soon as it is returned, so senders must still check their status.
    return entry.Looper() != nullptr && !entry.Looper()->IsQuitting();
}

BHandler *BMessenger::Target(BLooper **looper) const
{
    BLooper *target = nullptr;
    BHandler *handler = nullptr;
    if (!fRemote && fLink) {
        kit_private::LinkEntry entry(fLink.get());
        target = entry.Looper();
        // Looked up by token: a handler that left (or was deleted) is no longer among them, and
        // a new handler at the same address is not taken for it.
        if (target != nullptr)
            handler = fHandlerToken < 0 ? target : target->HandlerForToken(fHandlerToken);
    }
    // Set on every path, to null when there is no local looper. The link entry has ended by now
    // and no longer protects either pointer.
    if (looper != nullptr)
        *looper = target;
    return handler;
}

bool BMessenger::LockTarget() const
{
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
    // An empty messenger gives B_BAD_VALUE here, but B_BAD_PORT_ID when sending.
    if (fRemote || !fLink)
        return B_BAD_VALUE;
    // Inside the link the looper cannot be deleted; a looper that starts going while this thread
    // waits refuses the wait before its destructor waits for the link to empty.
    kit_private::LinkEntry entry(fLink.get());
    if (entry.Looper() == nullptr)
        return B_BAD_PORT_ID;
    // On B_OK the looper stays locked after the link entry ends, and the caller has to unlock it.
    return entry.Looper()->LockWithTimeout(timeout);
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
    // The token is passed on unresolved, so this call does not itself tell whether the handler is
    // still in the looper.
    return entry.Looper()->Post(*message, fHandlerToken, timeout);
}

status_t BMessenger::SendMessageLater(BMessage *message, uint32 flags) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    // The flags have no counterpart in a remote send, so they are dropped.
    if (fRemote)
        return fRemote->Send(*message, 0);
    if (!fLink)
        return B_BAD_PORT_ID;
    kit_private::LinkEntry entry(fLink.get());
    if (entry.Looper() == nullptr)
        return B_BAD_PORT_ID;
    return entry.Looper()->PostLater(*message, fHandlerToken, flags);
}
