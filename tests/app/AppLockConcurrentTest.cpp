// The application never waits for a document's lock while the document's holder waits for
// room in the application's full queue: it makes room in its own queue while it waits, and
// the messages it took aside are handled afterwards, in their order.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/AppHarness.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"

namespace {

TEST(AppLock, DocumentHolderPostingToAFullQueueDoesNotDeadlockTheApplication)
{
    TempFolder folder;
    AppHarness harness({folder.Write("seed.txt", "s")});
    Buff *doc = nullptr;
    harness.Run([&] { doc = harness.app->NewBuff(); });

    std::mutex m;
    std::condition_variable cv;
    bool holding = false;
    std::atomic<bool> posted{false};
    std::thread holder;
    int32 first = 0;
    int32 capacity = 0;

    harness.Run([&] {
        OndleApplication *app = harness.app;
        // The application's own thread always gets its posts in: fill the queue to the top.
        capacity = app->PortCapacity();
        first = app->MessageQueue()->CountMessages();
        for (int32 i = first; i < capacity; i++) {
            BMessage numbered(TestApplication::kNumberedCode);
            numbered.AddInt32("n", i);
            app->PostMessage(&numbered);
        }
        // Another thread takes the document's lock and then posts to the full queue: it waits
        // for room while it holds the lock.
        holder = std::thread([&] {
            doc->Lock();
            {
                std::lock_guard<std::mutex> lock(m);
                holding = true;
            }
            cv.notify_all();
            BMessage more(TestApplication::kNumberedCode);
            more.AddInt32("n", capacity);
            be_app->PostMessage(&more);
            posted = true;
            doc->Unlock();
        });
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return holding; });
        }
        // The application now needs the document.
        app->MakePerfect();
        EXPECT_TRUE(posted.load());
    });
    holder.join();
    harness.Sync();
    std::vector<int32> expected;
    for (int32 n = first; n <= capacity; n++)
        expected.push_back(n);
    harness.Run([&] {
        // Every numbered message was handled once, in the order of posting.
        EXPECT_EQ(harness.app->numbered, expected);
    });
}

}  // namespace
