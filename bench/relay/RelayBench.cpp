// The keyboard relay against the editor, through the pseudo-terminal and the real socket:
// - one key typed into the relay's terminal until the editor's document holds it (the time of
//   each key, the median reported);
// - a paste of 10 kB into the relay's terminal until the document holds all of it, checked to
//   have arrived whole and in order (keys per second reported).
// Baseline in the same run: a message sent to the same editor over the kit's messenger by
// signature (a connection per message) until the document holds it.
//
// The editor runs in this process (its application, a window on a headless display, a
// document) with a runtime folder of its own, so the relay finds only it. A record of our own
// registered with the document gets the document's change notices on a port, so the
// benchmark waits on those instead of looking at the document over and over.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/OndleApplication.h"
#include "document/BufList.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/kernel/OS.h"
#include "messages/Messages.h"
#include "support/KrooPty.h"

namespace {

// A looper that only exists: the record's window.
class Quiet : public BLooper {
public:
    Quiet() : BLooper("relay bench record") {}
    void MessageReceived(BMessage *) override {}
};

struct Editor {
    std::string folder;
    OndleApplication *app = nullptr;
    Buff *doc = nullptr;
    WinStats record{};
    port_id port = -1;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable changed;
    int64 notices = 0;  // guarded by mutex
    std::unique_ptr<KrooPty> relay;
    bool ready = false;
};

int32 DocSize(Editor &e)
{
    e.doc->Lock();
    int32 size = e.doc->Size();
    e.doc->Unlock();
    return size;
}

// Waits until the document has grown to size (a minute unless told); false when it has not.
bool WaitForSize(Editor &e, int32 size,
                 std::chrono::steady_clock::duration limit = std::chrono::minutes(1))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(e.mutex);
    for (;;) {
        int64 seen = e.notices;
        lock.unlock();
        if (DocSize(e) >= size)
            return true;
        lock.lock();
        if (!e.changed.wait_until(lock, deadline, [&] { return e.notices != seen; }))
            return false;
    }
}

Editor &TheEditor()
{
    static Editor *editor = [] {
        auto *e = new Editor;
        char folder[] = "/tmp/ondle-relay-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return e;
        e->folder = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::string file = e->folder + "/typed.txt";
        FILE *f = fopen(file.c_str(), "w");
        fputs("\n", f);
        fclose(f);

        e->app = new OndleApplication();
        const char *argv[] = {"ondle", file.c_str()};
        e->app->SetCommandLine(2, argv);
        std::thread([app = e->app] { app->Run(); }).detach();
        // Start-up: the document of the file, from the registry the windows read (a minute at
        // most; the window is known to be there once a key reaches the document, below).
        for (int i = 0; i < 60000 && e->doc == nullptr; i++) {
            if (gb != nullptr && gb->Lock()) {
                e->doc = gb->BuffAt(0);
                gb->Unlock();
            }
            if (e->doc == nullptr)
                snooze(1000);
        }
        if (e->doc == nullptr)
            return e;

        e->port = create_port(64, "relay bench notices");
        e->reader = std::thread([e] {
            int32 code;
            char body[64];
            while (read_port(e->port, &code, body, sizeof body) >= 0) {
                std::lock_guard<std::mutex> lock(e->mutex);
                e->notices++;
                e->changed.notify_all();
            }
        });
        auto *quiet = new Quiet;
        quiet->Run();
        e->record = {quiet, 0, 10, 1, 144, e->port, 0, 0};
        e->doc->Register(&e->record);

        e->relay = std::make_unique<KrooPty>();
        if (!e->relay->Started() || !e->relay->WaitReady())
            return e;
        // Keys typed before the window exists are dropped by the editor: type until one lands.
        for (int i = 0; i < 60 && !e->ready; i++) {
            int32 before = DocSize(*e);
            e->relay->Type("p");
            e->ready = WaitForSize(*e, before + 1, std::chrono::seconds(1));
        }
        return e;
    }();
    return *editor;
}

void ReportMedian(benchmark::State &state, std::vector<double> &micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
}

void BM_KeyToDocument(benchmark::State &state)
{
    Editor &e = TheEditor();
    if (!e.ready) {
        state.SkipWithError("the editor or the relay did not start");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        int32 before = DocSize(e);
        bigtime_t start = system_time();
        e.relay->Type("k");
        if (!WaitForSize(e, before + 1)) {
            state.SkipWithError("the key never reached the document");
            return;
        }
        micros.push_back(static_cast<double>(system_time() - start));
    }
    ReportMedian(state, micros);
}

// The baseline: the same key as the relay message, sent by the kit's messenger by signature.
void BM_MessengerToDocument(benchmark::State &state)
{
    Editor &e = TheEditor();
    if (!e.ready) {
        state.SkipWithError("the editor did not start");
        return;
    }
    BMessage key(MSG_RELAY_KEY);
    key.AddString(FIELD_BYTES, "m");
    key.AddInt32(FIELD_RAW_CHAR, 'm');
    key.AddInt32(FIELD_KEY, 'm');
    key.AddInt32(FIELD_KROO_WINDOW, 0);
    std::vector<double> micros;
    for (auto _ : state) {
        int32 before = DocSize(e);
        bigtime_t start = system_time();
        BMessenger editor("application/x-vnd.mivo-ONDLE");
        if (editor.SendMessage(&key) != B_OK || !WaitForSize(e, before + 1)) {
            state.SkipWithError("the message never reached the document");
            return;
        }
        micros.push_back(static_cast<double>(system_time() - start));
    }
    ReportMedian(state, micros);
}

void BM_Paste10k(benchmark::State &state)
{
    Editor &e = TheEditor();
    if (!e.ready) {
        state.SkipWithError("the editor or the relay did not start");
        return;
    }
    std::string paste;
    const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789 ,.;+-*/()[]{}";
    for (int i = 0; paste.size() < 10240; i++)
        paste += kLetters[(i * 7 + i / 51) % (sizeof kLetters - 1)];
    double seconds = 0;
    for (auto _ : state) {
        int32 before = DocSize(e);
        // Where the cursor is: the paste must arrive there, whole and in order.
        bigtime_t start = system_time();
        e.relay->Type(paste);
        if (!WaitForSize(e, before + static_cast<int32>(paste.size()))) {
            state.SkipWithError("the paste never arrived whole");
            return;
        }
        seconds += static_cast<double>(system_time() - start) / 1e6;
        state.PauseTiming();
        std::string text(static_cast<size_t>(DocSize(e)), '\0');
        e.doc->Lock();
        int32 got = e.doc->Fetch(text.data(), static_cast<int32>(text.size()), 0);
        e.doc->Unlock();
        text.resize(static_cast<size_t>(std::max(got, 0)));
        if (text.find(paste) == std::string::npos) {
            state.SkipWithError("the paste arrived out of order");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["keys_per_s"] = seconds > 0 ? paste.size() * state.iterations() / seconds : 0;
}

}  // namespace

BENCHMARK(BM_KeyToDocument)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessengerToDocument)->Iterations(500)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paste10k)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
