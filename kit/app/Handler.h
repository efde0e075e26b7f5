#pragma once
// BHandler: an object that receives messages inside a looper.
//
// A handler belongs to at most one looper (AddHandler) and is called only on that looper's thread,
// with the looper locked, or by a thread holding the looper's lock. The looper never deletes its
// handlers; a handler deleted while attached removes itself (its looper must be locked then).
// Each handler has a process-unique token so that a queued message can name its target without
// a pointer that might dangle.

#include <atomic>
#include <string>

#include "kit/support/SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char *name = nullptr);
    virtual ~BHandler();

    BHandler(const BHandler &) = delete;
    BHandler &operator=(const BHandler &) = delete;

    // Handles a message; by default passes it to the next handler, or drops it without one.
    virtual void MessageReceived(BMessage *message);

    BLooper *Looper() const { return fLooper.load(); }
    const char *Name() const { return fName.c_str(); }
    void SetName(const char *name);
    BHandler *NextHandler() const { return fNextHandler; }
    void SetNextHandler(BHandler *handler);

    // Locks the looper this handler belongs to; false without one, once the looper is going
    // (B_BAD_PORT_ID), or when the handler left it during the wait (B_MISMATCHED_VALUES).
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

private:
    friend class BLooper;
    friend class BMessenger;

    std::string fName;
    // Written by the looper (under its lock); read by posting threads, hence atomic.
    std::atomic<BLooper *> fLooper{nullptr};
    BHandler *fNextHandler = nullptr;
    const int32 fToken;
};
