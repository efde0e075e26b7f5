// Semaphores: counting, order of waiters, timeouts and deletion.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "kit/kernel/OS.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::kPatience;
using test::kShortWatch;
using test::TestThread;

TEST(SemaphoreTest, CountsUnitsAndTimesOut)
{
    sem_id sem = create_sem(2, "units");
    ASSERT_GE(sem, 0);
    // The two units go to these two calls, the second of which would not wait, and the third
    // request finds none left.
    EXPECT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 1000), B_TIMED_OUT);
    EXPECT_EQ(release_sem_etc(sem, 3, 0), B_OK);
    int32 count = 0;
    EXPECT_EQ(get_sem_count(sem, &count), B_OK);
    // The two failed requests must leave no trace in the count: 0 + 3 = 3.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(acquire_sem_etc(sem, 3, B_RELATIVE_TIMEOUT, 0), B_OK);
    // A request for no units is an error, not a success that takes nothing.
    EXPECT_EQ(acquire_sem_etc(sem, 0, 0, 0), B_BAD_VALUE);
    EXPECT_EQ(create_sem(-1, "negative"), B_BAD_VALUE);
    EXPECT_EQ(delete_sem(sem), B_OK);
    EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
}

TEST(SemaphoreTest, ABigRequestFirstInLineIsNotOvertaken)
{
    sem_id sem = create_sem(0, "line");
    port_id order = create_port(4, "order");
    TestThread big([&] {
        // No timeout flag is given, so this request waits without a limit until 3 units are there
        // for it.
        EXPECT_EQ(acquire_sem_etc(sem, 3, 0, 0), B_OK);
        write_port(order, 3, nullptr, 0);
    });
    // Wait until the big request is in line (the count goes negative).
    int32 count = 0;
    // A waiting request lowers the count by its size, so 0 becomes -3 once the big one is in line.
    // The time limit lets the assertion below fail instead of looping for ever.
    for (bigtime_t start = system_time(); count == 0 && system_time() - start < kPatience;)
        get_sem_count(sem, &count);
    ASSERT_EQ(count, -3);
    TestThread small([&] {
        EXPECT_EQ(acquire_sem(sem), B_OK);
        write_port(order, 1, nullptr, 0);
    });
    // The small request adds its one unit to the debt: -3 - 1 = -4. Releasing before that would
    // not test overtaking.
    for (bigtime_t start = system_time(); count != -4 && system_time() - start < kPatience;)
        get_sem_count(sem, &count);
    ASSERT_EQ(count, -4) << "both requests in line";
    release_sem(sem);  // one unit: the small request behind the big one must not take it
    int32 code;
    EXPECT_EQ(read_port_etc(order, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kShortWatch), B_TIMED_OUT)
        << "a later, smaller request overtook the first in line";
    // With the unit released before, 4 units are now out: 3 for the big request and 1 for the
    // small one.
    release_sem_etc(sem, 3, 0);  // now both can go
    // The two threads may report in either order, so the codes are added up: 3 + 1 = 4.
    int32 sum = 0;
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(read_port_etc(order, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
        sum += code;
    }
    EXPECT_EQ(sum, 4);
    get_sem_count(sem, &count);
    EXPECT_EQ(count, 0);
    big.Join();
    small.Join();
    delete_sem(sem);
    delete_port(order);
}

TEST(SemaphoreTest, AWaiterThatGivesUpLetsTheNextGo)
{
    sem_id sem = create_sem(0, "give up");
    port_id done = create_port(1, "done");
    std::atomic<bool> gaveUp{false};
    status_t first = B_OK;
    TestThread impatient([&] {
        // The limit is 100000 microseconds, a tenth of a second: time for the second waiter to
        // line up behind this one before it gives up.
        first = acquire_sem_etc(sem, 5, B_RELATIVE_TIMEOUT, 100000);
        gaveUp = true;
    });
    int32 count = 0;
    // The loop also ends on gaveUp, since on a slow machine the first waiter may time out before
    // -5 is ever seen here.
    for (bigtime_t start = system_time(); count != -5 && !gaveUp && system_time() - start < kPatience;)
        get_sem_count(sem, &count);
    // The patient waiter's own limit lies far beyond the test's patience: it must be woken when
    // the first in line gives up, not find the unit at its own deadline.
    status_t second = B_ERROR;
    TestThread patient([&] {
        second = acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 3 * kPatience);
        write_port(done, 0, nullptr, 0);
    });
    // -5 - 1 = -6 shows both in line. If the first has already given up that count may never come,
    // and the checks below still hold.
    for (bigtime_t start = system_time(); count != -6 && !gaveUp && system_time() - start < kPatience;)
        get_sem_count(sem, &count);
    release_sem(sem);  // one unit, too few for the first in line
    int32 code;
    EXPECT_EQ(read_port_etc(done, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0)
        << "the waiter behind one that gave up was not woken";
    // Both threads are joined before first and second are read, because these are plain variables
    // that the threads write.
    impatient.Join();
    patient.Join();
    EXPECT_EQ(first, B_TIMED_OUT);
    EXPECT_EQ(second, B_OK);
    get_sem_count(sem, &count);
    // One unit was released and the patient waiter took it; the 5 units asked for by the other
    // must be off the count again.
    EXPECT_EQ(count, 0) << "the one that gave up took units";
    delete_sem(sem);
    delete_port(done);
}

TEST(SemaphoreTest, DeletingWakesEveryWaiter)
{
    sem_id sem = create_sem(0, "deleted");
    std::vector<status_t> results(3, B_OK);
    {
        std::vector<std::unique_ptr<TestThread>> waiters;
        // Each thread writes its own element through a reference. That works because the vector
        // keeps its size of 3 while they run.
        for (status_t &result : results)
            waiters.push_back(std::make_unique<TestThread>([&result, sem] { result = acquire_sem(sem); }));
        int32 count = 0;
        // Three requests of one unit bring the count to -3. Deleting only then makes sure that the
        // delete meets threads already in line.
        for (bigtime_t start = system_time(); count > -3 && system_time() - start < kPatience;)
            get_sem_count(sem, &count);
        EXPECT_EQ(count, -3);
        EXPECT_EQ(delete_sem(sem), B_OK);
    }
    // The results started as B_OK, so a waiter that was let through as if it had got a unit fails
    // here.
    for (status_t result : results)
        EXPECT_EQ(result, B_BAD_SEM_ID);
}

}  // namespace
