#pragma once
// What the shell benchmarks share: a window stand-in that wakes the benchmark when a run's report
// (a status text starting with "  ") arrives, and a typed key's wait for the document's lock,
// sampled every millisecond while output streams in.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "messages/Messages.h"
#include "document/UBuffer.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"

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
    bool WaitReports(int n)
    {
        std::unique_lock<std::mutex> hold(fLock);
        return fDone.wait_for(hold, std::chrono::minutes(5), [&] { return fReports >= n; });
    }

private:
    std::mutex fLock;
    std::condition_variable fDone;
    int fReports = 0;
};

// Samples the wait of a lock of the document every millisecond from construction to Stop, and
// reports the median, the 99th percentile and the worst in microseconds.
class KeyWaits {
public:
    explicit KeyWaits(Buff *doc)
        : fThread([this, doc] {
              while (!fDone.load()) {
                  const auto k0 = std::chrono::steady_clock::now();
                  doc->Lock();
                  const auto k1 = std::chrono::steady_clock::now();
                  doc->Unlock();
                  fWaits.push_back(std::chrono::duration<double, std::micro>(k1 - k0).count());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    void Stop(benchmark::State &state)
    {
        fDone = true;
        fThread.join();
        std::sort(fWaits.begin(), fWaits.end());
        if (fWaits.empty())
            return;
        state.counters["key_wait_median_us"] = fWaits[fWaits.size() / 2];
        state.counters["key_wait_p99_us"] = fWaits[fWaits.size() * 99 / 100];
        state.counters["key_wait_worst_us"] = fWaits.back();
    }

private:
    std::atomic<bool> fDone{false};
    std::vector<double> fWaits;
    std::thread fThread;
};
