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

#include "bench/document_commands/ShellBench.h"
#include "document/UBuffer.h"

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
    const std::string command = Producer();  // made before anything is timed
    for (auto _ : state) {
        ReportWindow *window = new ReportWindow;
        window->Run();
        Buff *doc = new Buff;
        doc->shell = 1;
        doc->Run();
        const auto t0 = Clock::now();
        doc->Lock();
        doc->MyExec(window, Buff::kShellPoint, command.c_str());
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
        state.counters["pipe_read_loop_MB/s"] = PipeReadLoop(command.c_str()) / 1e6;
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
