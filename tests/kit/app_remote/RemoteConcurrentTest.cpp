// The listener inside this process, under ThreadSanitizer: an application with a signature runs
// on a thread of its own while several threads send to it by signature at once.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "support/PeerProcess.h"

namespace {

// The test runs a BApplication's loop on one thread, has four others send it fifty numbered
// messages each, then checks the count, the order per sender and that no pointer field arrived.
// Collector's hooks record into fields guarded by fMutex and signal fChanged, while the test
// thread sleeps in WaitFor until those fields reach the state it needs. The loop must be joined
// before the application is deleted.
const char kSignature[] = "application/x-vnd.ondle-test-INPROC";

class Collector : public BApplication {
public:
    Collector() : BApplication(kSignature) {}
    void ReadyToRun() override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fReady = true;
        fChanged.notify_all();
    }
    void MessageReceived(BMessage *message) override
    {
        int32 sender = -1, index = -1;
        message->FindInt32("Sender", &sender);
        message->FindInt32("Index", &index);
        std::lock_guard<std::mutex> lock(fMutex);
        // Indexes are appended in arrival order, so each sender's list can be compared directly
        // with 0 to 49.
        fReceived[sender].push_back(index);
        fCount++;
        fPointers += message->HasPointer("Ptr") ? 1 : 0;
        fChanged.notify_all();
    }
    // Waits (at most a generous while) until the predicate holds under the lock.
    template <typename Predicate>
    bool WaitFor(Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        // The predicate runs with fMutex held: it may read the fields directly but must not lock
        // again. Sleeping releases the mutex so the hooks can get in; false means 60 seconds
        // passed without success.
        return fChanged.wait_for(lock, std::chrono::seconds(60), [&] { return predicate(); });
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fReady = false;
    int fCount = 0;
    int fPointers = 0;
    std::map<int32, std::vector<int32>> fReceived;
};

TEST(RemoteConcurrentTest, SendersInManyThreadsEachKeepTheirOrder)
{
    ScratchDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
    Collector *app = new Collector();
    std::thread loop([app] { app->Run(); });
    ASSERT_TRUE(app->WaitFor([&] { return app->fReady; }));

    const int kSenders = 4, kEach = 50;
    std::vector<std::thread> senders;
    // Sized up front, so each thread writes its own element without a lock or a reallocation.
    std::vector<int> failures(kSenders, 0);
    for (int s = 0; s < kSenders; s++) {
        senders.emplace_back([s, &failures] {
            BMessenger messenger(kSignature);
            int local = 0;
            for (int i = 0; i < kEach; i++) {
                BMessage message('TEST');
                message.AddInt32("Sender", s);
                message.AddInt32("Index", i);
                message.AddPointer("Ptr", &local);
                if (messenger.SendMessage(&message) != B_OK)
                    failures[s]++;
            }
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    EXPECT_EQ(failures, std::vector<int>(kSenders, 0));
    // Joined senders don't prove that MessageReceived has run for all 4 * 50 = 200 messages.
    ASSERT_TRUE(app->WaitFor([&] { return app->fCount == kSenders * kEach; }));
    {
        std::lock_guard<std::mutex> lock(app->fMutex);
        EXPECT_EQ(app->fPointers, 0);
        std::vector<int32> inOrder;
        for (int i = 0; i < kEach; i++)
            inOrder.push_back(i);
        for (int s = 0; s < kSenders; s++)
            EXPECT_EQ(app->fReceived[s], inOrder) << "sender " << s;
    }
    EXPECT_TRUE(BMessenger(kSignature).IsValid());
    app->PostMessage(B_QUIT_REQUESTED);
    // Run() still uses the object until this join returns.
    loop.join();
    delete app;
    EXPECT_FALSE(BMessenger(kSignature).IsValid()) << "the listener stops with the loop";
}

}  // namespace
