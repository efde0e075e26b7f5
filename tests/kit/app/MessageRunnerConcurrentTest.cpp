// BMessageRunner: counted and endless deliveries, stopping, and targets that go away.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/MessageRunner.h"
#include "kit/app/Messenger.h"
#include "support/Signal.h"
#include "tests/support/RunningLooper.h"

namespace {

using test::Signal;

// Fires `ticks` for every 'tick' it receives.
class Ticked : public BLooper {
public:
    // The signal is kept by reference, so it must outlive the looper; the tests declare it first,
    // which destroys it last.
    explicit Ticked(Signal &ticks) : BLooper("ticked"), fTicks(ticks) {}
    void MessageReceived(BMessage *message) override
    {
        // A message with another code or without an "n" fires nothing, so a stray message cannot
        // pass for a tick.
        int32 n = -1;
        if (message->what == 'tick' && message->FindInt32("n", &n) == B_OK)
            fTicks.Fire(n);
    }

private:
    Signal &fTicks;
};

TEST(MessageRunnerTest, SendsExactlyCountCopies)
{
    Signal ticks;
    RunningLooper<Ticked> looper(ticks);
    BMessage tick('tick');
    tick.AddInt32("n", 7);
    {
        // The interval is in microseconds: three deliveries, a millisecond apart.
        BMessageRunner runner(BMessenger(looper), &tick, 1000, 3);
        ASSERT_EQ(runner.InitCheck(), B_OK);
        for (int i = 0; i < 3; i++) {
            int32 n = 0;
            ASSERT_TRUE(ticks.Wait(&n)) << "tick " << i;
            EXPECT_EQ(n, 7);
        }
        EXPECT_TRUE(ticks.Quiet()) << "more than count deliveries";
        // Starts at a value no count can have, so the 0 below must come from GetInfo, which also
        // accepts null for the interval.
        int32 left = -5;
        EXPECT_EQ(runner.GetInfo(nullptr, &left), B_OK);
        EXPECT_EQ(left, 0);
    }
}

TEST(MessageRunnerTest, AnEndlessRunnerStopsWhenDeleted)
{
    Signal ticks;
    RunningLooper<Ticked> looper(ticks);
    BMessage tick('tick');
    tick.AddInt32("n", 1);
    // Without a count the runner goes on until it is deleted. The unique_ptr lets the test delete
    // it while the looper is still running.
    auto runner = std::make_unique<BMessageRunner>(BMessenger(looper), tick, 500);
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(ticks.Wait());
    bigtime_t interval = 0;
    int32 count = 0;
    EXPECT_EQ(runner->GetInfo(&interval, &count), B_OK);
    EXPECT_EQ(interval, 500);
    // An endless runner reports its count as -1.
    EXPECT_EQ(count, -1);
    runner.reset();
    // Deliveries already queued in the looper may still arrive; wait for those, then silence.
    BMessage flush('tick');
    // The runner's own ticks carry 1, so -1 marks the end of what was queued before it. With 1, 1,
    // -1 waiting, the loop below takes three signals and stops, and Quiet then sees only what was
    // sent after the deletion.
    flush.AddInt32("n", -1);
    looper->PostMessage(&flush);
    for (int32 n = 0; n != -1;)
        ASSERT_TRUE(ticks.Wait(&n));
    EXPECT_TRUE(ticks.Quiet()) << "a deleted runner still sends";
}

TEST(MessageRunnerTest, AFarIntervalNeverComesDue)
{
    // The next delivery lies at now + interval, which must not wrap for intervals near
    // B_INFINITE_TIMEOUT, neither when the runner starts nor when the interval changes.
    Signal ticks;
    RunningLooper<Ticked> looper(ticks);
    BMessage far('tick');
    far.AddInt32("n", 9);
    BMessage soon('tick');
    soon.AddInt32("n", 2);
    {
        // With this interval, now + interval passes the largest int64 once now exceeds 1. A
        // wrapped sum is negative, lies in the past and would make the delivery due at once.
        BMessageRunner farRunner(BMessenger(looper), &far, B_INFINITE_TIMEOUT - 1);
        BMessageRunner changed(BMessenger(looper), &far, 1000000000);
        ASSERT_EQ(farRunner.InitCheck(), B_OK);
        // This is 2^62, and twice that is one past the largest int64, so adding two such intervals
        // would wrap as well.
        ASSERT_EQ(changed.SetInterval(B_INFINITE_TIMEOUT / 2 + 1), B_OK);
        // Proves that deliveries still work beside the far runners. It sends 2 where they send 9,
        // so a 9 read first, or anything seen by Quiet, gives a far runner away.
        BMessageRunner soonRunner(BMessenger(looper), &soon, 1000, 1);
        int32 n = 0;
        ASSERT_TRUE(ticks.Wait(&n));
        EXPECT_EQ(n, 2) << "a runner with a far interval sent at once";
        EXPECT_TRUE(ticks.Quiet());
    }
}

TEST(MessageRunnerTest, IntervalAndCountCanBeChangedWhileItWaits)
{
    Signal ticks;
    RunningLooper<Ticked> looper(ticks);
    BMessage tick('tick');
    tick.AddInt32("n", 3);
    {
        BMessageRunner runner(BMessenger(looper), &tick, 1000000000, 1);  // first due in 1000 s
        ASSERT_EQ(runner.InitCheck(), B_OK);
        EXPECT_EQ(runner.SetInterval(0), B_BAD_VALUE);
        EXPECT_EQ(runner.SetInterval(-3), B_BAD_VALUE);
        // The count can be raised while the first delivery is still waiting, and this alone must
        // not bring that delivery forward.
        EXPECT_EQ(runner.SetCount(2), B_OK);
        bigtime_t interval = 0;
        int32 count = 0;
        EXPECT_EQ(runner.GetInfo(&interval, &count), B_OK);
        EXPECT_EQ(interval, 1000000000) << "a refused interval was taken";
        EXPECT_EQ(count, 2);
        EXPECT_TRUE(ticks.Quiet());
        // A new interval counts from now, so the waiting delivery comes within a millisecond.
        ASSERT_EQ(runner.SetInterval(1000), B_OK);
        for (int i = 0; i < 2; i++) {
            int32 n = 0;
            ASSERT_TRUE(ticks.Wait(&n)) << "tick " << i;
            EXPECT_EQ(n, 3);
        }
        EXPECT_TRUE(ticks.Quiet()) << "more deliveries than the new count";
        EXPECT_EQ(runner.GetInfo(&interval, &count), B_OK);
        EXPECT_EQ(interval, 1000);
        EXPECT_EQ(count, 0);
        // Any negative count means for ever, and starts a finished runner again.
        EXPECT_EQ(runner.SetCount(-7), B_OK);
        EXPECT_EQ(runner.GetInfo(nullptr, &count), B_OK);
        // Negative counts are reported in one form: -7 was set and -1 comes back.
        EXPECT_EQ(count, -1);
        for (int i = 0; i < 3; i++)
            ASSERT_TRUE(ticks.Wait()) << "tick " << i << " after the count was made endless";
    }
}

TEST(MessageRunnerTest, BadArgumentsAndAGoneTarget)
{
    Signal ticks;
    RunningLooper<Ticked> looper(ticks);
    BMessenger target(looper);
    BMessage tick('tick');
    // Each row spoils one argument and keeps the others valid, so the refusal can only be due to
    // that one.
    struct Case {
        const char *what;
        BMessenger target;
        const BMessage *message;
        bigtime_t interval;
        int32 count;
    } cases[] = {
        {"no target", BMessenger(), &tick, 1000, 1},
        {"no message", target, nullptr, 1000, 1},
        {"zero interval", target, &tick, 0, 1},
        {"negative interval", target, &tick, -5, 1},
        {"zero count", target, &tick, 1000, 0},
    };
    for (const Case &c : cases) {
        BMessageRunner runner(c.target, c.message, c.interval, c.count);
        EXPECT_EQ(runner.InitCheck(), B_BAD_VALUE) << c.what;
        // The interval 10 is valid in itself; it is refused because the runner never started.
        EXPECT_EQ(runner.SetInterval(10), B_NO_INIT) << c.what;
    }
    // A runner whose target quits finishes at its next tick.
    BMessageRunner orphan(target, &tick, 1000);
    ASSERT_EQ(orphan.InitCheck(), B_OK);
    // A looper must be locked by the caller of Quit, and Quit also destroys it, so the pointer is
    // released first and not used again.
    looper->Lock();
    looper.Release()->Quit();
    // The orphan was started without a count, so a count of 0 can only mean that it finished by
    // itself. The loop polls for that and gives up after the patience limit, which turns a runner
    // that never ends into a failed check and not a hang.
    int32 left = -1;
    for (bigtime_t start = system_time(); left != 0 && system_time() - start < test::kPatience;)
        orphan.GetInfo(nullptr, &left);
    EXPECT_EQ(left, 0);
}

}  // namespace
