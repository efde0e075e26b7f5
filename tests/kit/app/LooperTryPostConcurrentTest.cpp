// Posts to a full queue by posters that must not wait for it: TryPostMessage fails instead of
// waiting (or waits only so long); PostMessageLater never waits and delivers once there is room;
// a poster holding the queue's own lock goes through.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/app/Messenger.h"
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
        int32 n = -1;
        message->FindInt32("n", &n);
        fValues.push_back(n);
        if (message->what == 'last')
            last.Fire();
    }
    std::vector<uint32> Seen()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fSeen;
    }
    std::vector<int32> Values()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fValues;
    }

    Signal entered, release, last;

private:
    std::mutex fLock;
    std::vector<uint32> fSeen;
    std::vector<int32> fValues;  // each message's "n", or -1
};

BMessage numbered(uint32 what, int32 n)
{
    BMessage message(what);
    message.AddInt32("n", n);
    return message;
}

// Runs a GateLooper held in its 'gate' message with its queue of two filled.
GateLooper *start_full_looper()
{
    GateLooper *looper = new GateLooper;
    looper->Run();
    EXPECT_EQ(looper->PostMessage('gate'), B_OK);
    EXPECT_TRUE(looper->entered.Wait());
    EXPECT_EQ(looper->PostMessage('fill'), B_OK);
    EXPECT_EQ(looper->PostMessage('fill'), B_OK);
    return looper;
}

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

TEST(LooperPostLater, AFullQueueKeepsTheMessagesAsideAndDeliversThemInOrder)
{
    GateLooper *looper = start_full_looper();
    // A handler's messenger, and the looper's own short form, both keep order among themselves.
    BMessenger messenger(looper);
    BMessage first = numbered('keep', 1), second = numbered('keep', 2);
    EXPECT_EQ(looper->PostMessageLater(&first), B_OK);
    EXPECT_EQ(messenger.SendMessageLater(&second), B_OK);
    // Coalesced: only the latest of the kept-aside 'scrl' survives, in the place of the first.
    for (int32 n = 10; n < 13; n++) {
        BMessage scroll = numbered('scrl', n);
        EXPECT_EQ(looper->PostMessageLater(&scroll, B_POST_COALESCE), B_OK);
    }
    BMessage third = numbered('keep', 3);
    EXPECT_EQ(looper->PostMessageLater(&third), B_OK);
    EXPECT_EQ(looper->PostMessageLater(nullptr), B_BAD_VALUE);
    EXPECT_EQ(looper->MessageQueue()->CountMessages(), 2) << "kept-aside messages are not queued";

    // A plain post made now waits behind the kept-aside ones.
    Signal posted;
    TestThread poster([&] {
        EXPECT_EQ(looper->PostMessage('last'), B_OK);
        posted.Fire();
    });
    EXPECT_TRUE(posted.Quiet()) << "a plain post went ahead of the messages kept aside";
    looper->release.Fire();
    EXPECT_TRUE(posted.Wait());
    poster.Join();
    ASSERT_TRUE(looper->last.Wait());
    const std::vector<uint32> seen = looper->Seen();
    const std::vector<uint32> expected = {'gate', 'fill', 'fill', 'keep', 'keep', 'scrl', 'keep', 'last'};
    EXPECT_EQ(seen, expected);
    const std::vector<int32> values = looper->Values();
    const std::vector<int32> expectedValues = {-1, -1, -1, 1, 2, 12, 3, -1};
    EXPECT_EQ(values, expectedValues);
    quit(looper);
}

TEST(LooperPostLater, WithRoomTheMessageGoesInAtOnceAndCoalescesNothing)
{
    GateLooper *looper = new GateLooper;
    looper->Run();
    ASSERT_EQ(looper->PostMessage('gate'), B_OK);
    ASSERT_TRUE(looper->entered.Wait());
    for (int32 n = 0; n < 2; n++) {
        BMessage scroll = numbered('scrl', n);
        EXPECT_EQ(looper->PostMessageLater(&scroll, B_POST_COALESCE), B_OK);
    }
    EXPECT_EQ(looper->MessageQueue()->CountMessages(), 2);
    looper->release.Fire();
    looper->PostMessage('last');
    ASSERT_TRUE(looper->last.Wait());
    const std::vector<int32> expectedValues = {-1, 0, 1, -1};
    EXPECT_EQ(looper->Values(), expectedValues);
    quit(looper);
}

TEST(LooperPostLater, KeptAsideMessagesOfALooperThatQuitsAreFreedAndLaterPostsRefused)
{
    GateLooper *looper = start_full_looper();
    BMessenger messenger(looper);
    BMessage kept('keep');
    kept.AddString("payload", std::string(1000, 'k'));  // AddressSanitizer sees a leak
    EXPECT_EQ(looper->PostMessageLater(&kept), B_OK);
    TestThread quitter([&] {
        ASSERT_TRUE(looper->Lock());
        looper->Quit();
    });
    looper->release.Fire();
    quitter.Join();
    EXPECT_EQ(messenger.SendMessageLater(&kept), B_BAD_PORT_ID);
}

TEST(LooperPostLater, APosterHoldingTheQueueLockGoesThroughAFullQueue)
{
    GateLooper *looper = start_full_looper();
    Signal posted;
    TestThread poster([&] {
        BMessageQueue *queue = looper->MessageQueue();
        queue->Lock();
        // The loop needs this lock to make room: waiting for room here would never end.
        EXPECT_EQ(looper->PostMessage('qlck'), B_OK);
        // A post that never waits goes in as well, behind it, rather than aside.
        BMessage later('qlat');
        EXPECT_EQ(looper->PostMessageLater(&later), B_OK);
        EXPECT_EQ(queue->CountMessages(), 4);
        queue->Unlock();
        posted.Fire();
    });
    EXPECT_TRUE(posted.Wait()) << "a poster holding the queue's lock waited for room";
    looper->release.Fire();
    poster.Join();
    looper->PostMessage('last');
    ASSERT_TRUE(looper->last.Wait());
    const std::vector<uint32> expected = {'gate', 'fill', 'fill', 'qlck', 'qlat', 'last'};
    EXPECT_EQ(looper->Seen(), expected);
    quit(looper);
}
