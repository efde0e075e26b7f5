// Storage and cross-process costs, each beside a baseline of the raw system calls.
//
//   BM_FileRead / BM_RawRead        reading a 8 MiB file in 512 KiB chunks (as a document loads)
//   BM_ResourcesLoad                opening this program's resources and reading TOKE 1
//   BM_RefEquality / BM_StringEq    comparing two refs of one entry formed differently
//   BM_RemoteSend / BM_LocalPost    a message by signature to a listening application in this
//                                   process (socket, flatten, post, answer) against a local post

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/storage/EntryRef.h"
#include "kit/storage/File.h"
#include "kit/storage/Resources.h"

namespace {

// 8u << 20 is 8388608 bytes and a chunk is 524288, so one pass takes sixteen full reads, plus a
// last read that returns 0 and ends the loop.
const size_t kFileSize = 8u << 20;
const size_t kChunk = 512u << 10;

// The input file, made on first use and removed when the program ends.
struct BigFile {
    BigFile()
    {
        // A writable array, because mkstemp replaces the six X's in place; the path is therefore
        // copied from it only after that call.
        char pattern[] = "/tmp/ondle-bench-XXXXXX";
        int fd = mkstemp(pattern);
        std::vector<char> bytes(kFileSize, 'x');
        ssize_t ignored = write(fd, bytes.data(), bytes.size());
        (void)ignored;
        close(fd);
        path = pattern;
    }
    ~BigFile() { unlink(path.c_str()); }
    std::string path;
};

const std::string &big_file()
{
    // A function-local static: the first caller creates the file, later calls reuse it, and its
    // destructor unlinks it at normal program exit. The returned reference stays good until then.
    static const BigFile file;
    return file.path;
}

void BM_FileRead(benchmark::State &state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        // Constructed inside the loop so that opening and closing are timed too, matching the open
        // and close in BM_RawRead. The buffer stays outside, so its allocation is not.
        BFile file(big_file().c_str(), B_READ_ONLY);
        size_t total = 0;
        ssize_t got;
        // Ends at 0 (end of file) and also on a negative result, which is never added to total.
        while ((got = file.Read(buffer.data(), buffer.size())) > 0)
            total += static_cast<size_t>(got);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}
BENCHMARK(BM_FileRead);

void BM_RawRead(benchmark::State &state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        int fd = open(big_file().c_str(), O_RDONLY);
        size_t total = 0;
        ssize_t got;
        while ((got = read(fd, buffer.data(), buffer.size())) > 0)
            total += static_cast<size_t>(got);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}
BENCHMARK(BM_RawRead);

void BM_ResourcesLoad(benchmark::State &state)
{
    for (auto _ : state) {
        BResources resources;
        resources.SetToOwnProgram();
        // Starts at zero in each pass, so a load that leaves it untouched is reported as a missing
        // resource.
        size_t size = 0;
        benchmark::DoNotOptimize(resources.LoadResource('TOKE', 1, &size));
        if (size == 0)
            state.SkipWithError("no TOKE 1 resource");
    }
}
BENCHMARK(BM_ResourcesLoad);

void BM_RefEquality(benchmark::State &state)
{
    // Both directories lead to the same place, but the first is spelled through "..". The refs are
    // built before the loop, so only the comparison is timed.
    entry_ref a("/usr/lib/../lib", "os-release"), b("/usr/lib", "os-release");
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_RefEquality);

void BM_StringEq(benchmark::State &state)
{
    // Equal text of 19 characters in two separate strings, so neither a length mismatch nor an
    // early differing character can cut the comparison short.
    std::string a = "/usr/lib/os-release", b = "/usr/lib/os-release";
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_StringEq);

// Sink registers under this and BM_RemoteSend addresses it by the same text, so both must use the
// one constant.
const char kSignature[] = "application/x-vnd.ondle-bench-SINK";

class Sink : public BApplication {
public:
    Sink() : BApplication(kSignature) {}
    // Runs on the loop's thread while the benchmark's thread waits. Setting the flag under the
    // mutex means a notice sent before the wait begins is not lost: the wait's predicate sees
    // fReady already true.
    void ReadyToRun() override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fReady = true;
        fChanged.notify_all();
    }
    void MessageReceived(BMessage *) override {}
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fReady = false;
};

void BM_RemoteSend(benchmark::State &state)
{
    Sink *sink = new Sink();
    // Run occupies its thread until the application quits, so it gets one of its own and the
    // benchmark's thread stays free to send.
    std::thread loop([sink] { sink->Run(); });
    {
        std::unique_lock<std::mutex> lock(sink->fMutex);
        sink->fChanged.wait(lock, [&] { return sink->fReady; });
    }
    BMessenger messenger(kSignature);
    BMessage message('_KYE');
    message.AddString("bytes", "a");
    message.AddInt32("raw_char", 'a');
    message.AddInt32("key", 'a');
    message.AddInt32("kroo:window", 0);
    for (auto _ : state) {
        if (messenger.SendMessage(&message) != B_OK) {
            state.SkipWithError("send failed");
            break;
        }
    }
    // Reached after a failed send as well, since that only breaks the loop. The order matters: ask
    // to quit, join the thread that is still using the sink, and only then delete it.
    sink->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    delete sink;
}
// Part of the work happens on the sink's thread, which this thread's CPU time would not show, so
// wall-clock time is used.
BENCHMARK(BM_RemoteSend)->UseRealTime();

void BM_LocalPost(benchmark::State &state)
{
    Sink *sink = new Sink();
    std::thread loop([sink] { sink->Run(); });
    {
        std::unique_lock<std::mutex> lock(sink->fMutex);
        sink->fChanged.wait(lock, [&] { return sink->fReady; });
    }
    // Aimed at the sink object itself instead of its signature, which is what makes this the local
    // case.
    BMessenger messenger(nullptr, sink);
    BMessage message('_KYE');
    message.AddString("bytes", "a");
    message.AddInt32("raw_char", 'a');
    for (auto _ : state)
        messenger.SendMessage(&message);
    sink->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    delete sink;
}
BENCHMARK(BM_LocalPost)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
