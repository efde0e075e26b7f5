// Threads, time, atomics and signals.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "kit/kernel/OS.h"
#include "tests/kit/kernel/support/TestThread.h"

namespace {

using test::kPatience;
using test::kShortWatch;

// Handed to a thread as its void pointer, so it must live until the thread has finished with it.
struct Probe {
    port_id port;
    thread_id seenId;
};

status_t report_and_return(void *arg)
{
    Probe *probe = static_cast<Probe *>(arg);
    // A null name asks for the calling thread. The id is stored before the message is sent, so it
    // is there for whoever receives that message.
    probe->seenId = find_thread(nullptr);
    write_port(probe->port, 1, nullptr, 0);
    return 1234;
}

TEST(ThreadTest, ASpawnedThreadWaitsUntilResumed)
{
    Probe probe{create_port(1, "probe"), -1};
    thread_id thread = spawn_thread(report_and_return, "suspended", B_NORMAL_PRIORITY, &probe);
    ASSERT_GE(thread, 0);
    int32 code;
    // The thread's first visible act is its message, so silence for the whole watch is the wanted
    // result.
    EXPECT_EQ(read_port_etc(probe.port, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kShortWatch),
              B_TIMED_OUT)
        << "the thread ran before resume_thread";
    ASSERT_EQ(resume_thread(thread), B_OK);
    // By now the thread may be running or already finished; either way it is no longer suspended
    // and a second resume is refused.
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
    EXPECT_EQ(read_port_etc(probe.port, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
    status_t exitValue = 0;
    EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
    EXPECT_EQ(exitValue, 1234);
    EXPECT_EQ(probe.seenId, thread) << "find_thread(NULL) must answer the spawned id";
    // The first successful wait uses up the thread's id along with its exit value.
    EXPECT_EQ(wait_for_thread(thread, &exitValue), B_BAD_THREAD_ID) << "waited for twice";
    delete_port(probe.port);
}

TEST(ThreadTest, WaitingForASuspendedThreadRunsIt)
{
    Probe probe{create_port(1, "probe"), -1};
    thread_id thread = spawn_thread(report_and_return, "never resumed", B_NORMAL_PRIORITY, &probe);
    status_t exitValue = 0;
    // There is no resume_thread in this test: the wait has to start the thread itself, or it would
    // run out of time.
    EXPECT_EQ(wait_for_thread_etc(thread, kPatience, &exitValue), B_OK);
    EXPECT_EQ(exitValue, 1234);
    delete_port(probe.port);
}

TEST(ThreadTest, BadThreadsAndArguments)
{
    // A value no call here would give: a failed wait must leave the caller's variable as it was.
    status_t exitValue = 77;
    EXPECT_EQ(wait_for_thread(-3, &exitValue), B_BAD_THREAD_ID);
    EXPECT_EQ(exitValue, 77);
    EXPECT_EQ(resume_thread(-3), B_BAD_THREAD_ID);
    EXPECT_EQ(spawn_thread(nullptr, "no entry", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
    // A thread waiting for its own end would never return, so the call is refused at once.
    EXPECT_EQ(wait_for_thread(find_thread(nullptr), &exitValue), B_NOT_ALLOWED);
    EXPECT_GT(find_thread(nullptr), 0);
}

TEST(ThreadTest, TheOSShowsTheNameCutTo15Bytes)
{
    // Linux keeps 16 bytes for a thread's name, the last of them a terminator. The long name is
    // therefore cut after "a name that is ", whose final space is byte 15.
    struct Case {
        const char *name, *shown;
    } cases[] = {{"short", "short"},
                 {"#12 Renderer", "#12 Renderer"},
                 {"exactly15_bytes", "exactly15_bytes"},
                 {"a name that is far too long", "a name that is "}};
    for (const Case &c : cases) {
        port_id go = create_port(1, "go");
        thread_id thread = spawn_thread(
            [](void *arg) -> status_t {
                int32 code;
                read_port(*static_cast<port_id *>(arg), &code, nullptr, 0);
                return B_OK;
            },
            c.name, B_DISPLAY_PRIORITY, &go);
        ASSERT_GE(thread, 0);
        // The thread is spawned but not yet resumed, so its name must be set before it runs. The
        // path also relies on a thread_id being the system's own id for the thread.
        std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
        std::string shown;
        std::getline(comm, shown);
        EXPECT_EQ(shown, c.shown);
        char kept[64];
        EXPECT_EQ(get_thread_name(thread, kept, sizeof kept), B_OK);
        // Only the system's copy is cut: the kit keeps the full name and also finds the thread by
        // it.
        EXPECT_STREQ(kept, c.name);
        EXPECT_EQ(find_thread(c.name), thread);
        // The message waits in the port's single slot until the thread reads it. The wait on the
        // next line is what starts the thread.
        write_port(go, 0, nullptr, 0);
        EXPECT_EQ(wait_for_thread_etc(thread, kPatience, nullptr), B_OK);
        delete_port(go);
    }
    EXPECT_EQ(find_thread("no thread has this name"), B_NAME_NOT_FOUND);
}

TEST(ThreadTest, SeveralThreadsMayWaitForOne)
{
    port_id go = create_port(1, "go");
    thread_id target = spawn_thread(
        [](void *arg) -> status_t {
            int32 code;
            read_port(*static_cast<port_id *>(arg), &code, nullptr, 0);
            return 42;
        },
        "waited on", B_NORMAL_PRIORITY, &go);
    resume_thread(target);
    status_t results[3] = {0, 0, 0};
    {
        std::vector<std::unique_ptr<test::TestThread>> waiters;
        for (status_t &result : results) {
            // Target is copied, while result refers to this waiter's own array element, so the
            // threads share no variable they write.
            waiters.push_back(std::make_unique<test::TestThread>([&result, target] {
                status_t exitValue = 0;
                // A waiter arriving after the first has finished may find the thread gone.
                if (wait_for_thread_etc(target, kPatience, &exitValue) == B_OK)
                    result = exitValue;
                else
                    result = -1;
            }));
        }
        // Sent only after all three waiters have been created, to give them a chance to be waiting
        // while the target is still blocked.
        write_port(go, 0, nullptr, 0);
    }
    int finished = 0;
    for (status_t result : results) {
        EXPECT_TRUE(result == 42 || result == -1);
        // The comparison counts as 1 or 0, so results of 42, -1 and 42 give 2.
        finished += result == 42;
    }
    EXPECT_GE(finished, 1);
    delete_port(go);
}

TEST(ThreadTest, OnlyRecentUnwaitedThreadsKeepTheirExitValue)
{
    // Threads that nobody waits for must not pile up for ever; the most recent stay waitable.
    const int kThreads = 1100;
    // There is a slot for every thread's message, so none of the threads can block on this port.
    port_id done = create_port(kThreads, "done");
    std::vector<thread_id> threads;
    for (int i = 0; i < kThreads; i++) {
        // On the heap because a thread may still be running after its message has let this loop go
        // on to the next turn. The thread takes ownership and frees the probe when its function
        // ends.
        Probe *probe = new Probe{done, -1};
        thread_id thread = spawn_thread(
            [](void *arg) -> status_t {
                std::unique_ptr<Probe> probe(static_cast<Probe *>(arg));
                write_port(probe->port, 0, nullptr, 0);
                return 7;
            },
            "short-lived", B_NORMAL_PRIORITY, probe);
        ASSERT_GE(thread, 0);
        resume_thread(thread);
        threads.push_back(thread);
        int32 code;
        // One at a time, so that they finish in order.
        ASSERT_EQ(read_port_etc(done, &code, nullptr, 0, B_RELATIVE_TIMEOUT, kPatience), 0);
    }
    status_t exitValue = 0;
    // The message is sent before the function returns, so the last thread may not have ended yet
    // and the wait needs some time.
    EXPECT_EQ(wait_for_thread_etc(threads.back(), kPatience, &exitValue), B_OK);
    EXPECT_EQ(exitValue, 7);
    // After 1099 later threads the first one's record must be gone. The timeout is 0 because there
    // should be nothing to wait for.
    EXPECT_EQ(wait_for_thread_etc(threads.front(), 0, &exitValue), B_BAD_THREAD_ID);
    delete_port(done);
}

TEST(ThreadTest, AtomicAddAnswersThePreviousValueAndLosesNoUpdate)
{
    int32 value = 5;
    // The answer is the value before the change: 5 becomes 8, then 8 - 10 leaves -2.
    EXPECT_EQ(atomic_add(&value, 3), 5);
    EXPECT_EQ(atomic_add(&value, -10), 8);
    EXPECT_EQ(value, -2);

    int32 counter = 0;
    {
        std::vector<std::unique_ptr<test::TestThread>> threads;
        for (int t = 0; t < 4; t++) {
            // All four threads add to the same counter. With a separate read and write, two of
            // them could store the same sum and the total would fall short of 4 * 10000.
            threads.push_back(std::make_unique<test::TestThread>([&counter] {
                for (int i = 0; i < 10000; i++)
                    atomic_add(&counter, 1);
            }));
        }
    }
    EXPECT_EQ(atomic_get(&counter), 40000);
}

TEST(ThreadTest, SystemTimeIsTheWaitsClockInMicroseconds)
{
    // Timed waits compute their deadlines on the steady clock, so system_time() must read that
    // same clock in the same unit: an absolute timeout is a system_time() value.
    auto steadyMicros = [] {
        return bigtime_t(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
    };
    // Reading the steady clock on both sides traps system_time() between two values; another
    // starting point or unit would fall outside them.
    bigtime_t low = steadyMicros();
    bigtime_t now = system_time();
    bigtime_t high = steadyMicros();
    EXPECT_LE(low, now);
    EXPECT_LE(now, high);

    bigtime_t before = system_time();
    snooze(2000);
    EXPECT_GE(system_time() - before, 2000) << "snooze woke early";
    // A sleep of no or negative length is not an error.
    EXPECT_EQ(snooze(0), B_OK);
    EXPECT_EQ(snooze(-5), B_OK);
}

TEST(ThreadTest, SendSignalReachesAProcessAndAGroup)
{
    // Signal 0 delivers nothing and only checks that the target can be signalled. A negative id
    // means a process group, here this process's own.
    EXPECT_EQ(send_signal(getpid(), 0), B_OK);
    EXPECT_EQ(send_signal(-getpgrp(), 0), B_OK);
    // The plain system call kill would take 0 as the caller's own group; send_signal refuses it.
    EXPECT_EQ(send_signal(0, 0), B_BAD_TEAM_ID);
    EXPECT_EQ(send_signal(getpid(), 12345), B_BAD_VALUE);
    // Beyond the largest process id Linux hands out.
    EXPECT_EQ(send_signal(0x3fffffff, 0), B_BAD_TEAM_ID);

    // A real delivery: a child that waits for SIGTERM.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGTERM ends the child by default, whether it arrives before or during the pause. Should
        // pause return, _exit leaves without running the parent's exit handlers, and the status
        // then shows a normal exit that fails the check below.
        pause();
        _exit(0);
    }
    EXPECT_EQ(send_signal(child, SIGTERM), B_OK);
    int status = 0;
    // Collecting the child gives its status and also keeps it from staying behind as a zombie.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
