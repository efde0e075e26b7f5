// The editing view's feel, on the headless display: a key injected at the display server (from
// the moment it is in the server's event queue) until the changed pixels are handed to the screen, in a 100 MB C++ file at its start, middle and end;
// scrolling by one line; Page Down without smoothing; and what a still window costs between
// pulses. Each keystroke's time is split into the document's part (from the key to the pass
// starting), the render into the offscreen surface, the copy to the window and the present.
//
// The 100 MB file is generated into a temporary folder (ONDLE_BENCH_DIR, else /dev/shm when it
// exists, else the temporary directory) and removed at the end.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"
#include "kit/server/ServerTesting.h"
#include "kit/storage/EntryRef.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "render/ViewBase.h"
#include "store/NTree.h"

namespace {

std::string Folder()
{
    if (const char *dir = getenv("ONDLE_BENCH_DIR"))
        return dir;
    if (access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char *tmp = getenv("TMPDIR");
    return tmp != nullptr ? tmp : "/tmp";
}

// Real-looking C++ of about `bytes` bytes, in a file.
std::string MakeFile(size_t bytes)
{
    static const char *kLines[] = {
        "#include \"render/ViewBase.h\"",
        "// Draws the part of the document that falls in rect, token by token.",
        "static int32 CountMarks(const nnode *tree, int32 from, int32 to)",
        "{",
        "\tint32 total = 0;   /* running count */",
        "\tfor (int32 i = from; i < to; i++) {",
        "\t\tif (tree->Count(PLACE_LINE_MARK, i - 1, i + 1) > 0 && i % 8 == 0)",
        "\t\t\ttotal += 2 * i + 0x1F;",
        "\t}",
        "\treturn total; // the number of marks strictly between from and to",
        "}",
        "",
    };
    const std::string path = Folder() + "/ondle-mapview-bench-" + std::to_string(getpid()) + ".cpp";
    FILE *f = fopen(path.c_str(), "w");
    size_t written = 0;
    for (size_t i = 0; written < bytes; i++) {
        const char *line = kLines[i % (sizeof kLines / sizeof kLines[0])];
        written += fprintf(f, "%s\n", line);
    }
    fclose(f);
    return path;
}

// A document window reduced to its editing view, on the display server, with its drawing thread.
struct Editor {
    Buff *doc = nullptr;
    BWindow *window = nullptr;
    BMapView *view = nullptr;
    BSBar *vBar = nullptr;
    BSBar *hBar = nullptr;
    port_id port = -1;
    thread_id thread = -1;

    std::mutex lock;
    std::condition_variable passed;
    int64_t passes = 0;
    bigtime_t lastEnd = 0;
    BMapView::PassTiming lastTiming;
    bigtime_t lastStart = 0;
    int32 lastRenders = 0;

    explicit Editor(Buff *d, bool smooth)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        doc = d;
        window = new BWindow(BRect(40, 40, 1239, 939), "Bench", B_DOCUMENT_WINDOW, 0);
        port = create_port(32, "#1 DrawPort");
        vBar = new BSBar(BRect(1186, 0, 1199, 885), "ScrV", port, 0, 100, B_VERTICAL);
        hBar = new BSBar(BRect(0, 886, 1185, 899), "ScrH", port, 0, 600, B_HORIZONTAL);
        view = new BMapView(window, doc, BRect(0, 0, 1185, 885), "ONDLE:BMView", vBar, hBar, port);
        view->ChangeCursor(Buff::kCursor);
        const int32 pair = doc->Register(view->stats);
        view->ChangeBuff(doc);
        view->visPair = pair;
        view->smooth = smooth ? 1 : 0;
        view->afterPass = [this] {
            std::lock_guard<std::mutex> hold(lock);
            passes++;
            lastEnd = system_time();
            lastTiming = view->timing;
            lastStart = view->timing.start;
            lastRenders = view->renders;
            passed.notify_all();
        };
        window->Lock();
        window->AddChild(view);
        window->AddChild(vBar);
        window->AddChild(hBar);
        view->MakeFocus(true);
        window->Unlock();
        window->Show();
        thread = spawn_thread(BMapViewDrawEntry, "#1 Renderer", 15, view);
        resume_thread(thread);
        write_port(port, PORT_SCROLL, nullptr, 0);
        Quiet();
    }

    ~Editor()
    {
        window->Lock();
        delete_port(port);
        status_t result;
        wait_for_thread(thread, &result);
        doc->DeRegister(view->stats);
        window->Quit();
    }

    // Waits for the passes to stop: no pass for `ms` milliseconds after the last one. Keys come
    // to a still view, as typing does: the drawing thread rests 5 ms after each pass, and a pass
    // that followed the caret makes one more for the scroll bars it set.
    void Quiet(int ms = 50)
    {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            const int64_t seen = passes;
            if (!passed.wait_for(hold, std::chrono::milliseconds(ms),
                                 [&] { return passes != seen; }))
                return;
        }
    }

    // Waits for the first pass that ends after `after` and rendered (a changed frame), up to 5 s.
    bool WaitRendered(bigtime_t after, int32 rendersBefore)
    {
        std::unique_lock<std::mutex> hold(lock);
        return passed.wait_for(hold, std::chrono::seconds(5), [&] {
            return lastEnd > after && lastRenders > rendersBefore;
        });
    }

    bool WaitPass(bigtime_t after)
    {
        std::unique_lock<std::mutex> hold(lock);
        return passed.wait_for(hold, std::chrono::seconds(5), [&] { return lastEnd > after; });
    }

    int32 Renders()
    {
        std::lock_guard<std::mutex> hold(lock);
        return lastRenders;
    }

    void Show(int32 pos)
    {
        doc->Lock();
        doc->MoveTo(Buff::kCursor, pos);
        doc->Unlock();
        window->Lock();
        view->CleanScrollers();
        view->MyScrollTo(pos);
        window->Unlock();
        Quiet();
    }
};

struct BigDoc {
    std::string path;
    Buff *doc = nullptr;
    BigDoc()
    {
        path = MakeFile(100u << 20);
        doc = new Buff();
        const size_t slash = path.rfind('/');
        entry_ref ref(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
        doc->GetFromEnt(&ref);
        doc->Run();
    }
    ~BigDoc()
    {
        unlink(path.c_str());
    }
};

BigDoc &Big()
{
    static BigDoc *big = new BigDoc();
    return *big;
}

// Where the time of each measured frame went, from its start (t0) to the frame on the screen.
// Keys are timed from the moment they enter the server's queue (t0); asked (the benchmark's
// own call to the server's thread, which a key from the display does not make) is when the
// benchmark asked for them, reported apart as reach_us.
struct Breakdown {
    std::vector<double> total, before, work, render, copy, present, reach;

    void Add(Editor &editor, bigtime_t t0, bigtime_t asked = -1)
    {
        total.push_back((double)(editor.lastEnd - t0));
        before.push_back((double)(editor.lastStart - t0));
        if (asked >= 0)
            reach.push_back((double)(t0 - asked));
        work.push_back((double)editor.lastTiming.work);
        render.push_back((double)editor.lastTiming.render);
        copy.push_back((double)editor.lastTiming.copy);
        present.push_back((double)editor.lastTiming.present);
    }
    void Report(benchmark::State &state, const char *beforeName);
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(size_t)((double)(v.size() - 1) * p)];
}

void Breakdown::Report(benchmark::State &state, const char *beforeName)
{
    state.counters["median_us"] = Percentile(total, 0.5);
    state.counters["p99_us"] = Percentile(total, 0.99);
    state.counters[beforeName] = Percentile(before, 0.5);
    // pass_us: the pass's own work, from its locks to the pixels handed over (render and copy
    // included); present_us: waiting for the screen after that.
    state.counters["pass_us"] = Percentile(work, 0.5);
    state.counters["render_us"] = Percentile(render, 0.5);
    state.counters["copy_us"] = Percentile(copy, 0.5);
    state.counters["present_us"] = Percentile(present, 0.5);
    if (!reach.empty())
        state.counters["reach_us"] = Percentile(reach, 0.5);
}

// A keystroke at the start, middle or end of a 100 MB C++ file: a character typed, then rubbed
// out again, so that the file stays the same; each of the two is one keystroke.
void BM_KeystrokeToFrame(benchmark::State &state)
{
    Buff *doc = Big().doc;
    // Without smoothing, so that getting to the middle of 100 MB takes one pass.
    Editor editor(doc, false);
    doc->Lock();
    const int32 size = doc->Size();
    doc->Unlock();
    const int32 where = state.range(0) == 0 ? 1 : state.range(0) == 1 ? size / 2 : size - 1;
    editor.Show(where);

    Breakdown times;
    bool typed = false;
    for (auto _ : state) {
        editor.Quiet(15);
        const int32 renders = editor.Renders();
        const bigtime_t t0 = system_time();
        bigtime_t pushed = 0;
        if (!typed)
            kit_private::testing::inject_key(editor.window, "X", "x", false, true, true, &pushed);
        else
            kit_private::testing::inject_key(editor.window, "Backspace", nullptr, false, true,
                                             true, &pushed);
        typed = !typed;
        if (!editor.WaitRendered(t0, renders)) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        std::lock_guard<std::mutex> hold(editor.lock);
        state.SetIterationTime((double)(editor.lastEnd - pushed) / 1e6);
        times.Add(editor, pushed, t0);
    }
    // document_us: from the key in the server's queue to the pass holding its locks (the
    // server taking it, the window's thread woken, the document's edit).
    times.Report(state, "document_us");
    editor.Quiet();
}
BENCHMARK(BM_KeystrokeToFrame)
    ->ArgName("start_middle_end")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

std::string SmallText()
{
    std::string text;
    for (int32 i = 0; i < 20000; i++)
        text += "\tif (tree->Count(PLACE_LINE_MARK, i - 1, i + 1) > 0) // line " +
                std::to_string(i) + "\n";
    return text;
}

Buff *SmallDoc()
{
    static Buff *doc = [] {
        Buff *d = new Buff();
        const std::string text = SmallText();
        d->AddCharReal(Buff::kCursor, text.data(), (int32)text.size());
        d->MoveTo(Buff::kCursor, 1);
        d->Run();
        return d;
    }();
    return doc;
}

// The vertical bar moved by one line: one line's render plus the copy.
void BM_ScrollOneLine(benchmark::State &state)
{
    Editor editor(SmallDoc(), false);
    editor.window->Lock();
    const float lineHeight = editor.view->lineHeight;
    editor.window->Unlock();
    Breakdown times;
    float value = 0;
    const int32 rendersBefore = editor.Renders();
    for (auto _ : state) {
        editor.Quiet(15);
        value += lineHeight;
        const bigtime_t t0 = system_time();
        editor.window->Lock();
        editor.vBar->SetValue(value);
        editor.window->Unlock();
        if (!editor.WaitPass(t0)) {
            state.SkipWithError("no pass within 5 s");
            break;
        }
        std::lock_guard<std::mutex> hold(editor.lock);
        state.SetIterationTime((double)(editor.lastEnd - t0) / 1e6);
        times.Add(editor, t0);
    }
    times.Report(state, "wake_us");
    state.counters["renders_per_line"] =
        (double)(editor.Renders() - rendersBefore) / (double)state.iterations();
    editor.Quiet();
}
BENCHMARK(BM_ScrollOneLine)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// Page Down without smooth scrolling: the key at the server until the page is on the screen.
void BM_PageDownSmoothOff(benchmark::State &state)
{
    Editor editor(SmallDoc(), false);
    editor.Show(1);
    Breakdown times;
    for (auto _ : state) {
        editor.Quiet(15);
        const bigtime_t t0 = system_time();
        bigtime_t pushed = 0;
        kit_private::testing::inject_key(editor.window, "PageDown", nullptr, false, true, true,
                                         &pushed);
        // The pass that moves the view; the strip it uncovers may already be in the surface.
        if (!editor.WaitPass(t0)) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        std::lock_guard<std::mutex> hold(editor.lock);
        state.SetIterationTime((double)(editor.lastEnd - pushed) / 1e6);
        times.Add(editor, pushed, t0);
    }
    times.Report(state, "document_us");
    editor.Quiet();
}
BENCHMARK(BM_PageDownSmoothOff)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

double CpuSeconds()
{
    rusage use;
    getrusage(RUSAGE_SELF, &use);
    return (double)use.ru_utime.tv_sec + (double)use.ru_stime.tv_sec +
           ((double)use.ru_utime.tv_usec + (double)use.ru_stime.tv_usec) / 1e6;
}

// A shown window that nobody touches, pulsing every half second: the CPU it takes.
void BM_StillWindow(benchmark::State &state)
{
    Editor editor(SmallDoc(), true);
    editor.window->Lock();
    editor.window->SetPulseRate(500000);
    editor.window->Unlock();
    for (auto _ : state) {
        const double before = CpuSeconds();
        snooze(3000000);
        const double used = CpuSeconds() - before;
        state.SetIterationTime(3.0);
        state.counters["cpu_percent"] = used / 3.0 * 100;
    }
}
BENCHMARK(BM_StillWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
