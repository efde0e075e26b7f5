// The document window on the headless display:
// - a window made and shown on a 100 MB C++ document, until its first drawing pass has rendered
//   and the server has presented it;
// - the Font Name, Font Style and Font Size menus rebuilt as a menu opens, with every installed
//   family;
// - a status bar update (the cursor's column and line rewritten and drawn), the cost each
//   keystroke adds when the cursor moves.
//
// The 100 MB file is generated into a temporary folder (ONDLE_BENCH_DIR, else /dev/shm when it
// exists, else the temporary directory) and removed at the end.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/kernel/OS.h"
#include "kit/server/ServerTesting.h"
#include "kit/storage/EntryRef.h"
#include "render/BMapView.h"
#include "window/OndleWindow.h"
#include "window/StatusView.h"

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

std::string MakeFile(size_t bytes)
{
    static const char *kLines[] = {
        "#include \"window/OndleWindow.h\"",
        "// Draws the part of the document that falls in rect, token by token.",
        "static int32 CountMarks(const nnode *tree, int32 from, int32 to)",
        "{",
        "\tint32 total = 0;   /* running count */",
        "\tfor (int32 i = from; i < to; i++)",
        "\t\ttotal += 2 * i + 0x1F;",
        "\treturn total;",
        "}",
        "",
    };
    const std::string path = Folder() + "/ondle-window-bench-" + std::to_string(getpid()) + ".cpp";
    FILE *f = fopen(path.c_str(), "w");
    size_t written = 0;
    for (size_t i = 0; written < bytes; i++)
        written += fprintf(f, "%s\n", kLines[i % (sizeof kLines / sizeof kLines[0])]);
    fclose(f);
    return path;
}

// An application that only exists, so that windows have one to report to.
class BenchApp : public BApplication {
public:
    BenchApp() : BApplication("application/x-vnd.ondle-window-bench") {}
    void MessageReceived(BMessage *) override {}
};

void StartApp()
{
    static bool started = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        auto *app = new BenchApp();
        std::thread([app] { app->Run(); }).detach();
        return true;
    }();
    (void)started;
}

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
    ~BigDoc() { unlink(path.c_str()); }
};

BigDoc &Big()
{
    static BigDoc *big = new BigDoc;
    return *big;
}

// Waits until the window's view has made a pass that rendered, then until the server presented.
bool FirstFrame(OndleWindow *win)
{
    const bigtime_t deadline = system_time() + 10000000;
    while (system_time() < deadline) {
        win->Lock();
        const bool drawn = win->editView->passes > 0 && win->editView->renders > 0;
        win->Unlock();
        if (drawn) {
            win->Lock();
            win->Sync();
            win->Unlock();
            kit_private::testing::wait_idle();
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

void BM_WindowFirstFrame100MB(benchmark::State &state)
{
    StartApp();
    Buff *doc = Big().doc;
    for (auto _ : state) {
        auto *win = new OndleWindow(BRect(40, 40, 1239, 939), doc);
        win->Show();
        if (!FirstFrame(win)) {
            state.SkipWithError("no first frame within 10 s");
            break;
        }
        state.PauseTiming();
        win->Lock();
        win->Quit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowFirstFrame100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

struct SmallWindow {
    Buff *doc;
    OndleWindow *win;
    SmallWindow()
    {
        StartApp();
        doc = new Buff();
        doc->Lock();
        const char *text = "int main()\n{\n\treturn 0;\n}\n";
        doc->AddCharReal(Buff::kCursor, text, (int32)strlen(text));
        doc->Unlock();
        doc->Run();
        win = new OndleWindow(BRect(40, 40, 1239, 939), doc);
        win->Show();
        FirstFrame(win);
    }
    ~SmallWindow()
    {
        win->Lock();
        win->Quit();
        doc->Lock();
        doc->Quit();
    }
};

void BM_FontMenusRebuilt(benchmark::State &state)
{
    SmallWindow w;
    state.counters["families"] = count_font_families();
    for (auto _ : state) {
        w.win->Lock();
        w.win->DoMenuFontSize();
        w.win->DoMenuFontName();
        w.win->Unlock();
    }
}
BENCHMARK(BM_FontMenusRebuilt)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first rebuild makes every item; later ones reuse them.
void BM_FontMenusFirstBuild(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *w = new SmallWindow;
        state.ResumeTiming();
        w->win->Lock();
        w->win->DoMenuFontSize();
        w->win->DoMenuFontName();
        w->win->Unlock();
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FontMenusFirstBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Opening the Font Name menu as a user does: the Window menu opened from its title (its
// MenusBeginning rebuilds the live menus), then Right on its first entry opens Font Name, until
// that popup is open.
void BM_OpenFontNameMenu(benchmark::State &state)
{
    SmallWindow w;
    state.counters["families"] = count_font_families();
    auto waitOpen = [&](BMenu *menu) {
        const bigtime_t deadline = system_time() + 5000000;
        while (system_time() < deadline) {
            w.win->Lock();
            const bool open = menu->IsOpen();
            w.win->Unlock();
            if (open)
                return true;
            std::this_thread::yield();
        }
        return false;
    };
    for (auto _ : state) {
        w.win->Lock();
        w.win->menuBar->StartMenuBar(4, true, true);
        w.win->Unlock();
        if (!waitOpen(w.win->winMenu)) {
            state.SkipWithError("the Window menu did not open");
            break;
        }
        kit_private::testing::inject_key(w.win, "Right");
        if (!waitOpen(w.win->fontNameMenu)) {
            state.SkipWithError("the Font Name menu did not open");
            break;
        }
        state.PauseTiming();
        w.win->Lock();
        w.win->menuBar->CloseMenus();
        w.win->Unlock();
        kit_private::testing::wait_idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFontNameMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// A cursor move's status bar work: both fields rewritten, then drawn and presented.
void BM_StatusBarUpdate(benchmark::State &state)
{
    SmallWindow w;
    int32 i = 0;
    for (auto _ : state) {
        w.win->Lock();
        w.win->MoveCurs(i % 80, i);
        w.win->UpdateIfNeeded();
        w.win->Flush();
        w.win->Unlock();
        i++;
    }
}
BENCHMARK(BM_StatusBarUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A typed key until its frame: the key injected at the display server, the document's insertion,
// the drawing pass, and the window's update (where the status bar's fields are drawn) handed to
// the server. With the status bar following the cursor on every key, and without (the view's
// report to the bar cut), to compare the two.
void Keystrokes(benchmark::State &state, bool followed)
{
    SmallWindow w;
    if (!followed) {
        w.win->Lock();
        w.win->editView->moveCurs = nullptr;
        w.win->Unlock();
    }
    int32 typed = 0;
    for (auto _ : state) {
        w.win->Lock();
        const int32 passes = w.win->editView->passes;
        w.win->Unlock();
        kit_private::testing::inject_key(w.win, "A", "a");
        typed++;
        const bigtime_t deadline = system_time() + 5000000;
        bool done = false;
        while (!done && system_time() < deadline) {
            w.doc->Lock();
            const int32 size = w.doc->Size();
            w.doc->Unlock();
            w.win->Lock();
            done = size >= 2 + 26 + typed && w.win->editView->passes > passes;
            if (done) {
                w.win->UpdateIfNeeded();
                w.win->Sync();
            }
            w.win->Unlock();
            if (!done)
                std::this_thread::yield();
        }
        if (!done) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
    }
    w.win->Lock();
    state.counters["column"] = w.win->status->shownX;
    w.win->Unlock();
}
void BM_KeystrokeToFrameStatusFollows(benchmark::State &state) { Keystrokes(state, true); }
void BM_KeystrokeToFrameStatusStill(benchmark::State &state) { Keystrokes(state, false); }
BENCHMARK(BM_KeystrokeToFrameStatusFollows)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_KeystrokeToFrameStatusStill)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
