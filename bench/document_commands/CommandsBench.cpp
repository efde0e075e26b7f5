// Document commands measured beside baselines in the same run:
// - shell output: a command printing about 135 MB into a shell document, until its report lands,
//   beside the same command writing to /dev/null; with the wait of a typed key for the document's
//   lock while the output streams in (median, 99th percentile and worst, in microseconds);
// - find: a case-blind search for a word near the end of a 100 MB document, beside memmem over
//   the same bytes and beside grep -c -F -i on the same file;
// - NextError walking 10,000 compiler messages in a 10 MB shell document.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/document_commands/ShellBench.h"
#include "messages/Messages.h"
#include "document/UBuffer.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "store/NTree.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fills a new (not running) document with the bytes through the tree's bulk load.
void Fill(Buff *doc, const std::string &bytes)
{
    doc->Lock();
    static_cast<ntree *>(doc->root)->Load(bytes.data(), int32(bytes.size()), 1);
    Balance(&doc->root);
    doc->Unlock();
}

double RunToDevNull(const char *command)
{
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl("/bin/sh", "/bin/sh", "-c", command, static_cast<char *>(nullptr));
        _exit(127);
    }
    waitpid(child, nullptr, 0);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

const char kShellCommand[] = "head -c 100000000 /dev/urandom | base64";

void BM_ShellOutput(benchmark::State &state)
{
    for (auto _ : state) {
        ReportWindow *window = new ReportWindow;
        window->Run();
        Buff *doc = new Buff;
        doc->shell = 1;
        doc->Run();
        const auto t0 = Clock::now();
        doc->Lock();
        doc->MyExec(window, Buff::kShellPoint, kShellCommand);
        doc->Unlock();
        KeyWaits keys(doc);
        if (!window->WaitReports(1))
            state.SkipWithError("no report within 5 minutes");
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        keys.Stop(state);
        doc->Lock();
        const double bytes = doc->Size() - 2;
        doc->Unlock();
        state.SetIterationTime(seconds);
        state.counters["MB/s"] = bytes / seconds / 1e6;
        const double nullSeconds = RunToDevNull(kShellCommand);
        state.counters["devnull_MB/s"] = bytes / nullSeconds / 1e6;
        doc->Quit();
        window->Quit();
    }
}
BENCHMARK(BM_ShellOutput)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 MB of source-like lines with the word near the end.
const std::string &FindText()
{
    static std::string text = [] {
        std::string t;
        t.reserve(100000100);
        const char *lines[] = {"    int count = compute(alpha, beta); // the usual\n",
                               "static void helper(struct thing *t) { return; }\n",
                               "#include <stdio.h>\n", "\n", "    for (i = 0; i < n; i++) total += i;\n"};
        for (int i = 0; t.size() < 99990000; i++)
            t += lines[i % 5];
        t += "    MarkerWord here\n";
        while (t.size() < 100000000)
            t += "tail\n";
        return t;
    }();
    return text;
}

void BM_FindCaseBlind(benchmark::State &state)
{
    const std::string &text = FindText();
    Buff *doc = new Buff;
    Fill(doc, text);
    for (auto _ : state) {
        doc->Lock();
        int32 from = 1, to = doc->Size() - 1;
        const int32 n = doc->Find("markerword", from, to, 1);
        doc->Unlock();
        if (n == 0)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(from);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    doc->Quit();
}
BENCHMARK(BM_FindCaseBlind)->Unit(benchmark::kMillisecond);

// The same search after 100,000 one-byte edits all over the text, which break its leaves' runs of
// memory into pieces.
void BM_FindCaseBlindEdited(benchmark::State &state)
{
    const std::string &text = FindText();
    Buff *doc = new Buff;
    Fill(doc, text);
    doc->Lock();
    uint32 seed = 1;
    for (int i = 0; i < 100000; i++) {
        seed = seed * 1103515245 + 12345;
        const int32 at = 1 + int32(seed % uint32(doc->Size() - 100));
        doc->MoveTo(Buff::kCursor, at);
        doc->AddChar(Buff::kCursor, "#", 1, 0);
    }
    doc->Unlock();
    for (auto _ : state) {
        doc->Lock();
        int32 from = 1, to = doc->Size() - 1;
        const int32 n = doc->Find("markerword", from, to, 1);
        doc->Unlock();
        if (n == 0)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(from);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    doc->Quit();
}
BENCHMARK(BM_FindCaseBlindEdited)->Unit(benchmark::kMillisecond);

void BM_FindMemmemBaseline(benchmark::State &state)
{
    const std::string &text = FindText();
    for (auto _ : state) {
        const void *hit = memmem(text.data(), text.size(), "MarkerWord", 10);
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FindMemmemBaseline)->Unit(benchmark::kMillisecond);

void BM_FindGrepBaseline(benchmark::State &state)
{
    const std::string &text = FindText();
    char path[] = "/tmp/ondle-bench-find-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    close(fd);
    // grep's count goes to a file: with its output on /dev/null grep may stop at the first match
    // (nothing it prints could be seen), which would not be the whole search it stands for.
    char countPath[] = "/tmp/ondle-bench-count-XXXXXX";
    const int countFd = mkstemp(countPath);
    if (countFd < 0) {
        unlink(path);
        state.SkipWithError("cannot make the count file");
        return;
    }
    close(countFd);
    const std::string command =
        std::string("grep -c -F -i markerword ") + path + " > " + countPath;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RunToDevNull(command.c_str());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // The whole file was read: the count of matching lines is there.
    char count[32] = {};
    const int in = open(countPath, O_RDONLY);
    if (in < 0 || read(in, count, sizeof count - 1) <= 0 || atoi(count) != 1)
        state.SkipWithError("grep did not count the one matching line");
    if (in >= 0)
        close(in);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    unlink(path);
    unlink(countPath);
}
BENCHMARK(BM_FindGrepBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NextError10MB(benchmark::State &state)
{
    // 10,000 messages spread through 10 MB of ordinary output.
    std::string text;
    const std::string filler(1000 - 40, '.');
    for (int i = 0; i < 10000; i++) {
        text += "src/module" + std::to_string(i % 97) + ".c:" + std::to_string(i + 1) +
                ": error: something is wrong\n";
        text += filler + "\n";
    }
    Buff *doc = new Buff;
    Fill(doc, text);
    for (auto _ : state) {
        doc->Lock();
        doc->MoveTo(Buff::kErrorPoint, -1);
        char name[1024];
        int32 line = 0;
        int found = 0;
        while (doc->NextError(nullptr, name, &line) == 1) {
            if (line != found + 1) {
                state.SkipWithError("messages out of order");
                break;
            }
            found++;
        }
        doc->Unlock();
        if (found != 10000)
            state.SkipWithError("not all messages found");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    doc->Quit();
}
BENCHMARK(BM_NextError10MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
