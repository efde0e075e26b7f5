// Status texts are posted while the document's lock is held. A window whose queue is full while
// its thread waits for that same lock must not deadlock the document: the text is dropped, and
// texts posted once the window has room again arrive as usual.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/Messages.h"
#include "document/DoMsg.h"
#include "document/UBuffer.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "tests/support/RunningLooper.h"

namespace {

constexpr uint32 kWaitForDocument = 'wdoc';
constexpr uint32 kSync = 'sync';
constexpr int32 kCapacity = 4;

// A window with a small queue. Its kWaitForDocument handler takes the document's lock, as a
// window's thread does when it reads the text to draw it.
class SmallWindow : public BLooper {
public:
    explicit SmallWindow(Buff *doc) : BLooper("small window", B_NORMAL_PRIORITY, kCapacity), fDoc(doc) {}

    void MessageReceived(BMessage *message) override
    {
        if (message->what == kWaitForDocument) {
            entered.set_value();
            fDoc->Lock();
            fDoc->Unlock();
            return;
        }
        if (message->what == kSync) {
            std::lock_guard<std::mutex> hold(fLock);
            fSyncs++;
            fArrived.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> hold(fLock);
            fCodes.push_back(message->what);
        }
        const char *text = nullptr;
        if (message->what == MSG_STATUS_TEXT && message->FindString(FIELD_TEXT, &text) == B_OK) {
            std::lock_guard<std::mutex> hold(fLock);
            fStatuses.push_back(text);
            fArrived.notify_all();
        }
    }

    bool WaitForStatus(const std::string &text)
    {
        std::unique_lock<std::mutex> hold(fLock);
        return fArrived.wait_for(hold, std::chrono::seconds(60), [&] {
            for (const std::string &s : fStatuses)
                if (s == text)
                    return true;
            return false;
        });
    }

    std::vector<std::string> Statuses()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fStatuses;
    }

    int Count(uint32 what)
    {
        std::lock_guard<std::mutex> hold(fLock);
        int n = 0;
        for (uint32 code : fCodes)
            n += code == what;
        return n;
    }

    // Posts kSync and waits until the window has handled it, and so every earlier message.
    bool Drain()
    {
        int want;
        {
            std::lock_guard<std::mutex> hold(fLock);
            want = fSyncs + 1;
        }
        if (PostMessage(kSync) != B_OK)
            return false;
        std::unique_lock<std::mutex> hold(fLock);
        return fArrived.wait_for(hold, std::chrono::seconds(60), [&] { return fSyncs >= want; });
    }

    std::promise<void> entered;

private:
    Buff *fDoc;
    std::mutex fLock;
    std::condition_variable fArrived;
    std::vector<std::string> fStatuses;
    std::vector<uint32> fCodes;
    int fSyncs = 0;
};

// Fails loudly and ends the process: the threads involved are stuck for good.
void Deadlocked(const char *what)
{
    ADD_FAILURE() << what;
    fprintf(stderr, "deadlock: %s\n", what);
    fflush(stderr);
    abort();
}

// Runs underLock on another thread that holds the document's lock (as the document's thread
// does while it handles a batch) once the window's thread waits for that lock with its queue
// full. Whatever underLock posts to the window must not wait for room: it has to return.
void PostIntoAFullWindow(Buff *doc, SmallWindow *window, const std::function<void()> &underLock,
                         const char *what)
{
    std::future<void> entered = window->entered.get_future();
    std::promise<void> locked, filled, posted;
    std::future<void> lockedNow = locked.get_future();
    std::future<void> filledNow = filled.get_future();
    std::future<void> postedNow = posted.get_future();
    std::thread poster([&] {
        doc->Lock();
        locked.set_value();
        if (filledNow.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            doc->Unlock();
            return;
        }
        underLock();
        posted.set_value();
        doc->Unlock();
    });
    struct Join {
        std::thread &t;
        ~Join() { t.join(); }
    } join{poster};
    ASSERT_EQ(lockedNow.wait_for(std::chrono::seconds(60)), std::future_status::ready);

    // The window's thread goes to wait for the document's lock, and its queue fills up.
    ASSERT_EQ(window->PostMessage(kWaitForDocument), B_OK);
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    BMessage filler('fill');
    int32 queued = 0;
    while (window->TryPostMessage(&filler) == B_OK && queued < 10 * kCapacity)
        queued++;
    filled.set_value();
    ASSERT_EQ(queued, kCapacity) << "the window's queue should be full now";

    if (postedNow.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        Deadlocked(what);
}

}  // namespace

TEST(StatusPostConcurrent, AFullWindowWaitingForTheDocumentDropsTheTextInsteadOfDeadlocking)
{
    Buff *doc = new Buff;
    RunningLooper<SmallWindow> window(doc);

    PostIntoAFullWindow(doc, window, [&] {
        doc->CCMsg(3, 0, window);  // "3 bytes Copied", through the document's status helper
        DoMsg(window, "Line %d", 7);
    }, "posting a status text waited for a window that waits for the document");
    if (HasFatalFailure())
        return;

    // The window gets the document's lock and drains its queue. Once it has handled a message
    // posted behind the fillers there is room again: a text posted now arrives, the two posted
    // into the full queue never do.
    ASSERT_TRUE(window->Drain());
    doc->Lock();
    doc->CCMsg(0, 0, window);
    DoMsg(window, "Line %d", 8);
    doc->Unlock();
    ASSERT_TRUE(window->WaitForStatus("Line 8"));
    const std::vector<std::string> statuses = window->Statuses();
    const std::vector<std::string> expected = {"Nothing to Copy", "Line 8"};
    EXPECT_EQ(statuses, expected);

    // The window goes before the document it waits for.
    window->Lock();
    window.Release()->Quit();
    doc->Quit();
}

// The dispatcher posts more than status texts to the window under the document's lock: the
// search text of Find Selection and every code it passes on to the "OWin" window. Neither may
// wait for room in a window that waits for the document.
TEST(StatusPostConcurrent, CommandsPostedToAFullWindowDoNotDeadlockTheDocument)
{
    Buff *doc = new Buff;
    doc->Lock();
    doc->AddCharReal(Buff::kCursor, "needle", 6);
    doc->MoveTo(Buff::kSelStart, 1);
    doc->MoveTo(Buff::kSelEnd, 7);
    doc->Unlock();
    RunningLooper<SmallWindow> window(doc);

    const uint32 kUnknown = 0x402;  // a control key nothing handles: passed on to the window
    auto handle = [&](uint32 code) {
        BMessage message(code);
        message.AddPointer(FIELD_OWIN, window);
        doc->MessageReceived2(&message);
    };
    PostIntoAFullWindow(doc, window, [&] {
        handle(CMD_FIND_SELECTION);
        handle(kUnknown);
    }, "a command posted to a full window waited for a window that waits for the document");
    if (HasFatalFailure())
        return;

    // With room again, both reach the window as usual.
    ASSERT_TRUE(window->Drain());
    doc->Lock();
    handle(CMD_FIND_SELECTION);
    handle(kUnknown);
    doc->Unlock();
    ASSERT_TRUE(window->Drain());
    EXPECT_EQ(window->Count(MSG_SET_SEARCH), 1);
    EXPECT_EQ(window->Count(kUnknown), 1);

    // The window goes before the document it waits for.
    window->Lock();
    window.Release()->Quit();
    doc->Quit();
}
