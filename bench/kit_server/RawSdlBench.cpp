// Raw SDL doing what the display server does, on the calling thread: the baseline for
// ServerBench.cpp. Same driver settings as the server (no framebuffer acceleration).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Times copying rows from memory to an SDL window's surface and presenting them, opening a window,
// and passing a key event through SDL's queue. SDL is started once for the process by the first
// call to sdl(), which must come before any window is made; Window's constructor makes that call
// itself. The driver and hints are set before SDL_Init so that they apply to it.
struct Sdl {
    Sdl()
    {
        const char *driver = getenv("SDL_VIDEODRIVER");
        // An empty variable counts as unset, and the overwrite flag 1 lets setenv replace it.
        if (driver == nullptr || *driver == '\0')
            setenv("SDL_VIDEODRIVER", getenv("DISPLAY") != nullptr ? "x11" : "dummy", 1);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_Init(SDL_INIT_VIDEO);
    }
    ~Sdl() { SDL_Quit(); }
};

Sdl &sdl()
{
    static Sdl instance;
    return instance;
}

struct Window {
    SDL_Window *window;
    SDL_Surface *surface;
    std::vector<uint32_t> store;  // the backing store the rows come from
    Window(int w, int h)
    {
        sdl();
        window = SDL_CreateWindow("raw", 10, 10, w, h, SDL_WINDOW_SHOWN);
        surface = SDL_GetWindowSurface(window);
        store.assign((size_t)w * h, 0x336699);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    ~Window() { SDL_DestroyWindow(window); }
    // The rectangle must lie inside the window, since nothing is clipped. Surface rows are pitch
    // bytes apart, which may include padding, while the store is packed at surface->w pixels a
    // row; the * 4 relies on 4-byte surface pixels.
    void Present(SDL_Rect r)
    {
        for (int y = r.y; y < r.y + r.h; y++)
            memcpy(static_cast<uint8_t *>(surface->pixels) + (size_t)y * surface->pitch + r.x * 4,
                   store.data() + (size_t)y * surface->w + r.x, (size_t)r.w * 4);
        SDL_UpdateWindowSurfaceRects(window, &r, 1);
    }
};

void BM_RawPresentLine(benchmark::State &state)
{
    Window w(1200, 900);
    int y = 0;
    for (auto _ : state) {
        w.Present(SDL_Rect{0, y, 1200, 17});
        // Keeps y at 882 or less, so the 17 rows end by row 898. After 867 comes 884 % 883 = 1.
        y = (y + 17) % (900 - 17);
    }
}
BENCHMARK(BM_RawPresentLine)->Unit(benchmark::kMicrosecond);

void BM_RawPresentFrame(benchmark::State &state)
{
    Window w(1200, 900);
    for (auto _ : state)
        w.Present(SDL_Rect{0, 0, 1200, 900});
}
BENCHMARK(BM_RawPresentFrame)->Unit(benchmark::kMicrosecond);

void BM_RawCreateAndShowWindow(benchmark::State &state)
{
    sdl();
    for (auto _ : state) {
        SDL_Window *window = SDL_CreateWindow("raw", 10, 10, 440, 404, SDL_WINDOW_SHOWN);
        SDL_Surface *surface = SDL_GetWindowSurface(window);
        SDL_FillRect(surface, nullptr, 0xffffff);
        SDL_UpdateWindowSurface(window);
        // Closing the window and draining its events stays out of the measured time.
        state.PauseTiming();
        SDL_DestroyWindow(window);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawCreateAndShowWindow)->Unit(benchmark::kMillisecond);

// A key event through SDL's queue to the code that reads it, on one thread.
void BM_RawKeyThroughQueue(benchmark::State &state)
{
    Window w(200, 100);
    Uint32 id = SDL_GetWindowID(w.window);
    for (auto _ : state) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = id;
        event.key.keysym.scancode = SDL_SCANCODE_A;
        event.key.keysym.sym = SDLK_a;
        SDL_PushEvent(&event);
        SDL_Event got;
        // Other events may be queued ahead of the key, so they are dropped until it arrives.
        while (SDL_WaitEvent(&got) && got.type != SDL_KEYDOWN) {
        }
        benchmark::DoNotOptimize(got.key.keysym.sym);
    }
}
BENCHMARK(BM_RawKeyThroughQueue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
