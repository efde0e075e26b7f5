// BLocker: recursion, ownership, timeouts, exclusion and fairness.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "kit/kernel/OS.h"
#include "kit/support/Locker.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::kPatience;
using test::kShortWatch;
using test::TestThread;

// Three locks by one thread nest, and a second thread then looks at the lock from outside.
TEST(LockerTest, IsRecursiveAndKnowsItsOwner)
{
    BLocker locker("recursive");
    EXPECT_STREQ(locker.Name(), "recursive");
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(locker.LockingThread(), -1);
    ASSERT_TRUE(locker.Lock());
    ASSERT_TRUE(locker.Lock());
    // A timeout of 0 succeeds for the holder, since locking again needs no wait. This makes the
    // count 3.
    EXPECT_EQ(locker.LockWithTimeout(0), B_OK);
    EXPECT_EQ(locker.CountLocks(), 3);
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));

    // The three starting values are the opposite of what is expected, so a thread that never ran
    // could not pass the checks.
    bool lockedThere = true;
    thread_id ownerSeen = -1;
    status_t tryThere = B_OK;
    TestThread other([&] {
        lockedThere = locker.IsLocked();
        ownerSeen = locker.LockingThread();
        tryThere = locker.LockWithTimeout(1000);
    });
    // The results are plain variables; joining first makes them safe to read here.
    other.Join();
    EXPECT_FALSE(lockedThere) << "IsLocked must mean: locked by the calling thread";
    EXPECT_EQ(ownerSeen, find_thread(nullptr));
    EXPECT_EQ(tryThere, B_TIMED_OUT);

    // Each of the three locks needs its own Unlock. After two, the count is 1 and the lock is
    // still held; the third resets the owner to -1.
    locker.Unlock();
    locker.Unlock();
    EXPECT_TRUE(locker.IsLocked()) << "still held once";
    locker.Unlock();
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(locker.CountLocks(), 0);
    EXPECT_EQ(locker.LockingThread(), -1);
}

TEST(LockerTest, AWaiterGetsTheLockWhenItIsFreed)
{
    // A timeout just short of infinite is as patient as infinite: its deadline must not wrap.
    for (bigtime_t timeout : {kPatience, B_INFINITE_TIMEOUT - 1, B_INFINITE_TIMEOUT / 2}) {
        SCOPED_TRACE(timeout);
        BLocker locker;
        locker.Lock();
        // The port carries the news that the waiter's call has returned, whatever its result, so
        // the main thread can wait for it with a time limit.
        port_id done = create_port(1, "done");
        status_t result = B_ERROR;
        TestThread waiter([&] {
            result = locker.LockWithTimeout(timeout);
            // Sent before the waiter unlocks and also after a failure, so an early timeout shows
            // up as a message too.
            write_port(done, 0, nullptr, 0);
            if (result == B_OK)
                locker.Unlock();
        });
        int32 code;
        // Silence is the expected answer while the lock is held. If now plus the timeout
        // overflowed, the deadline would lie in the past, the waiter would give up at once and its
        // message would arrive here.
        EXPECT_EQ(read_port_etc(done, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kShortWatch), B_TIMED_OUT)
            << "the waiter got in (or gave up) while the lock was held";
        locker.Unlock();
        // read_port_etc answers the number of bytes read, so 0 is success for an empty message.
        EXPECT_EQ(read_port_etc(done, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
        waiter.Join();
        EXPECT_EQ(result, B_OK);
        // Deleted after the join, because the waiter still writes to the port until then.
        delete_port(done);
    }
}

TEST(LockerTest, ATimedOutWaiterLeavesTheLineIntact)
{
    BLocker locker;
    locker.Lock();
    status_t first = B_OK, second = B_ERROR;
    port_id done = create_port(1, "done");
    TestThread quitter([&] { first = locker.LockWithTimeout(1000); });
    // The first waiter has timed out and ended before the second one starts, so what it may have
    // left in the line is already there when the second joins.
    quitter.Join();
    TestThread patient([&] {
        second = locker.LockWithTimeout(kPatience);
        write_port(done, 0, nullptr, 0);
        if (second == B_OK)
            locker.Unlock();
    });
    // The second thread may or may not be in line yet at this point. Either way it must get the
    // lock: by hand-over, or by finding it free.
    locker.Unlock();
    int32 code;
    EXPECT_EQ(read_port_etc(done, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
    patient.Join();
    EXPECT_EQ(first, B_TIMED_OUT);
    EXPECT_EQ(second, B_OK) << "a waiter that gave up must not swallow the hand-over";
    delete_port(done);
}

TEST(LockerTest, ExcludesOtherThreads)
{
    BLocker locker;
    // These counters are deliberately not atomic; the lock alone protects them. If two threads got
    // in together, maxInside could reach 2 and additions to total could be lost.
    int inside = 0, maxInside = 0;
    long total = 0;
    {
        // The inner block destroys the thread objects before the counters are read.
        std::vector<std::unique_ptr<TestThread>> threads;
        for (int t = 0; t < 4; t++) {
            threads.push_back(std::make_unique<TestThread>([&] {
                for (int i = 0; i < 2000; i++) {
                    locker.Lock();
                    // Locking twice tests exclusion together with recursion: the first Unlock
                    // below must not let another thread in, only the second may.
                    locker.Lock();
                    inside++;
                    maxInside = std::max(maxInside, inside);
                    total++;
                    inside--;
                    locker.Unlock();
                    locker.Unlock();
                }
            }));
        }
    }
    EXPECT_EQ(maxInside, 1);
    // 4 threads times 2000 rounds.
    EXPECT_EQ(total, 8000);
}

TEST(LockerTest, AThreadThatRelocksAtOnceCannotStarveAWaiter)
{
    BLocker locker;
    std::atomic<bool> stop{false};
    port_id started = create_port(1, "started");
    // Written by the greedy thread alone and read after it is joined, so it needs no lock of its
    // own.
    long roundsWithAWaiter = 0;
    TestThread greedy([&] {
        locker.Lock();
        // Sent while the lock is held, so the main thread's request below meets a thread that is
        // already cycling.
        write_port(started, 0, nullptr, 0);
        while (!stop.load()) {
            locker.Unlock();
            locker.Lock();  // straight back, like a loop between two messages
            // Once a waiter is in line, the next Unlock hands it the lock, so this thread can
            // come back holding the lock with someone still waiting at most once.
            if (locker.CountWaiters() > 0)
                roundsWithAWaiter++;
        }
        // The loop always ends with the lock held, since each round unlocks and then locks again.
        locker.Unlock();
    });
    int32 code;
    ASSERT_EQ(read_port_etc(started, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
    EXPECT_EQ(locker.LockWithTimeout(kPatience), B_OK);
    // Set while this thread holds the lock. The greedy thread gets it back after the Unlock below,
    // sees the flag and leaves.
    stop = true;
    locker.Unlock();
    greedy.Join();
    // One round is allowed because the waiter can join the line between the greedy thread's Lock
    // and its look at the count. A second would mean an Unlock did not hand the lock over.
    EXPECT_LE(roundsWithAWaiter, 1) << "the waiter was overtaken while in line";
    delete_port(started);
}

// Watches until `count` threads are in line for the lock (the line has no event to wait on; a
// waiter joins it within moments of being started).
bool waiters_in_line(const BLocker &locker, int32 count)
{
    // The limit turns a waiter that never arrives into a failed check instead of a hang.
    bigtime_t deadline = system_time() + kPatience;
    while (locker.CountWaiters() < count) {
        if (system_time() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(LockerTest, AShutLockRefusesEveryoneButItsHolder)
{
    // Shut keeps the holder's lock; ShutAndTake from another thread waits until it lets go, then
    // holds it; the destructor refuses whoever still waits before the memory goes.
    enum class How { kShut, kShutAndTake, kDestroy };
    for (How how : {How::kShut, How::kShutAndTake, How::kDestroy}) {
        SCOPED_TRACE(static_cast<int>(how));
        auto *locker = new BLocker("shut");
        // The main thread's single hold, given back by the later Unlock or ended by the delete.
        ASSERT_TRUE(locker->Lock());
        std::atomic<status_t> waited{B_ERROR};
        TestThread waiter([&] { waited = locker->LockWithTimeout(B_INFINITE_TIMEOUT); });
        // The waiter has to be in line before the lock is shut. Otherwise it would be refused as a
        // latecomer, and in the destroy case it could touch memory already freed.
        ASSERT_TRUE(waiters_in_line(*locker, 1));
        std::unique_ptr<TestThread> taker;
        std::atomic<bool> taken{false};
        switch (how) {
        case How::kShut:
            locker->Shut();
            // Returns while this thread still holds the lock, so the waiter was sent away by Shut
            // and not by an Unlock.
            waiter.Join();
            EXPECT_TRUE(locker->IsShut());
            EXPECT_EQ(locker->LockWithTimeout(0), B_OK) << "the holder may lock again";
            locker->Unlock();
            break;
        case How::kShutAndTake:
            // ShutAndTake works in two steps seen from here: the shutting refuses the waiter at
            // once, while the taking has to wait for this thread's Unlock further down.
            taker = std::make_unique<TestThread>([&] {
                taken = locker->ShutAndTake();
                EXPECT_TRUE(locker->IsLocked());
                locker->Unlock();
            });
            waiter.Join();
            EXPECT_FALSE(taken.load()) << "taken while this thread held the lock";
            break;
        case How::kDestroy:
            // The waiter is still inside the lock's code when this starts, so the destructor has
            // to wait until it has left.
            delete locker;  // the holder destroys it: the waiter must be out before it returns
            locker = nullptr;
            waiter.Join();
            break;
        }
        EXPECT_EQ(waited.load(), B_CANCELED);
        // Once destroyed, the lock has nothing left to check, and the steps below would use freed
        // memory.
        if (locker == nullptr)
            continue;
        // Gives back the main thread's hold, which lets the taker, if there is one, obtain the
        // lock.
        locker->Unlock();
        if (taker) {
            // Joined before the latecomer starts, so the lock is free again and a refusal can only
            // come from its being shut.
            taker->Join();
            EXPECT_TRUE(taken.load());
        }
        // Free now, but shut: another thread is refused at once, without waiting.
        status_t late = B_ERROR;
        // With an endless timeout, a lock that forgot it was shut would let this thread in with
        // B_OK, and the check below would fail.
        TestThread latecomer([&] { late = locker->LockWithTimeout(B_INFINITE_TIMEOUT); });
        latecomer.Join();
        EXPECT_EQ(late, B_CANCELED);
        // All threads that used the lock have been joined by now.
        delete locker;
    }
}

TEST(LockerTest, AutolockHoldsForItsScope)
{
    BLocker locker;
    {
        BAutolock lock(locker);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(locker.IsLocked());
    }
    EXPECT_FALSE(locker.IsLocked());
    // The cast picks the constructor that takes a pointer. A null locker is accepted, and the
    // object then reports that it holds nothing.
    BAutolock none(static_cast<BLocker *>(nullptr));
    EXPECT_FALSE(none.IsLocked());
}

}  // namespace
