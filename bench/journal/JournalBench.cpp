// What the recovery journal costs typing: how long a keystroke waits for a 100 MB document's
// lock while the journal copies that document out and writes it, against the same wait with
// no journal at work. A keystroke is timed from asking for the lock to releasing it after one
// byte is read (what the document's thread needs before it can apply a key); the journal's
// thread copies and writes the whole document over and over meanwhile.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "document/Journal.h"
#include "document/UBuffer.h"
#include "kit/storage/Entry.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int64_t kDocumentBytes = 100LL * 1024 * 1024;

struct Fixture {
    TempDir dir;
    Buff *doc = nullptr;
    Fixture()
    {
        std::string line(79, 'x');
        line += '\n';
        std::string text;
        text.reserve(kDocumentBytes);
        while ((int64_t)text.size() < kDocumentBytes)
            text += line;
        std::string path = dir.Write("big.txt", text);
        doc = new Buff();
        doc->Run();
        doc->Lock();
        entry_ref ref;
        get_ref_for_path(path.c_str(), &ref);
        doc->GetFromEnt(&ref);
        doc->Change(1);  // modified: the journal's business
        doc->Unlock();
    }
};

Fixture &TheFixture()
{
    static Fixture *fixture = new Fixture();
    return *fixture;
}

void Keystrokes(benchmark::State &state)
{
    Fixture &f = TheFixture();
    const bool journaling = state.range(0) != 0;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> copies{0};
    std::thread journal;
    if (journaling) {
        journal = std::thread([&] {
            while (!stop.load()) {
                // A fresh journal each round, so that every round copies and writes it all.
                Journal j(f.dir.Path("state"), 0, 3600LL * 1000000);
                j.SetDocuments({f.doc});
                copies += j.Pass();
                j.End();
            }
        });
    }
    std::vector<double> waits;
    char byte;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        f.doc->Lock();
        f.doc->Fetch(&byte, 1, 1);
        f.doc->Unlock();
        auto end = std::chrono::steady_clock::now();
        double us = std::chrono::duration<double, std::micro>(end - start).count();
        waits.push_back(us);
        state.SetIterationTime(us / 1e6);
        benchmark::DoNotOptimize(byte);
        // Keys come at a typist's pace, not back to back.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    if (journal.joinable())
        journal.join();
    std::sort(waits.begin(), waits.end());
    if (!waits.empty()) {
        state.counters["p50_us"] = waits[waits.size() / 2];
        state.counters["p99_us"] = waits[waits.size() * 99 / 100];
        state.counters["max_us"] = waits.back();
    }
    state.counters["journal_copies"] = static_cast<double>(copies.load());
}

BENCHMARK(Keystrokes)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
