#pragma once
// BLooper: a thread with a message queue.
//
// Threads. Run() spawns the loop's thread (named after the looper, at its priority), which takes
// the messages one at a time in arrival order and hands each to DispatchMessage. Any thread may
// post. The loop thread holds the looper's lock (recursive, fair: see BLocker) while it takes a
// message off the queue and handles it, so a thread that holds Lock() keeps the loop's handling
// out, and a handler may drain further messages from MessageQueue() itself, in order.
//
// Posting. PostMessage copies the message into the queue. A queue holding `capacity` messages
// makes a poster wait for room (it is woken once the queue has drained to about half, so that
// a burst does not cost a thread switch per message), except when the poster is the loop's own
// thread, holds the looper's lock or holds its queue's lock (the loop could not make room while
// it waits): those posts always go in. Several posters racing for the last place may overfill the
// queue by a few. TryPostMessage waits at most a given time for room (none by default) and
// otherwise fails, for a poster that must not wait while it holds a lock the looper's thread may
// be waiting for. Posting to a looper that is quitting fails with B_BAD_PORT_ID. A thread that
// waits for another looper (Quit from outside, or a long Lock) while that looper's thread waits
// for room in the first one's full queue deadlocks, as with any bounded queue: keep such waits
// short.
//
// Posting without waiting. PostMessageLater (and BMessenger::SendMessageLater) never wait and
// never lose the message: with room in the queue it goes in at once, otherwise it is kept aside
// and moved into the queue, in the order of posting, as soon as the loop has taken messages out.
// This is for a poster that holds a lock the receiver's thread may be waiting for (a document
// posting a notice under its own lock). With B_POST_COALESCE a message kept aside replaces the
// earlier one kept aside with the same what and target, for notices of which the receiver needs
// only the latest. While messages are kept aside a plain post waits behind them. The loop's own
// thread and the lock holders, whose posts always go in, go in here too.
//
// Handling in the poster's thread. HandleIfIdle handles a message at once, in the calling thread,
// when the looper is idle: running, not going, its lock free, with no message queued or kept
// aside and none being handled. Since the loop takes its messages under the lock, nothing posted
// earlier is then still waiting, so the order is the one a post would have had; this saves waking
// the loop's thread for a short, frequent message. It never waits. Handlers see no difference
// but the thread: CurrentMessage is the message, which they may detach, and the looper is locked.
//
// Lock order: the looper's lock, then its queue's lock (MessageQueue()->Lock()). A thread that
// holds the queue's lock must not wait for the looper's lock.
//
// Ownership and ending. A running looper deletes itself when its loop ends: after Quit() (from
// any thread) or an accepted B_QUIT_REQUESTED. Quit() from the loop's thread ends the loop once
// the current message is handled and returns; from another thread it releases the caller's locks
// on the looper, waits until the loop thread has deleted the looper, then returns. Quit() on a
// looper that never ran deletes it at once. Either way the pointer is dead after Quit(). The
// messages still queued are freed; the handlers are detached, not deleted. A looper that never
// ran may also be deleted directly.
//
// Locking a looper that ends. Once the looper is going (its loop has been told to end from another
// thread, or its loop thread has handled its last message), every thread waiting in Lock,
// LockWithTimeout, BHandler::LockLooper or BMessenger::LockTarget wakes and gets false
// (B_BAD_PORT_ID), and so does a later Lock while the looper is being destroyed. Only the thread
// that held the lock when the looper started going keeps it, until it lets go.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/app/Handler.h"
#include "kit/app/MessageQueue.h"
#include "kit/kernel/OS.h"
#include "kit/support/Locker.h"

class BMessage;
namespace kit_private { class LooperLink; }

const int32 B_LOOPER_PORT_DEFAULT_CAPACITY = 200;

// Flags of PostMessageLater and BMessenger::SendMessageLater.
enum : uint32 {
    // A message kept aside replaces the earlier one kept aside with the same what and target.
    B_POST_COALESCE = 0x1,
};

class BLooper : public BHandler {
public:
    BLooper(const char *name = nullptr, int32 priority = B_NORMAL_PRIORITY,
            int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    ~BLooper() override;

    // Starts the loop's thread; answers its id, or an error (B_ALREADY_RUNNING).
    virtual thread_id Run();
    // Ends the loop and deletes the looper (see the note above).
    virtual void Quit();
    // Asked on B_QUIT_REQUESTED; true lets the looper quit. By default true.
    virtual bool QuitRequested();
    // Delivers one message: B_QUIT_REQUESTED to the looper asks QuitRequested and quits,
    // everything else goes to handler->MessageReceived.
    virtual void DispatchMessage(BMessage *message, BHandler *handler);

    // Copies the message into the queue. The short forms are for the looper itself; the long
    // ones for the handler (which must belong to this looper; B_MISMATCHED_VALUES otherwise)
    // or, with handler NULL, for the preferred handler at the time the message is handled.
    status_t PostMessage(BMessage *message);
    status_t PostMessage(BMessage *message, BHandler *handler, BHandler *replyTo = nullptr);
    status_t PostMessage(uint32 what);
    status_t PostMessage(uint32 what, BHandler *handler, BHandler *replyTo = nullptr);
    // As PostMessage(message), to the looper itself, but a full queue makes it wait at most
    // timeout microseconds for room: then B_WOULD_BLOCK (timeout 0 or less) or B_TIMED_OUT, and
    // nothing is posted. The exceptions above (loop thread, lock holder) still always go in.
    status_t TryPostMessage(BMessage *message, bigtime_t timeout = 0);
    // As PostMessage(message), but never waits: a full queue keeps the message aside for
    // delivery once there is room (see the note above). B_OK, or B_BAD_PORT_ID when quitting.
    status_t PostMessageLater(BMessage *message, uint32 flags = 0);

    // The message being handled (owned by the loop, deleted after handling), or NULL.
    BMessage *CurrentMessage() const { return fCurrentMessage; }
    // Takes the current message away from the loop: the caller deletes it.
    BMessage *DetachCurrentMessage();
    BMessageQueue *MessageQueue() const { return fQueue.get(); }

    // Recursive; false (B_BAD_PORT_ID) once the looper is going.
    bool Lock();
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();
    bool IsLocked() const { return fLock.IsLocked(); }
    // When the looper is idle (see the note above), hands a copy of the message to the looper's
    // DispatchMessage in the calling thread, as the loop would a PostMessage(message), and answers
    // true; otherwise does nothing and answers false. B_QUIT_REQUESTED is always left to the loop.
    bool HandleIfIdle(const BMessage *message);
    thread_id LockingThread() const { return fLock.LockingThread(); }
    int32 CountLocks() const { return fLock.CountLocks(); }

    // The loop's thread, or -1 before Run.
    thread_id Thread() const { return fThread.load(); }
    int32 Priority() const { return fPriority; }
    int32 PortCapacity() const { return fCapacity; }
    bool IsQuitting() const { return fQuitting.load(); }

    // Handlers (the looper must be locked by the caller, or not yet running).
    void AddHandler(BHandler *handler);
    bool RemoveHandler(BHandler *handler);
    int32 CountHandlers() const { return static_cast<int32>(fHandlers.size()); }
    BHandler *HandlerAt(int32 index) const;
    int32 IndexOf(BHandler *handler) const;
    BHandler *PreferredHandler() const { return fPreferred; }
    void SetPreferredHandler(BHandler *handler);

    // The looper whose loop runs on that thread, or NULL.
    static BLooper *LooperForThread(thread_id thread);

protected:
    // Runs the loop on the calling thread until it quits (BApplication::Run uses it).
    void RunLoop();
    // Marks the loop as ending and wakes it and every blocked poster.
    void RequestLoopEnd();

private:
    friend class BMessenger;
    friend class BApplication;

    static status_t LoopThreadEntry(void *looper);
    // Posts a copy for the handler token (-1: preferred), waiting at most timeout for room.
    status_t Post(const BMessage &message, int32 handlerToken, bigtime_t timeout);
    // Posts a copy for the handler token without waiting (PostMessageLater).
    status_t PostLater(const BMessage &message, int32 handlerToken, uint32 flags);
    // Whether the calling thread's posts go into a full queue (it would wait for itself).
    bool MayOverfill() const;
    // The attached handler with that token, or NULL; from any thread.
    BHandler *HandlerForToken(int32 token) const;
    const std::shared_ptr<kit_private::LooperLink> &Link() const { return fLink; }

    BLocker fLock;
    std::unique_ptr<BMessageQueue> fQueue;
    std::shared_ptr<kit_private::LooperLink> fLink;
    // Changed under fLock by the looper's users, and also under fHandlersMutex, so that any
    // thread may look a handler up (HandlerForToken).
    std::vector<BHandler *> fHandlers;
    mutable std::mutex fHandlersMutex;
    BHandler *fPreferred = nullptr;     // NULL means the looper itself
    BMessage *fCurrentMessage = nullptr;
    std::atomic<thread_id> fThread{-1};
    std::atomic<bool> fQuitting{false};
    std::atomic<bool> fRunning{false};
    bool fDeletesItself = false;  // Run spawned the loop's thread, which deletes the looper
    int32 fPriority;
    int32 fCapacity;
};
