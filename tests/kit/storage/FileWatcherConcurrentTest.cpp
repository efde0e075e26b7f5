// The file watcher on a real folder: writes in place, replacement by rename, deletion and
// return, a burst folded into one call, many watches of one folder, and stop racing the
// watcher's thread. Calls are waited for on a condition, never by sleeping.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "kit/storage/FileWatcher.h"
#include "tests/support/TempDir.h"

namespace {

constexpr auto kWait = std::chrono::seconds(30);

// The calls one watch received, in order.
class Calls {
public:
    file_watch_hook Hook()
    {
        return [this](int32 opcode) {
            std::lock_guard<std::mutex> hold(fLock);
            fOpcodes.push_back(opcode);
            fArrived.notify_all();
            return fKeep;
        };
    }
    // Waits until there are at least n calls; answers the nth opcode (0 after the wait).
    int32 WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> hold(fLock);
        if (!fArrived.wait_for(hold, kWait, [&] { return fOpcodes.size() >= n; }))
            return 0;
        return fOpcodes[n - 1];
    }
    // Waits until a call with opcode has come; answers whether one did.
    bool WaitForOpcode(int32 opcode)
    {
        std::unique_lock<std::mutex> hold(fLock);
        return fArrived.wait_for(hold, kWait, [&] {
            return std::find(fOpcodes.begin(), fOpcodes.end(), opcode) != fOpcodes.end();
        });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fOpcodes.size();
    }
    void Keep(bool keep)
    {
        std::lock_guard<std::mutex> hold(fLock);
        fKeep = keep;
    }

private:
    std::mutex fLock;
    std::condition_variable fArrived;
    std::vector<int32> fOpcodes;
    bool fKeep = true;
};

void Append(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "a");
    ASSERT_NE(file, nullptr);
    fputs(bytes.c_str(), file);
    fclose(file);
}

TEST(FileWatcher, WritesRenamesDeletionAndReturn)
{
    TempDir dir;
    std::string path = dir.Write("watched.txt", "one\n");
    Calls calls;
    int32 id = watch_file(path.c_str(), calls.Hook());
    ASSERT_GT(id, 0);

    Append(path, "two\n");
    EXPECT_EQ(calls.WaitFor(1), B_FILE_WATCH_CHANGED);
    // Replaced the careful way: a new file renamed over the old one.
    dir.Write("watched.txt.new", "three\n");
    ASSERT_EQ(rename(dir.Path("watched.txt.new").c_str(), path.c_str()), 0);
    EXPECT_EQ(calls.WaitFor(2), B_FILE_WATCH_CHANGED);
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(calls.WaitFor(3), B_FILE_WATCH_GONE);
    // It comes back under its name: still watched.
    dir.Write("watched.txt", "four\n");
    EXPECT_EQ(calls.WaitFor(4), B_FILE_WATCH_CHANGED);

    // Another file of the folder is not this watch's business; the watch ends with stop.
    size_t before = calls.Count();
    EXPECT_EQ(stop_watching_file(id), B_OK);
    EXPECT_EQ(stop_watching_file(id), B_BAD_VALUE);
    Calls other;
    std::string neighbour = dir.Write("neighbour.txt", "x");
    int32 second = watch_file(neighbour.c_str(), other.Hook());
    ASSERT_GT(second, 0);
    Append(path, "five\n");
    Append(neighbour, "y");
    EXPECT_EQ(other.WaitFor(1), B_FILE_WATCH_CHANGED);
    EXPECT_EQ(calls.Count(), before);
    EXPECT_EQ(stop_watching_file(second), B_OK);
}

TEST(FileWatcher, BadArgumentsAndMissingFolders)
{
    Calls calls;
    EXPECT_EQ(watch_file(nullptr, calls.Hook()), B_BAD_VALUE);
    EXPECT_EQ(watch_file("", calls.Hook()), B_BAD_VALUE);
    EXPECT_EQ(watch_file("/tmp/x", nullptr), B_BAD_VALUE);
    TempDir dir;
    EXPECT_EQ(watch_file(dir.Path("no/such/file").c_str(), calls.Hook()), B_ENTRY_NOT_FOUND);
    // A file that does not exist yet in an existing folder can be watched: it may appear.
    int32 id = watch_file(dir.Path("later.txt").c_str(), calls.Hook());
    ASSERT_GT(id, 0);
    dir.Write("later.txt", "here");
    EXPECT_EQ(calls.WaitFor(1), B_FILE_WATCH_CHANGED);
    EXPECT_EQ(stop_watching_file(id), B_OK);
}

TEST(FileWatcher, BurstOfWritesAndFolderRemovalAreTold)
{
    TempDir dir;
    std::string sub = dir.Path("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string path = sub + "/f.txt";
    FILE *file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    Calls calls;
    int32 id = watch_file(path.c_str(), calls.Hook());
    ASSERT_GT(id, 0);
    // A hundred small writes in a row.
    file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 100; i++) {
        fputs("line\n", file);
        fflush(file);
    }
    fclose(file);
    EXPECT_EQ(calls.WaitFor(1), B_FILE_WATCH_CHANGED);
    // The whole folder goes: the file is told it is gone. (Counting the calls after the removal
    // raced the watcher: the news could come before the count, and then no further call.)
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(rmdir(sub.c_str()), 0);
    EXPECT_TRUE(calls.WaitForOpcode(B_FILE_WATCH_GONE));
    EXPECT_EQ(stop_watching_file(id), B_OK);
}

TEST(FileWatcher, HookThatAnswersFalseEndsItsWatch)
{
    TempDir dir;
    std::string path = dir.Write("f.txt", "");
    Calls calls;
    calls.Keep(false);
    int32 id = watch_file(path.c_str(), calls.Hook());
    ASSERT_GT(id, 0);
    Append(path, "a");
    EXPECT_EQ(calls.WaitFor(1), B_FILE_WATCH_CHANGED);
    // The watch is gone (its hook said so): stopping it, which waits for a hook in progress,
    // finds nothing.
    EXPECT_EQ(stop_watching_file(id), B_BAD_VALUE);
}

TEST(FileWatcher, StopRacesCallsAndNoHookRunsAfterStop)
{
    TempDir dir;
    std::string path = dir.Write("busy.txt", "");
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        while (writing.load())
            Append(path, "x");
    });
    // Watches come and go on several threads while the file keeps changing; after stop returns
    // the hook must never run again.
    std::vector<std::thread> threads;
    std::atomic<int32> lateCalls{0};
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int round = 0; round < 6; round++) {
                auto stopped = std::make_shared<std::atomic<bool>>(false);
                auto seen = std::make_shared<Calls>();
                int32 id = watch_file(path.c_str(), [stopped, seen, &lateCalls](int32 op) {
                    if (stopped->load())
                        lateCalls++;
                    return seen->Hook()(op);
                });
                ASSERT_GT(id, 0);
                seen->WaitFor(1);
                EXPECT_EQ(stop_watching_file(id), B_OK);
                stopped->store(true);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    writing.store(false);
    writer.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

}  // namespace
