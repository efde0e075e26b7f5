// Shell intake from a fast producer: a command printing 400 MB of C-like lines as fast as the
// pipe takes them (cat of a file in the page cache), streamed into a shell document until its report lands, beside a plain loop
// that reads the same command's output from a pipe and throws it away (the most any reader of
// the pipe can take). While the output streams in, a typed key's wait for the document's lock is
// sampled every millisecond (median, 99th percentile and worst, in microseconds).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messages/Messages.h"
#include "document/UBuffer.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"

namespace {

using Clock = std::chrono::steady_clock;

const size_t kOutputBytes = 400000000;

// The producer is cat of a file in the page cache, which writes the pipe in large blocks: the
// pipe, not the producer, sets the pace. The file (C-like lines of varying length) is made once.
std::string sFolder, sPath, sCommand;

const std::string &Producer()
{
    std::string &command = sCommand;
    if (!command.empty())
        return command;
    char folder[] = "/tmp/ondle-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return command;
    sFolder = folder;
    sPath = sFolder + "/output.txt";
    const std::string &path = sPath;
    std::string block;
    for (int i = 0; block.size() < (1u << 20); i++) {
        block += std::string(size_t(i % 7) * 4, ' ') + "total += values[" + std::to_string(i) +
                 "] * weight; /* running sum of " + std::to_string(i * 31) + " */\n";
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t written = 0; fd >= 0 && written < kOutputBytes;) {
        const size_t n = std::min(block.size(), kOutputBytes - written);
        if (write(fd, block.data(), n) != ssize_t(n))
            break;
        written += n;
    }
    if (fd >= 0)
        close(fd);
    command = "cat " + path;
    return command;
}

class ReportWindow : public BLooper {
public:
    ReportWindow() : BLooper("bench window") {}
    void MessageReceived(BMessage *message) override
    {
        const char *text = nullptr;
        if (message->what == MSG_STATUS_TEXT && message->FindString(FIELD_TEXT, &text) == B_OK &&
            strncmp(text, "  ", 2) == 0) {
            std::lock_guard<std::mutex> hold(fLock);
            fReports++;
            fDone.notify_all();
        }
    }
    bool WaitReport()
    {
        std::unique_lock<std::mutex> hold(fLock);
        return fDone.wait_for(hold, std::chrono::minutes(5), [&] { return fReports > 0; });
    }

private:
    std::mutex fLock;
    std::condition_variable fDone;
    int fReports = 0;
};

// Reads the command's output from a pipe in 32 KB reads, as the shell reader does, and discards
// it; answers the bytes per second.
double PipeReadLoop(const char *command)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "/bin/sh", "-c", command, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::vector<char> chunk(32768);
    double bytes = 0;
    for (;;) {
        const ssize_t n = read(fds[0], chunk.data(), chunk.size());
        if (n <= 0)
            break;
        bytes += double(n);
        benchmark::DoNotOptimize(chunk.data());
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return bytes / std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ShellIntakeFastProducer(benchmark::State &state)
{
    for (auto _ : state) {
        ReportWindow *window = new ReportWindow;
        window->Run();
        Buff *doc = new Buff;
        doc->shell = 1;
        doc->Run();
        std::vector<double> waits;
        std::atomic<bool> done{false};
        const auto t0 = Clock::now();
        doc->Lock();
        doc->MyExec(window, Buff::kShellPoint, Producer().c_str());
        doc->Unlock();
        std::thread keys([&] {
            while (!done.load()) {
                const auto k0 = Clock::now();
                doc->Lock();
                const auto k1 = Clock::now();
                doc->Unlock();
                waits.push_back(std::chrono::duration<double, std::micro>(k1 - k0).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        if (!window->WaitReport())
            state.SkipWithError("no report within 5 minutes");
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        done = true;
        keys.join();
        doc->Lock();
        const double bytes = doc->Size() - 2;
        doc->Unlock();
        state.SetIterationTime(seconds);
        state.counters["MB/s"] = bytes / seconds / 1e6;
        state.counters["pipe_read_loop_MB/s"] = PipeReadLoop(Producer().c_str()) / 1e6;
        std::sort(waits.begin(), waits.end());
        if (!waits.empty()) {
            state.counters["key_wait_median_us"] = waits[waits.size() / 2];
            state.counters["key_wait_p99_us"] = waits[waits.size() * 99 / 100];
            state.counters["key_wait_worst_us"] = waits.back();
        }
        doc->Quit();
        window->Quit();
    }
    unlink(sPath.c_str());
    rmdir(sFolder.c_str());
    sCommand.clear();
}
BENCHMARK(BM_ShellIntakeFastProducer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
