#pragma once
// BInvoker: a message and the target it is sent to, for objects that send a message when the user
// acts on them (menu items, alerts answering asynchronously, file panels).
//
// The invoker owns its message. The target is a handler (with its looper) or any messenger; an
// invoker without a target sends nowhere and Invoke answers B_BAD_PORT_ID. Invoke sends a copy,
// so the invoker's own message stays as it was.
//
// Threads: an invoker is used by one thread at a time (the one that owns the object it belongs
// to); Invoke may post to a looper of any thread.

#include <memory>

#include "kit/app/Messenger.h"
#include "kit/support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
    BInvoker();
    // Takes ownership of message.
    BInvoker(BMessage *message, const BHandler *handler, const BLooper *looper = nullptr);
    BInvoker(BMessage *message, BMessenger target);
    virtual ~BInvoker();

    BInvoker(const BInvoker &) = delete;
    BInvoker &operator=(const BInvoker &) = delete;

    // Replaces the message (the old one is deleted); takes ownership of message, which may be null.
    virtual status_t SetMessage(BMessage *message);
    BMessage *Message() const { return fMessage.get(); }
    // The message's code, 0 without a message.
    uint32 Command() const;

    // A handler that belongs to a looper, or a looper (handler null, looper given), or null to
    // clear the target. B_BAD_VALUE for a handler that is in no looper.
    virtual status_t SetTarget(const BHandler *handler, const BLooper *looper = nullptr);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const { return fMessenger.IsTargetLocal(); }
    BHandler *Target(BLooper **looper = nullptr) const;
    BMessenger Messenger() const { return fMessenger; }

    // Sends a copy of message (the invoker's own when null) to the target.
    virtual status_t Invoke(BMessage *message = nullptr);

private:
    std::unique_ptr<BMessage> fMessage;
    BMessenger fMessenger;
};
