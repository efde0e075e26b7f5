// How shell runs end and how much they may bring in: every process a run starts ends with it
// when it is interrupted, terminated or its document goes, however it detached; output stops at
// the document's size limit and before memory runs short, and the command still runs to its end;
// a document being destroyed is never seen half gone by another thread.

#include "support/DocHarness.h"
#include "support/ShellWatch.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include "messages/Messages.h"
#include "document/MemoryBudget.h"
#include "kit/app/Messenger.h"

namespace {

using namespace shellwatch;

enum Ending { kInterrupt, kTerminate, kDestroy };

TEST(ShellRunsConcurrentTest, EveryProcessOfARunEndsWithIt)
{
    struct Case {
        const char *what;
        const char *line;  // prints pid=<the process that must end>, then ready
        Ending ending;
    } cases[] = {
        // A non-interactive shell starts background jobs with interrupts ignored: the shell is
        // gone at once, and only the job keeps the run (and the document) busy.
        {"a background job, interrupted", "$ sleep 1005 & echo pid=$!; echo ready", kInterrupt},
        {"a background job that ignores TERM, terminated",
         "$ sh -c 'trap \"\" TERM; echo pid=$$; echo ready; exec sleep 1006' &", kTerminate},
        {"a background job that ignores TERM, its document destroyed",
         "$ sh -c 'trap \"\" TERM; echo pid=$$; echo ready; exec sleep 1007' &", kDestroy},
        {"a setsid grandchild, interrupted",
         "$ setsid sh -c 'echo pid=$$; echo ready; exec sleep 1008' & wait", kInterrupt},
        {"a setsid grandchild, terminated",
         "$ setsid sh -c 'echo pid=$$; echo ready; exec sleep 1009' & wait", kTerminate},
        {"a setsid grandchild whose shell has gone, its document destroyed",
         "$ setsid sh -c 'echo pid=$$; echo ready; exec sleep 1010' &", kDestroy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocHarness h(c.line, 3);
        h.ShellMode();
        h.Send(MSG_NEWLINE);
        ASSERT_TRUE(WaitForText(h, std::string("\n") + kReady));  // output, not the line itself
        const pid_t target = NumberAfter(h.Text(), "pid");
        ASSERT_GT(target, 0) << h.Text();
        ASSERT_FALSE(Gone(target));
        if (c.ending == kDestroy) {
            h.QuitDocument();
        } else {
            h.Send(c.ending == kInterrupt ? MSG_INTERRUPT : MSG_TERMINATE);
            // The run ends, so the document is free for the next command.
            EXPECT_TRUE(h.window->WaitForStatus("  ")) << "the run did not end";
            EXPECT_EQ(RunningPid(h), 0);
        }
        EXPECT_TRUE(Ended(target)) << "a process of the run survived";
        EXPECT_TRUE(Gone(target)) << "an ended process of the run was never collected";
        if (Gone(target) == false)
            kill(target, SIGKILL);
    }
}

TEST(ShellRunsConcurrentTest, OutputStopsAtTheLimitAndTheCommandRunsToItsEnd)
{
    struct Case {
        const char *what;
        int32 limit;       // the document's size limit for shell output
        int64 reserve;     // memory to be left free
        const char *status;
    } cases[] = {
        {"the document is full", 200000, 0, "Output discarded: the document is full"},
        {"memory is short", Buff::kMaxText, INT64_MAX / 2, "Output discarded: memory is running low"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocHarness h("$ yes | head -c 3000000; echo; exit 3", 3);
        h.doc->Lock();
        h.doc->shelllimit = c.limit;
        h.doc->memoryreserve = c.reserve;
        h.doc->Unlock();
        h.ShellMode();
        h.Send(MSG_NEWLINE);
        // The command is drained to its end: its own exit status is reported as usual.
        ASSERT_TRUE(h.window->WaitForStatus("  Return Code=3"));
        EXPECT_TRUE(h.window->WaitForStatus(c.status));
        const std::string text = h.Text();
        // Past the limit come only the note and the report.
        EXPECT_LE(int64(text.size()), int64(c.limit) + 100) << "output went past the limit";
        EXPECT_NE(text.find(std::string("  ") + c.status + "\n"), std::string::npos);
        EXPECT_NE(text.find("  Return Code=3\n"), std::string::npos);
        EXPECT_EQ(RunningPid(h), 0);
    }
}

TEST(ShellRunsConcurrentTest, TheMemoryLeftIsTheLeastOfItsSources)
{
    struct Case {
        const char *max, *current;
        int64 room;
    } groups[] = {
        {"max\n", "1000\n", -1}, {"5000\n", "1000\n", 4000}, {"1000\n", "5000\n", 0},
        {"", "1\n", -1}, {"12x\n", "1\n", -1},
    };
    for (const Case &c : groups)
        EXPECT_EQ(GroupRoom(c.max, c.current), c.room) << c.max << " " << c.current;
    EXPECT_EQ(AvailableFromMeminfo("MemTotal: 100 kB\nMemFree: 20 kB\nMemAvailable:   64 kB\n"),
              64 * 1024);
    EXPECT_EQ(AvailableFromMeminfo("MemTotal: 100 kB\n"), -1);
    EXPECT_GT(MemoryLeft(), 0);
}

// Set while the document's destructor runs: a thread that gets the document's lock then sees a
// document that is half gone.
std::atomic<bool> gDestroying{false};

class WatchedDoc : public Buff {
public:
    ~WatchedDoc() override { gDestroying = true; }
};

TEST(ShellRunsConcurrentTest, NoThreadLocksADocumentWhileItIsDestroyed)
{
    // The command ignores TERM, so ending it takes the whole grace before the kill.
    DocHarness h("$ trap '' TERM; echo ready; while :; do sleep 1; done", 3, 10, new WatchedDoc);
    h.ShellMode();
    h.Send(MSG_NEWLINE);
    ASSERT_TRUE(WaitForText(h, kReady));
    gDestroying = false;
    std::atomic<bool> sawHalfGone{false};
    std::atomic<bool> over{false};
    Buff *doc = h.doc;
    BMessenger messenger(doc);
    // Probes until the document is gone (QuitDocument returns after its deletion): a quitting
    // document's messenger stops being valid before its destructor runs.
    std::thread prober([&] {
        while (!over.load()) {
            // Holding the lock keeps the document from being freed, so it may be unlocked.
            if (messenger.LockTargetWithTimeout(1000) == B_OK) {
                if (gDestroying.load())
                    sawHalfGone = true;
                doc->Unlock();
            }
        }
    });
    h.QuitDocument();
    over = true;
    prober.join();
    EXPECT_FALSE(sawHalfGone.load()) << "another thread locked the document during its destructor";
}

}  // namespace
