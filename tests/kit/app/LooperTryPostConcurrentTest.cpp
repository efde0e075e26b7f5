// BLooper::TryPostMessage: a post that fails instead of waiting (or waits only so long) when the
// queue is full, for posters that hold a lock the looper's thread may need.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "support/Signal.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::Signal;
using test::TestThread;

// A looper of capacity 2 whose first message ('gate') keeps its thread until released, and which
// records the codes it handles.
class GateLooper : public BLooper {
public:
    GateLooper() : BLooper("gate looper", B_NORMAL_PRIORITY, 2) {}
    void MessageReceived(BMessage *message) override
    {
        if (message->what == 'gate') {
            entered.Fire();
            EXPECT_TRUE(release.Wait());
        }
        std::lock_guard<std::mutex> hold(fLock);
        fSeen.push_back(message->what);
        if (message->what == 'last')
            last.Fire();
    }
    std::vector<uint32> Seen()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fSeen;
    }

    Signal entered, release, last;

private:
    std::mutex fLock;
    std::vector<uint32> fSeen;
};

void quit(BLooper *looper)
{
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

}  // namespace

TEST(LooperTryPost, AFullQueueRefusesAtOnceOrAfterTheTimeoutAndPostsNothing)
{
    GateLooper *looper = new GateLooper;
    looper->Run();
    ASSERT_EQ(looper->PostMessage('gate'), B_OK);
    ASSERT_TRUE(looper->entered.Wait());
    BMessage fill('fill');
    ASSERT_EQ(looper->TryPostMessage(&fill), B_OK);
    ASSERT_EQ(looper->TryPostMessage(&fill), B_OK);

    BMessage dropped('drop');
    struct Case {
        bigtime_t timeout;
        status_t expected;
    };
    const Case cases[] = {{0, B_WOULD_BLOCK}, {-5, B_WOULD_BLOCK}, {2000, B_TIMED_OUT}};
    for (const Case &c : cases)
        EXPECT_EQ(looper->TryPostMessage(&dropped, c.timeout), c.expected) << "timeout " << c.timeout;
    EXPECT_EQ(looper->TryPostMessage(nullptr), B_BAD_VALUE);

    looper->release.Fire();
    BMessage last('last');
    EXPECT_EQ(looper->TryPostMessage(&last, 60000000), B_OK);
    ASSERT_TRUE(looper->last.Wait());
    const std::vector<uint32> seen = looper->Seen();
    const std::vector<uint32> expected = {'gate', 'fill', 'fill', 'last'};
    EXPECT_EQ(seen, expected) << "a refused message was delivered after all";
    quit(looper);
}

TEST(LooperTryPost, RoomMadeWithinTheTimeoutLetsThePostThrough)
{
    GateLooper *looper = new GateLooper;
    looper->Run();
    ASSERT_EQ(looper->PostMessage('gate'), B_OK);
    ASSERT_TRUE(looper->entered.Wait());
    BMessage fill('fill');
    ASSERT_EQ(looper->TryPostMessage(&fill), B_OK);
    ASSERT_EQ(looper->TryPostMessage(&fill), B_OK);
    std::atomic<status_t> result{B_ERROR};
    Signal posted;
    TestThread poster([&] {
        BMessage last('last');
        result = looper->TryPostMessage(&last, 60000000);
        posted.Fire();
    });
    EXPECT_TRUE(posted.Quiet()) << "the post did not wait for room";
    looper->release.Fire();
    EXPECT_TRUE(posted.Wait());
    poster.Join();
    EXPECT_EQ(result.load(), B_OK);
    EXPECT_TRUE(looper->last.Wait());
    quit(looper);
}

TEST(LooperTryPost, TheLockHolderPostsIntoAFullQueue)
{
    GateLooper *looper = new GateLooper;
    looper->Run();
    ASSERT_TRUE(looper->Lock());
    // The loop cannot take messages while the lock is held here, so the queue stays full.
    BMessage fill('fill');
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(looper->TryPostMessage(&fill), B_OK) << "post " << i;
    BMessage last('last');
    EXPECT_EQ(looper->TryPostMessage(&last), B_OK);
    looper->Unlock();
    EXPECT_TRUE(looper->last.Wait());
    EXPECT_EQ(looper->Seen().size(), 6u);
    quit(looper);
}
