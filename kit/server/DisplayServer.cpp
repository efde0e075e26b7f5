// DisplayServer: start-up and backend choice, the request queue, the event loop and the screen.

#include "kit/server/DisplayServer.h"
#include "kit/server/DoneSignal.h"
#include "kit/server/X11Selection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/app/AppDefs.h"
#include "kit/interface/WindowFields.h"
#include "kit/kernel/OS.h"
#include "kit/server/ServerEvents.h"
#include "kit/server/SdlWindow.h"

namespace kit_private {

namespace {

[[noreturn]] void no_display(const char *why)
{
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, why);
    fflush(nullptr);
    _exit(1);
}

void stop_at_exit()
{
    DisplayServer::Get().Stop();
}

}  // namespace

DisplayServer &DisplayServer::Get()
{
    static DisplayServer *server = new DisplayServer;  // threads may use it until the very end
    return *server;
}

bool DisplayServer::Start()
{
    std::unique_lock<std::mutex> lock(fMutex);
    if (fStartTried) {
        // Another thread may be starting it right now: its answer is ours.
        fStarted.wait(lock, [&] { return fStartDone; });
        return fRunning.load();
    }
    fStartTried = true;

    std::string driver;
    if (const char *chosen = getenv("SDL_VIDEODRIVER"); chosen != nullptr && *chosen != '\0')
        driver = chosen;
    else if (const char *display = getenv("DISPLAY"); display != nullptr && *display != '\0')
        driver = "x11";
    else
        no_display("no display: DISPLAY is not set (SDL_VIDEODRIVER=dummy runs without a screen)");
    fHeadless = driver == "dummy" || driver == "offscreen";
    if (!fHeadless)
        fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    std::string failure;
    bool done = false;
    fThread = std::thread([this, driver, &failure, &done] {
        pthread_setname_np(pthread_self(), "display server");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Ours before SDL starts as well: SDL keeps the handler it finds and puts it back while
        // it closes its connections at the end, when errors of late requests still arrive.
        if (!fHeadless) {
            // Windows present from their own threads (SdlWindow::Present): Xlib must lock.
            XInitThreads();
            install_x_error_handler();
        }
        bool ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        // The screen is read before the start is announced, so that a caller asking for it
        // right after Start never sees "no screen" from a server that has one.
        if (ok && !fHeadless)
            install_x_error_handler();
        if (ok)
            UpdateScreen();
        {
            std::lock_guard<std::mutex> guard(fMutex);
            if (!ok) {
                failure = SDL_GetError();
            } else {
                fWakeType = SDL_RegisterEvents(1);
                SDL_StartTextInput();
                SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
                fRunning = true;
            }
            done = true;
            fStartDone = true;
        }
        fStarted.notify_all();
        if (ok)
            Loop(driver);
    });
    fStarted.wait(lock, [&] { return done; });
    if (!fRunning.load()) {
        lock.unlock();
        fThread.join();
        std::string why = "cannot open the display";
        if (const char *display = getenv("DISPLAY"); display != nullptr && driver == "x11")
            why += std::string(" \"") + display + "\"";
        why += " (" + driver + "): " + failure;
        no_display(why.c_str());
    }
    atexit(stop_at_exit);
    return true;
}

void DisplayServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fRunning.load() || fStopping)
            return;
        fStopping = true;
    }
    Post([] {});  // wakes the loop, which sees fStopping
    if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
        fThread.join();
}

bool DisplayServer::Post(std::function<void()> request)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fRunning.load())
            return false;
        fRequests.push_back(std::move(request));
        wake = !fWakePending;
        fWakePending = true;
        if (wake)
            fWaking++;
    }
    if (wake) {
        Wake();
        std::lock_guard<std::mutex> lock(fMutex);
        if (--fWaking == 0)
            fWoken.notify_all();
    }
    return true;
}

void DisplayServer::Wake()
{
    if (!fPolling.load()) {
        SDL_Event event{};
        event.type = fWakeType;
        SDL_PushEvent(&event);
        if (fHeadless) {
            // Raised only now that the event is queued: the loop polls after reading the count.
            {
                std::lock_guard<std::mutex> lock(fMutex);
                fKicks++;
            }
            fWake.notify_one();
        }
        // SDL sends its wake-up only to a loop inside SDL_WaitEvent: one that has just turned
        // to polling would not see it until the next X event, so it gets ours too.
        if (!fPolling.load())
            return;
    }
    const uint64_t one = 1;
    ssize_t written;
    do
        written = write(fWakeFd, &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

void DisplayServer::UseConnectionOf(SdlWindow &window)
{
    if (fHeadless || fWakeFd < 0 || fXFd >= 0 || window.Handle() == nullptr)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window.Handle(), &info) || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return;
    fXFd = ConnectionNumber(info.info.x11.display);
    fPolling.store(true);
}

int DisplayServer::WaitPolling(SDL_Event *event, int timeoutMs)
{
    // One pump first: it reads whatever the X server sent (and whatever Xlib queued while a
    // request of any thread waited for its reply), so that when SDL's queue is empty nothing
    // waits in Xlib's buffer either and the connection's descriptor tells the truth. A pump
    // reads the connection until it would block, and handling an X event costs SDL tens of
    // microseconds, so the queue is then taken without pumping again for every event.
    SDL_PumpEvents();
    if (TakeQueued(event))
        return 1;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fRequests.empty() || fStopping)
            return 0;
    }
    pollfd fds[2] = {{fXFd, POLLIN, 0}, {fWakeFd, POLLIN, 0}};
    int ready;
    do
        ready = poll(fds, 2, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (fds[1].revents & POLLIN) {
        uint64_t count;
        while (read(fWakeFd, &count, sizeof count) > 0) {
        }
    }
    if (fds[0].revents != 0)
        SDL_PumpEvents();
    return TakeQueued(event);
}

bool DisplayServer::TakeQueued(SDL_Event *event)
{
    return SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

bool DisplayServer::Call(std::function<void()> request, bigtime_t timeout)
{
    if (!fRunning.load())
        return false;
    if (fThread.get_id() == std::this_thread::get_id()) {
        request();
        return true;
    }
    auto done = std::make_shared<DoneSignal>();
    bool posted = Post([request = std::move(request), done] {
        request();
        done->Set();
    });
    return posted && done->Wait(timeout);
}

namespace {

// A fence's marker: the wake event with this code, carrying the waiter's state.
const Sint32 kFenceCode = 1;

// The loop reached a fence's marker: wake its waiter and drop the marker's hold on it.
void ReachFence(void *data)
{
    auto *held = static_cast<std::shared_ptr<DoneSignal> *>(data);
    (*held)->Set();
    delete held;
}

}  // namespace

bool DisplayServer::Fence(bigtime_t timeout)
{
    if (fThread.get_id() == std::this_thread::get_id())
        return false;  // the loop cannot wait for itself
    auto reached = std::make_shared<DoneSignal>();
    // The marker is pushed from the server thread, after whatever earlier requests pushed.
    bool pushed = Call([this, reached] {
        SDL_Event event{};
        event.type = fWakeType;
        event.user.code = kFenceCode;
        event.user.data1 = new std::shared_ptr<DoneSignal>(reached);
        if (SDL_PushEvent(&event) != 1)
            delete static_cast<std::shared_ptr<DoneSignal> *>(event.user.data1);
    }, timeout);
    return pushed && reached->Wait(timeout);
}

void DisplayServer::RunRequests()
{
    std::deque<std::function<void()>> requests;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        requests.swap(fRequests);
        fWakePending = false;
    }
    for (auto &request : requests)
        request();
}

int DisplayServer::WaitHeadless(SDL_Event *event, int timeoutMs)
{
    // SDL's dummy driver cannot be woken, so its wait looks at the queue once a millisecond.
    // Without a display every event comes from this program: those pushed by this thread are
    // there at the next poll, and Post raises fKicks after pushing its wake event.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64 seen;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            seen = fKicks;
        }
        if (SDL_PollEvent(event))
            return 1;
        std::unique_lock<std::mutex> lock(fMutex);
        auto kicked = [&] { return fKicks != seen; };
        if (timeoutMs < 0)
            fWake.wait(lock, kicked);
        else if (!fWake.wait_until(lock, deadline, kicked))
            return 0;
    }
}

void DisplayServer::Loop(std::string)
{
    for (;;) {
        SDL_Event event;
        // A delivery waiting for room in a full queue is retried every few milliseconds;
        // otherwise the thread sleeps until something happens.
        int got = fHeadless ? WaitHeadless(&event, fWaiting ? 4 : -1)
                  : fPolling.load() ? WaitPolling(&event, fWaiting ? 4 : -1)
                  : fWaiting    ? SDL_WaitEventTimeout(&event, 4)
                                : SDL_WaitEvent(&event);
        if (got) {
            do {
                if (event.type == fWakeType && event.user.code == kFenceCode) {
                    ReachFence(event.user.data1);
                } else if (event.type == fWakeType)
                    RunRequests();
                else
                    HandleEvent(event);
            } while (fPolling.load() ? TakeQueued(&event) : SDL_PollEvent(&event));
        }
        RunRequests();
        if (fWaiting)
            Retry();
        bool stopping;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            stopping = fStopping;
        }
        if (stopping)
            break;
    }
    // Whatever is still queued runs first (a last frame, a window's end), then everything goes.
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fRunning = false;
    }
    RunRequests();
    for (auto &[id, window] : fWindows)
        window->Destroy();
    fWindows.clear();
    release_cursors();
    // Fences still queued are answered, so that their state is not left behind.
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, fWakeType, fWakeType) == 1) {
        if (event.user.code != kFenceCode)
            continue;
        ReachFence(event.user.data1);
    }
    // No Post begins a wake-up now (the server is not running); those under way end first.
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fWoken.wait(lock, [&] { return fWaking == 0; });
    }
    SDL_Quit();
    // SDL_Quit puts back the error handler that was there before SDL started (Xlib's, which
    // ends the program), while the selection thread keeps talking to the X server: ours again.
    if (!fHeadless)
        install_x_error_handler();
}

void DisplayServer::HandleEvent(const SDL_Event &event)
{
    if (event.type == SDL_DISPLAYEVENT) {
        UpdateScreen();
        BRect frame;
        color_space space;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            frame = fScreenFrame;
            space = fScreenSpace;
        }
        if (space == B_NO_COLOR_SPACE)
            return;
        BMessage message(B_SCREEN_CHANGED);
        message.AddInt64("when", system_time());
        add_rect(&message, "frame", frame);
        message.AddInt32("mode", (int32)space);
        for (auto &[id, window] : fWindows)
            window->Deliver(message);
        return;
    }
    handle_event(*this, event);
}

void DisplayServer::Retry()
{
    fWaiting = false;
    for (auto &[id, window] : fWindows) {
        if (window->Retry())
            fWaiting = true;
    }
}

void DisplayServer::UpdateScreen()
{
    SDL_DisplayMode mode;
    BRect frame;
    color_space space = B_NO_COLOR_SPACE;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        frame = BRect(0, 0, mode.w - 1, mode.h - 1);
        space = SDL_BITSPERPIXEL(mode.format) >= 24 || mode.format == 0 ? B_RGB32 : B_RGB16;
    }
    std::lock_guard<std::mutex> lock(fMutex);
    fScreenFrame = frame;
    fScreenSpace = space;
}

bool DisplayServer::GetScreen(BRect *frame, color_space *space)
{
    if (!Start())
        return false;
    std::lock_guard<std::mutex> lock(fMutex);
    if (fScreenSpace == B_NO_COLOR_SPACE)
        return false;
    *frame = fScreenFrame;
    *space = fScreenSpace;
    return true;
}

std::shared_ptr<ServerWindow> DisplayServer::CreateWindow(const window_params &params,
                                                          const BMessenger &target)
{
    if (!Start())
        return nullptr;
    auto window = std::make_shared<SdlWindow>(*this, params, target);
    bool created = false;
    Call([&] {
        created = window->Create();
        if (created) {
            fWindows[window->Id()] = window;
            UseConnectionOf(*window);
        }
    });
    if (!created) {
        fprintf(stderr, "%s: cannot make a window: %s\n", program_invocation_short_name,
                "the display server refused");
        return nullptr;
    }
    return window;
}

SdlWindow *DisplayServer::Find(uint32 windowId) const
{
    auto it = fWindows.find(windowId);
    return it != fWindows.end() ? it->second.get() : nullptr;
}

void DisplayServer::Forget(uint32 windowId)
{
    if (fActiveId == windowId)
        fActiveId = 0;
    fWindows.erase(windowId);
}

void DisplayServer::SetActive(SdlWindow *window)
{
    uint32 id = window != nullptr ? window->Id() : 0;
    if (id == fActiveId)
        return;
    if (SdlWindow *old = Find(fActiveId)) {
        BMessage message(B_WINDOW_ACTIVATED);
        message.AddBool("active", false);
        message.AddInt64("when", system_time());
        old->Deliver(message);
    }
    fActiveId = id;
    if (window != nullptr) {
        BMessage message(B_WINDOW_ACTIVATED);
        message.AddBool("active", true);
        message.AddInt64("when", system_time());
        window->Deliver(message);
    }
}

}  // namespace kit_private
