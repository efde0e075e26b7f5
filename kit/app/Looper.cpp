// BLooper: the loop thread, posting, quitting and handlers.

#include "kit/app/Looper.h"

#include <algorithm>
#include <cassert>
#include <mutex>

#include "kit/app/LooperLink.h"
#include "kit/app/Message.h"
#include "kit/kernel/TimeoutClock.h"

namespace {

// Every live looper, for LooperForThread.
struct LooperList {
    std::mutex mutex;
    std::vector<BLooper *> loopers;
};

LooperList &looper_list()
{
    static LooperList *list = new LooperList;  // loopers may outlive static destructors
    return *list;
}

}  // namespace

BLooper::BLooper(const char *name, int32 priority, int32 portCapacity)
    : BHandler(name != nullptr ? name : "looper"),
      fLock(name != nullptr ? name : "looper"),
      fQueue(std::make_unique<BMessageQueue>()),
      fLink(std::make_shared<kit_private::LooperLink>(this)),
      fPriority(priority),
      fCapacity(portCapacity > 0 ? portCapacity : B_LOOPER_PORT_DEFAULT_CAPACITY)
{
    fLooper = this;
    fHandlers.push_back(this);
    fQueue->SetCapacity(fCapacity, fCapacity - max_c<int32>(1, fCapacity / 2));
    LooperList &list = looper_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.loopers.push_back(this);
}

BLooper::~BLooper()
{
    // Whoever waits for the lock is refused and later Locks fail while the looper goes (a loop
    // that ended has done this already, holding the lock).
    fLock.ShutAndTake();
    // Refuse new posts and wake blocked posters, then wait for senders still inside the link.
    RequestLoopEnd();
    fLink->Close();
    {
        LooperList &list = looper_list();
        std::lock_guard<std::mutex> lock(list.mutex);
        list.loopers.erase(std::find(list.loopers.begin(), list.loopers.end(), this));
    }
    {
        std::lock_guard<std::mutex> hold(fHandlersMutex);
        for (BHandler *handler : fHandlers)
            handler->fLooper = nullptr;
        fHandlers.clear();
    }
    delete fCurrentMessage;
    fCurrentMessage = nullptr;
    // fQueue's destructor frees the messages still waiting.
}

thread_id BLooper::Run()
{
    if (fRunning.exchange(true))
        return B_ALREADY_RUNNING;
    fDeletesItself = true;
    thread_id thread = spawn_thread(LoopThreadEntry, Name(), fPriority, this);
    if (thread < 0) {
        fRunning = false;
        fDeletesItself = false;
        return thread;
    }
    fThread = thread;
    resume_thread(thread);
    return thread;
}

status_t BLooper::LoopThreadEntry(void *raw)
{
    BLooper *looper = static_cast<BLooper *>(raw);
    looper->RunLoop();
    // Wait for any thread still holding the lock, then the looper goes (it is locked while the
    // destructors run, as every handler expects). The lock is shut: nobody else gets it again.
    looper->fLock.ShutAndTake();
    delete looper;
    return B_OK;
}

void BLooper::RunLoop()
{
    fThread = find_thread(nullptr);
    for (;;) {
        fQueue->WaitForMessage([&] { return fQuitting.load(); });
        if (fQuitting.load())
            break;
        if (!Lock())
            break;  // told to end from another thread meanwhile
        // Taking the message under the lock keeps arrival order even when a thread holding the
        // lock drained some messages meanwhile.
        BMessage *message = fQuitting.load() ? nullptr : fQueue->NextMessage();
        if (message != nullptr) {
            BHandler *handler = message->fTargetToken < 0
                                    ? (fPreferred != nullptr ? fPreferred : this)
                                    : HandlerForToken(message->fTargetToken);
            message->fDelivered = true;
            fCurrentMessage = message;
            // A message for a handler that has left the looper is dropped.
            if (handler != nullptr)
                DispatchMessage(message, handler);
            delete fCurrentMessage;
            fCurrentMessage = nullptr;
        }
        // A loop that ends after this message shuts its lock before letting go: the looper is
        // going, and no waiter may get it now.
        if (fQuitting.load() && fDeletesItself)
            fLock.Shut();
        Unlock();
    }
}

void BLooper::RequestLoopEnd()
{
    fQuitting = true;
    fQueue->WakeAll();
}

void BLooper::Quit()
{
    if (!fRunning.load()) {
        delete this;
        return;
    }
    thread_id loop = fThread.load();
    if (find_thread(nullptr) == loop) {
        RequestLoopEnd();  // the loop ends after the current message and deletes the looper
        return;
    }
    status_t exitValue;
    // Holding the lock keeps the loop from finishing (and deleting the looper) while this thread
    // still touches it; the last Unlock below is the last touch. A lock that is refused belongs to
    // a looper that is going already: its loop ends and deletes it without more help.
    if (!fLock.IsLocked() && !fLock.Lock()) {
        wait_for_thread(loop, &exitValue);
        return;
    }
    RequestLoopEnd();
    // From now on the looper is going: waiters for its lock are refused.
    fLock.Shut();
    int32 count = fLock.CountLocks();
    for (int32 i = 0; i < count; i++)
        fLock.Unlock();
    wait_for_thread(loop, &exitValue);
}

bool BLooper::QuitRequested()
{
    return true;
}

void BLooper::DispatchMessage(BMessage *message, BHandler *handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested())
            Quit();
        return;
    }
    handler->MessageReceived(message);
}

status_t BLooper::Post(const BMessage &message, int32 handlerToken, bigtime_t timeout)
{
    if (fQuitting.load())
        return B_BAD_PORT_ID;
    auto copy = std::make_unique<BMessage>(message);
    copy->fTargetToken = handlerToken;
    if (!MayOverfill() && (fQueue->fCount.load() >= fCapacity || fQueue->HasKeptAside())) {
        auto stop = [&] { return fQuitting.load(); };
        if (timeout == B_INFINITE_TIMEOUT) {
            fQueue->WaitForRoom(fCapacity, stop, static_cast<kit_private::Clock::time_point *>(nullptr));
        } else if (timeout <= 0) {
            return B_WOULD_BLOCK;
        } else {
            kit_private::Clock::time_point deadline = kit_private::deadline_after(timeout);
            if (!fQueue->WaitForRoom(fCapacity, stop, &deadline))
                return B_TIMED_OUT;
        }
        if (fQuitting.load())
            return B_BAD_PORT_ID;
    }
    fQueue->AddMessage(copy.release());
    return B_OK;
}

bool BLooper::MayOverfill() const
{
    // The loop's own thread, or a thread holding the looper's lock or its queue's lock, would
    // wait for itself: the loop needs both to make room.
    return find_thread(nullptr) == fThread.load() || fLock.IsLocked() || fQueue->IsLocked();
}

status_t BLooper::PostLater(const BMessage &message, int32 handlerToken, uint32 flags)
{
    if (fQuitting.load())
        return B_BAD_PORT_ID;
    auto copy = std::make_unique<BMessage>(message);
    copy->fTargetToken = handlerToken;
    // Posters that go into a full queue anyway do so here too, keeping their posts in order.
    if (MayOverfill())
        fQueue->AddMessage(copy.release());
    else
        fQueue->AddOrKeepAside(copy.release(), (flags & B_POST_COALESCE) != 0);
    return B_OK;
}

status_t BLooper::PostMessageLater(BMessage *message, uint32 flags)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return PostLater(*message, fToken, flags);
}

status_t BLooper::PostMessage(BMessage *message)
{
    return PostMessage(message, this);
}

status_t BLooper::PostMessage(BMessage *message, BHandler *handler, BHandler *)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (handler != nullptr && handler->Looper() != this)
        return B_MISMATCHED_VALUES;
    return Post(*message, handler != nullptr ? handler->fToken : -1, B_INFINITE_TIMEOUT);
}

status_t BLooper::TryPostMessage(BMessage *message, bigtime_t timeout)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return Post(*message, fToken, timeout <= 0 ? 0 : timeout);
}

status_t BLooper::PostMessage(uint32 what)
{
    return PostMessage(what, this);
}

status_t BLooper::PostMessage(uint32 what, BHandler *handler, BHandler *replyTo)
{
    BMessage message(what);
    return PostMessage(&message, handler, replyTo);
}

BMessage *BLooper::DetachCurrentMessage()
{
    BMessage *message = fCurrentMessage;
    fCurrentMessage = nullptr;
    return message;
}

bool BLooper::Lock()
{
    return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    status_t status = fLock.LockWithTimeout(timeout);
    return status == B_CANCELED ? B_BAD_PORT_ID : status;
}

bool BLooper::HandleIfIdle(const BMessage *message)
{
    if (message == nullptr || message->what == B_QUIT_REQUESTED || !fRunning.load() ||
        fQuitting.load())
        return false;
    if (fLock.LockWithTimeout(0) != B_OK)
        return false;
    // Checked under the lock: the loop takes messages only while holding it.
    if (fQuitting.load() || fCurrentMessage != nullptr || fQueue->fCount.load() != 0 ||
        fQueue->HasKeptAside()) {
        fLock.Unlock();
        return false;
    }
    fCurrentMessage = new BMessage(*message);
    fCurrentMessage->fTargetToken = fToken;
    fCurrentMessage->fDelivered = true;
    DispatchMessage(fCurrentMessage, this);
    delete fCurrentMessage;  // NULL when the handler detached it
    fCurrentMessage = nullptr;
    fLock.Unlock();
    return true;
}

void BLooper::Unlock()
{
    fLock.Unlock();
}

void BLooper::AddHandler(BHandler *handler)
{
    if (handler == nullptr || handler->fLooper == this)
        return;
    assert(handler->fLooper == nullptr && "handler already belongs to another looper");
    if (handler->fLooper != nullptr)
        return;
    std::lock_guard<std::mutex> hold(fHandlersMutex);
    handler->fLooper = this;
    fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler *handler)
{
    if (handler == nullptr || handler == this || handler->fLooper != this)
        return false;
    {
        std::lock_guard<std::mutex> hold(fHandlersMutex);
        fHandlers.erase(std::find(fHandlers.begin(), fHandlers.end(), handler));
        handler->fLooper = nullptr;
    }
    if (fPreferred == handler)
        fPreferred = nullptr;
    return true;
}

BHandler *BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || index >= CountHandlers())
        return nullptr;
    return fHandlers[index];
}

int32 BLooper::IndexOf(BHandler *handler) const
{
    auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
    return it == fHandlers.end() ? -1 : static_cast<int32>(it - fHandlers.begin());
}

void BLooper::SetPreferredHandler(BHandler *handler)
{
    fPreferred = handler != nullptr && handler->fLooper == this ? handler : nullptr;
}

BHandler *BLooper::HandlerForToken(int32 token) const
{
    std::lock_guard<std::mutex> hold(fHandlersMutex);
    for (BHandler *handler : fHandlers) {
        if (handler->fToken == token)
            return handler;
    }
    return nullptr;
}

BLooper *BLooper::LooperForThread(thread_id thread)
{
    LooperList &list = looper_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (BLooper *looper : list.loopers) {
        if (looper->Thread() == thread)
            return looper;
    }
    return nullptr;
}
