// Notices a document posts under its own lock (the modified state and the shell mode to the
// application, a scroll request to a window) never wait for room in the receiver's queue, and
// are not lost: once the queue has room the receiver gets the latest one.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "messages/Messages.h"
#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "support/DocTest.h"
#include "tests/support/RunningLooper.h"

using namespace docfixture;

namespace {

const uint32 kFiller = 'FILL';
const uint32 kWaitForDocument = 'WDOC';
const uint32 kDone = 'DONE';
const auto kTimeout = std::chrono::seconds(30);

// Fills the looper's queue until a post would have to wait; answers how many went in.
int FillQueue(BLooper *looper)
{
    int n = 0;
    BMessage filler(kFiller);
    while (looper->TryPostMessage(&filler) == B_OK)
        n++;
    return n;
}

// Removes the fillers from a queue nobody drains, so a waiting poster finds room.
void DrainFillers(BLooper *looper)
{
    BMessageQueue *queue = looper->MessageQueue();
    queue->Lock();
    while (BMessage *m = queue->FindMessage(kFiller, 0)) {
        queue->RemoveMessage(m);
        delete m;
    }
    queue->Unlock();
}

// Runs the body on its own thread; answers whether it returned within the timeout. When it did
// not (a post waited for room), unblock() is called so that it can finish before the test ends.
bool ReturnsWithoutWaiting(const std::function<void()> &body, const std::function<void()> &unblock)
{
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool returned = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned)
        unblock();
    thread.join();
    return returned;
}

// A window whose thread, on kWaitForDocument, waits for the document's lock, and which records
// the scroll requests it gets.
class WaitingWindow : public BLooper {
public:
    explicit WaitingWindow(Buff *doc) : BLooper("waiting window", B_NORMAL_PRIORITY, 4), fDoc(doc) {}

    void MessageReceived(BMessage *message) override
    {
        if (message->what == kWaitForDocument) {
            {
                std::lock_guard<std::mutex> hold(fMutex);
                fWaiting = true;
            }
            fChanged.notify_all();
            fDoc->Lock();
            fDoc->Unlock();
            return;
        }
        std::lock_guard<std::mutex> hold(fMutex);
        if (message->what == MSG_SCROLL_TO) {
            int32 pos = -1;
            message->FindInt32(FIELD_POS, &pos);
            fScrolls.push_back(pos);
        }
        if (message->what == kDone)
            fDone = true;
        fChanged.notify_all();
    }

    bool WaitUntilWaiting()
    {
        std::unique_lock<std::mutex> hold(fMutex);
        return fChanged.wait_for(hold, kTimeout, [&] { return fWaiting; });
    }

    // Waits until kDone was handled; answers the scroll requests received before it.
    std::vector<int32> ScrollsBeforeDone()
    {
        std::unique_lock<std::mutex> hold(fMutex);
        EXPECT_TRUE(fChanged.wait_for(hold, kTimeout, [&] { return fDone; }));
        return fScrolls;
    }

private:
    Buff *fDoc;
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fWaiting = false;
    bool fDone = false;
    std::vector<int32> fScrolls;
};

TEST(NoticeConcurrentTest, AScrollRequestToAFullWindowWaitingForTheDocumentIsDeliveredLater)
{
    DocPtr doc = NewDoc();
    Type(*doc, "one\ntwo\nthree\n");
    RunningLooper<WaitingWindow> window(doc.get());

    doc->Lock();
    BMessage wait(kWaitForDocument);
    window->PostMessage(&wait);
    ASSERT_TRUE(window->WaitUntilWaiting());
    ASSERT_GT(FillQueue(window), 0);

    // The document's lock is held here and the window's thread waits for it.
    const bool returned = ReturnsWithoutWaiting(
        [&] {
            doc->MoveTo(Buff::kCursor, 2);
            doc->DoFoc(window);
            doc->MoveTo(Buff::kCursor, 6);
            doc->DoFoc(window);
        },
        [&] { DrainFillers(window); });
    EXPECT_TRUE(returned) << "DoFoc waited for room under the document's lock";
    doc->Unlock();

    // A plain post waits behind what was kept aside, so kDone comes after the scroll request.
    BMessage done(kDone);
    window->PostMessage(&done);
    // Only the latest position matters to the window; it arrives, and only once.
    EXPECT_EQ(window->ScrollsBeforeDone(), std::vector<int32>{6});
}

TEST(NoticeConcurrentTest, NoticesToAFullApplicationQueueAreDeliveredOnceThereIsRoom)
{
    struct Case {
        const char *what;
        std::function<void(Buff &)> act;
    } cases[] = {
        {"modified state", [](Buff &doc) { doc.Change(1); doc.Change(0); doc.Change(1); }},
        {"shell mode", [](Buff &doc) {
             BMessage toggle(CMD_SHELL_MODE);
             doc.MessageReceived2(&toggle);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The application never runs here, so its queue stays full until the test drains it.
        BApplication app("application/x-vnd.ondle-notice-test");
        DocPtr doc = NewDoc();
        ASSERT_GT(FillQueue(&app), 0);
        doc->Lock();
        const bool returned = ReturnsWithoutWaiting([&] { c.act(*doc); }, [&] { DrainFillers(&app); });
        EXPECT_TRUE(returned) << "the notice waited for room under the document's lock";
        doc->Unlock();
        BMessageQueue *queue = app.MessageQueue();
        // Taking messages out moves what was kept aside into the queue.
        DrainFillers(&app);
        queue->Lock();
        BMessage *notice = queue->FindMessage(MSG_DOCS_CHANGED, 0);
        EXPECT_NE(notice, nullptr) << "the notice was lost";
        EXPECT_EQ(queue->FindMessage(MSG_DOCS_CHANGED, 1), nullptr);
        void *pointer = nullptr;
        if (notice != nullptr)
            notice->FindPointer(FIELD_BUFF, &pointer);
        EXPECT_EQ(pointer, doc.get());
        queue->Unlock();
    }
}

}  // namespace
