#pragma once
// LooperLink (internal): how messengers reach a local looper that may go away at any moment.
//
// A looper owns a link from construction; messengers share it. A sender enters the link (Enter),
// posts through the looper while no destruction can complete, and leaves (Leave). The looper's
// destructor closes the link, which refuses later senders and waits for the senders inside; those
// are never stuck, since a quitting looper wakes every poster blocked on its full queue, and a
// looper that goes refuses every thread waiting for its lock (LockTarget waits inside the link)
// before its destructor closes the link.

#include <condition_variable>
#include <mutex>

class BLooper;

namespace kit_private {

class LooperLink {
public:
    explicit LooperLink(BLooper *looper) : fLooper(looper) {}

    // The looper, held alive until Leave; NULL once it has closed.
    BLooper *Enter()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fLooper == nullptr)
            return nullptr;
        fUsers++;
        return fLooper;
    }
    void Leave()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (--fUsers == 0)
            fIdle.notify_all();
    }
    bool IsOpen() const
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fLooper != nullptr;
    }
    // Called by the looper's destructor.
    void Close()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fLooper = nullptr;
        fIdle.wait(lock, [&] { return fUsers == 0; });
    }

private:
    mutable std::mutex fMutex;
    std::condition_variable fIdle;
    BLooper *fLooper;
    int fUsers = 0;
};

// Holds a link entered for a scope.
class LinkEntry {
public:
    explicit LinkEntry(LooperLink *link) : fLink(link), fLooper(link ? link->Enter() : nullptr) {}
    ~LinkEntry() { if (fLooper != nullptr) fLink->Leave(); }
    LinkEntry(const LinkEntry &) = delete;
    LinkEntry &operator=(const LinkEntry &) = delete;
    BLooper *Looper() const { return fLooper; }

private:
    LooperLink *fLink;
    BLooper *fLooper;
};

}  // namespace kit_private
