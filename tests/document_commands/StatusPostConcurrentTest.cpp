// Status texts are posted while the document's lock is held. A window whose queue is full while
// its thread waits for that same lock must not deadlock the document: the text is dropped, and
// texts posted once the window has room again arrive as usual.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Messages.h"
#include "document/DoMsg.h"
#include "document/UBuffer.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"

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
            synced.set_value();
            return;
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

    std::promise<void> entered;
    std::promise<void> synced;  // kept when kSync is handled: every earlier message is done

private:
    Buff *fDoc;
    std::mutex fLock;
    std::condition_variable fArrived;
    std::vector<std::string> fStatuses;
};

// Fails loudly and ends the process: the threads involved are stuck for good.
void Deadlocked(const char *what)
{
    ADD_FAILURE() << what;
    fprintf(stderr, "deadlock: %s\n", what);
    fflush(stderr);
    abort();
}

}  // namespace

TEST(StatusPostConcurrent, AFullWindowWaitingForTheDocumentDropsTheTextInsteadOfDeadlocking)
{
    Buff *doc = new Buff;
    SmallWindow *window = new SmallWindow(doc);
    std::future<void> entered = window->entered.get_future();
    window->Run();

    // The document's thread (here: a poster) holds the document's lock.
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
        doc->CCMsg(3, 0, window);  // "3 bytes Copied", through the document's status helper
        DoMsg(window, "Line %d", 7);
        posted.set_value();
        doc->Unlock();
    });
    ASSERT_EQ(lockedNow.wait_for(std::chrono::seconds(60)), std::future_status::ready);

    // The window's thread goes to wait for the document's lock, and its queue fills up.
    ASSERT_EQ(window->PostMessage(kWaitForDocument), B_OK);
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    BMessage filler('fill');
    int32 queued = 0;
    while (window->TryPostMessage(&filler) == B_OK && queued < 10 * kCapacity)
        queued++;
    ASSERT_EQ(queued, kCapacity) << "the window's queue should be full now";
    filled.set_value();

    if (postedNow.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        Deadlocked("posting a status text waited for a window that waits for the document");
    poster.join();

    // The window gets the document's lock and drains its queue. Once it has handled a message
    // posted behind the fillers there is room again: a text posted now arrives, the two posted
    // into the full queue never do.
    std::future<void> syncedNow = window->synced.get_future();
    ASSERT_EQ(window->PostMessage(kSync), B_OK);
    ASSERT_EQ(syncedNow.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    doc->Lock();
    doc->CCMsg(0, 0, window);
    DoMsg(window, "Line %d", 8);
    doc->Unlock();
    ASSERT_TRUE(window->WaitForStatus("Line 8"));
    const std::vector<std::string> statuses = window->Statuses();
    const std::vector<std::string> expected = {"Nothing to Copy", "Line 8"};
    EXPECT_EQ(statuses, expected);

    window->Lock();
    window->Quit();
    doc->Quit();
}
