// The display server's costs, beside RawSdlBench.cpp (raw SDL doing the same work): an injected
// key to the view's KeyDown, presenting a 1200 x 17 line and a 1200 x 900 frame, making and
// showing a window, and the CPU a still window costs over 10 s.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/interface/View.h"
#include "kit/interface/Window.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/WindowHarness.h"

namespace {

void choose_backend()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || *driver == '\0')
        setenv("SDL_VIDEODRIVER", getenv("DISPLAY") != nullptr ? "x11" : "dummy", 1);
}

class KeyView : public BView {
public:
    explicit KeyView(BRect frame) : BView(frame, "keys", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
    void KeyDown(const char *, int32) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        count++;
        cv.notify_all();
    }
    void WaitFor(long n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return count >= n; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    long count = 0;
};

BWindow *make_window(BRect frame, BView **viewOut = nullptr)
{
    BWindow *window = new BWindow(frame, "bench", B_DOCUMENT_WINDOW, 0);
    KeyView *view = new KeyView(window->Bounds());
    view->SetViewColor(51, 102, 153);
    window->AddChild(view);
    view->MakeFocus(true);
    if (viewOut != nullptr)
        *viewOut = view;
    return window;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_InjectedKeyToKeyDown(benchmark::State &state)
{
    choose_backend();
    BView *view;
    BWindow *window = make_window(BRect(10, 10, 209, 109), &view);
    test_window::show_and_settle(window);
    KeyView *keys = static_cast<KeyView *>(view);
    std::vector<double> latencies;
    long n = 0;
    for (auto _ : state) {
        // From the moment the key enters SDL's queue, as a key from the X server would.
        bigtime_t pushed = 0;
        kit_private::testing::inject_key(window, "A", "a", false, true, false, &pushed);
        keys->WaitFor(++n);
        latencies.push_back((double)(system_time() - pushed));
        state.PauseTiming();
        kit_private::testing::inject_key(window, "A", nullptr, false, false, true);
        state.ResumeTiming();
    }
    state.counters["queue_to_KeyDown_median_us"] = median(latencies);
    test_window::quit(window);
}
BENCHMARK(BM_InjectedKeyToKeyDown)->Unit(benchmark::kMicrosecond);

// Presenting changed pixels: Flush and Sync each time (the latency of one present), or Flush only
// (what a stream of small updates costs; the server merges what queues up meanwhile).
void present(benchmark::State &state, BRect rect, bool syncEach, bool moveDown)
{
    choose_backend();
    BWindow *window = make_window(BRect(10, 10, 1209, 909));
    test_window::show_and_settle(window);
    window->Lock();
    float y = 0;
    for (auto _ : state) {
        BRect r = rect;
        if (moveDown)
            r.OffsetBy(0, y);
        window->PixelsChanged(r);
        window->Flush();
        if (syncEach)
            window->Sync();
        y = y + 17 > 900 - 17 ? 0 : y + 17;
    }
    window->Sync();
    window->Unlock();
    test_window::quit(window);
}

void BM_PresentLineSync(benchmark::State &state)
{
    present(state, BRect(0, 0, 1199, 16), true, true);
}
BENCHMARK(BM_PresentLineSync)->Unit(benchmark::kMicrosecond);

void BM_PresentLine(benchmark::State &state)
{
    present(state, BRect(0, 0, 1199, 16), false, true);
}
BENCHMARK(BM_PresentLine)->Unit(benchmark::kMicrosecond);

void BM_PresentFrameSync(benchmark::State &state)
{
    present(state, BRect(0, 0, 1199, 899), true, false);
}
BENCHMARK(BM_PresentFrameSync)->Unit(benchmark::kMicrosecond);

void BM_PresentFrame(benchmark::State &state)
{
    present(state, BRect(0, 0, 1199, 899), false, false);
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

// A window made, shown and its first frame drawn and on the screen.
void BM_CreateAndShowWindow(benchmark::State &state)
{
    choose_backend();
    for (auto _ : state) {
        BWindow *window = make_window(BRect(320, 96, 760, 500));
        window->Show();
        window->Lock();
        window->UpdateIfNeeded();
        window->Sync();
        window->Unlock();
        state.PauseTiming();
        test_window::quit(window);
        kit_private::testing::wait_idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateAndShowWindow)->Unit(benchmark::kMillisecond)->Iterations(30);

double process_cpu_ms()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The process's CPU time while one window stands still for 10 s (pulses at the editor's rate, or
// none).
void BM_IdleWindowCpu10s(benchmark::State &state)
{
    choose_backend();
    BWindow *window = make_window(BRect(10, 10, 609, 409));
    test_window::show_and_settle(window);
    window->Lock();
    window->SetPulseRate(state.range(0));
    window->Unlock();
    double used = 0;
    for (auto _ : state) {
        double before = process_cpu_ms();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        used = process_cpu_ms() - before;
    }
    state.counters["cpu_ms"] = used;
    test_window::quit(window);
}
BENCHMARK(BM_IdleWindowCpu10s)->Arg(0)->Arg(500000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
