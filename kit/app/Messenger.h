#pragma once
// BMessenger: an address of a handler in a looper, safe to keep after the looper is gone.
//
// A local messenger shares the looper's link (LooperLink): SendMessage posts a copy while the
// looper cannot be destroyed, and fails with B_BAD_PORT_ID once it has quit. IsValid answers
// whether the target still accepts messages. A messenger may be copied and used from any thread.
//
// A messenger to another program (by application signature) carries a RemoteTarget instead;
// cross-process delivery provides that class and the by-signature constructor.

#include <memory>

#include "kit/support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

namespace kit_private {
class LooperLink;

// A message target outside this process.
class RemoteTarget {
public:
    virtual ~RemoteTarget() = default;
    virtual bool IsValid() const = 0;
    virtual status_t Send(const BMessage &message, bigtime_t timeout) = 0;
};
}  // namespace kit_private

class BMessenger {
public:
    BMessenger();
    // The handler in its looper; or, with handler NULL, the looper's preferred handler.
    // *result (when given): B_OK, B_BAD_VALUE without either, B_MISMATCHED_VALUES for a handler
    // outside the given looper or in none.
    BMessenger(const BHandler *handler, const BLooper *looper = nullptr, status_t *result = nullptr);
    // The running program with that application signature (cross-process delivery).
    explicit BMessenger(const char *signature, team_id team = -1, status_t *result = nullptr);
    BMessenger(const BMessenger &other);
    BMessenger &operator=(const BMessenger &other);
    ~BMessenger();

    bool operator==(const BMessenger &other) const;
    bool operator!=(const BMessenger &other) const { return !(*this == other); }

    bool IsValid() const;
    bool IsTargetLocal() const { return !fRemote; }
    // The local target; the looper (when asked) too. NULL for remote targets, for a looper that
    // has gone and for a handler that has left its looper or was deleted (the looper is still
    // answered then). The pointers are only safe to use while the caller knows they are alive.
    BHandler *Target(BLooper **looper) const;
    // Locks the target's looper; fails (B_BAD_PORT_ID) once the looper is going, also for a
    // thread already waiting then.
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;

    // Delivers a copy; no reply is awaited (replyTo is accepted and ignored). A full local queue
    // makes the call wait up to timeout (B_TIMED_OUT, or B_WOULD_BLOCK for 0).
    status_t SendMessage(uint32 what, BHandler *replyTo = nullptr) const;
    status_t SendMessage(BMessage *message, BHandler *replyTo = nullptr,
                         bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    // Never waits: a full local queue keeps the message aside for delivery once there is room
    // (BLooper::PostMessageLater; flags B_POST_COALESCE). A remote target gets it as with a
    // timeout of 0, and the answer says whether it arrived.
    status_t SendMessageLater(BMessage *message, uint32 flags = 0) const;

private:
    std::shared_ptr<kit_private::LooperLink> fLink;
    int32 fHandlerToken = -1;  // -1: the looper's preferred handler
    std::shared_ptr<kit_private::RemoteTarget> fRemote;
};
