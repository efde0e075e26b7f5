// The About window's costs: one frame (the figures' tick, then the frame drawn into the bitmap
// and copied to the window), beside the figures' arithmetic alone and beside only clearing the
// arena; and the whole process's CPU time while one About window animates at sixty ticks a
// second, beside the same time with no window open.
//
// Goals: a frame within 0.2 ms; an open window within 5 % of one core.

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <mutex>

#include "about/SharedFigures.h"
#include "about/TWindow.h"
#include "kit/interface/Bitmap.h"
#include "kit/kernel/OS.h"
#include "tests/support/window/WindowHarness.h"

namespace {

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// An About window that has no ticks: the benchmark draws its frames.
TWindow *QuietWindow()
{
    test_window::use_test_display();
    TWindow *w = new TWindow(BRect(120, 40, 321, 241), "About ONDLE");
    w->Show();
    test_window::settle(w);
    return w;
}

void BM_FiguresOnly(benchmark::State &state)
{
    blob polys[10];
    StartFigures(polys, 10);
    for (auto _ : state) {
        StepFigures(polys, 10, nullptr);
        benchmark::DoNotOptimize(polys);
    }
}
BENCHMARK(BM_FiguresOnly);

// Baseline: only clearing the arena, the least a frame draws.
void BM_ClearArenaOnly(benchmark::State &state)
{
    TWindow *w = QuietWindow();
    w->Lock();
    BBitmap *bitmap = w->OffScreen();
    BView *view = bitmap->ChildAt(0);
    bitmap->Lock();
    for (auto _ : state) {
        view->FillRect(BRect(0, 0, 140, 160), B_SOLID_LOW);
        view->Flush();
    }
    bitmap->Unlock();
    w->Quit();
}
BENCHMARK(BM_ClearArenaOnly);

// One frame into the bitmap: the tick, the outlines, the walls and the name.
void BM_FrameIntoBitmap(benchmark::State &state)
{
    TWindow *w = QuietWindow();
    w->Lock();
    BBitmap *bitmap = w->OffScreen();
    BView *view = bitmap->ChildAt(0);
    bitmap->Lock();
    for (auto _ : state)
        w->DrawOffScreen(view);
    bitmap->Unlock();
    w->Quit();
}
BENCHMARK(BM_FrameIntoBitmap);

// One whole frame as a tick draws it: into the bitmap, then copied to the window and flushed.
void BM_FrameOnScreen(benchmark::State &state)
{
    TWindow *w = QuietWindow();
    w->Lock();
    for (auto _ : state)
        w->Update();
    w->Unlock();
    test_window::settle(w);
    w->Lock();
    w->Quit();
}
BENCHMARK(BM_FrameOnScreen);

// The process's CPU time per second of wall time, as a percentage of one core.
void MeasureCpu(benchmark::State &state, bool withWindow)
{
    test_window::use_test_display();
    const bigtime_t span = 3000000;
    for (auto _ : state) {
        TWindow *w = nullptr;
        if (withWindow) {
            w = ShowAbout();
            test_window::settle(w);
        }
        const int64 framesBefore = w ? w->FramesDrawn() : 0;
        const double cpuBefore = ProcessCpuSeconds();
        const bigtime_t start = system_time();
        snooze(span);
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const double wall = (system_time() - start) / 1e6;
        state.counters["cpu_percent_of_core"] = 100 * cpu / wall;
        if (w != nullptr) {
            state.counters["frames_per_second"] = (w->FramesDrawn() - framesBefore) / wall;
            test_window::quit(w);
        }
    }
}

void BM_IdleProcessCpu(benchmark::State &state)
{
    MeasureCpu(state, false);
}
BENCHMARK(BM_IdleProcessCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenWindowCpu(benchmark::State &state)
{
    MeasureCpu(state, true);
}
BENCHMARK(BM_OpenWindowCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
