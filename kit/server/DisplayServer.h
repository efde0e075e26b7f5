#pragma once
// DisplayServer (internal): the one thread that calls SDL.
//
// Started by the first window (or screen query). Other threads hand it requests (Post, or Call to
// wait for the answer). Until the first window is up, it wakes on an SDL event of its own type
// pushed into SDL's queue, the one SDL call made off this thread (SDL_PushEvent is safe from any
// thread), and waits in SDL_WaitEvent. On X, once a window gives it the connection to the X
// server, it waits in poll() on that connection and on a wake descriptor of its own, which Post
// writes: SDL's own wake-up goes through the X server and back, a round trip on every frame. A
// still program costs no CPU either way; headless, where SDL's wait would poll the queue every
// millisecond, it sleeps on a condition of its own that Post signals. It turns SDL's events into messages for the
// windows' queues and never calls a window's code.
//
// Backends: SDL's x11 video driver, or its dummy driver (headless: windows are memory surfaces
// that tests read back, input is injected). SDL_VIDEODRIVER chooses; without it, DISPLAY must
// name an X display. With no display the program says so in one line and ends with status 1.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kit/interface/WindowServerLink.h"

union SDL_Event;

namespace kit_private {

class SdlWindow;

class DisplayServer final : public DisplayLink {
public:
    static DisplayServer &Get();

    // Starts the thread once; answers false only after Stop. A display that cannot be opened
    // ends the program.
    bool Start();
    // Ends the thread (at exit); later requests are dropped.
    void Stop();
    bool Headless() const { return fHeadless; }
    bool Running() const { return fRunning.load(); }

    // Runs request on the server thread, in order. Post does not wait; Call waits until it ran
    // (false when the server is not running or did not answer within the timeout). Post answers
    // false when the request was dropped.
    bool Post(std::function<void()> request);
    bool Call(std::function<void()> request, bigtime_t timeout = 10000000);
    // Waits until every SDL event queued before this call (input pushed by earlier requests
    // included) has been handled: a marker goes to the end of SDL's queue and the caller waits
    // for the loop to reach it. False on timeout or when the server is not running.
    bool Fence(bigtime_t timeout = 10000000);

    // DisplayLink
    std::shared_ptr<ServerWindow> CreateWindow(const window_params &params,
                                               const BMessenger &target) override;
    uint32 Modifiers() override { return fModifiers.load(); }
    bool GetScreen(BRect *frame, color_space *space) override;

    // --- server thread only ---
    SdlWindow *Find(uint32 windowId) const;
    void Forget(uint32 windowId);
    void SetModifiers(uint32 mods) { fModifiers.store(mods); }
    // The window that has the keyboard (the headless backend keeps it itself).
    void SetActive(SdlWindow *window);
    SdlWindow *Active() const { return Find(fActiveId); }
    // Deliveries that found a full queue wait; the loop retries them.
    void NoteWaiting() { fWaiting = true; }

private:
    DisplayServer() = default;
    void Loop(std::string driver);
    // Headless: the next SDL event, sleeping until Post signals (timeoutMs < 0: no limit).
    int WaitHeadless(SDL_Event *event, int timeoutMs);
    // On X with the connection known: the next SDL event, or 0 when Post woke the loop or the
    // time ran out (timeoutMs < 0: no limit).
    int WaitPolling(SDL_Event *event, int timeoutMs);
    // The next event in SDL's queue, without pumping.
    static bool TakeQueued(SDL_Event *event);
    // Takes the X connection from a window just made, once: from then on the loop polls.
    void UseConnectionOf(SdlWindow &window);
    // Wakes the loop after a request was queued.
    void Wake();
    void RunRequests();
    void HandleEvent(const SDL_Event &event);
    void Retry();
    void UpdateScreen();

    std::mutex fMutex;
    std::condition_variable fStarted;
    std::deque<std::function<void()>> fRequests;
    bool fWakePending = false;
    uint32 fWakeType = 0;
    // Headless: raised by Post after its wake event is in SDL's queue; fWake announces it.
    uint64 fKicks = 0;
    std::condition_variable fWake;
    // Posts between deciding to wake the loop and having woken it; the loop's end waits for
    // them before SDL goes, since a wake-up is SDL's queue and its lock. Guarded by fMutex.
    int32 fWaking = 0;
    std::condition_variable fWoken;
    // On X: the descriptor Post writes once fPolling is set (by the loop, once, never cleared),
    // and the X connection's descriptor the loop polls beside it (server thread only).
    int fWakeFd = -1;
    std::atomic<bool> fPolling{false};
    int fXFd = -1;
    std::thread fThread;
    bool fStartTried = false;
    bool fStartDone = false;  // guarded by fMutex; fStarted announces it
    std::atomic<bool> fRunning{false};
    bool fStopping = false;
    bool fHeadless = false;
    std::atomic<uint32> fModifiers{0};

    // Guarded by fMutex.
    BRect fScreenFrame;
    color_space fScreenSpace = B_NO_COLOR_SPACE;

    // Server thread only.
    std::map<uint32, std::shared_ptr<SdlWindow>> fWindows;
    uint32 fActiveId = 0;
    bool fWaiting = false;
};

}  // namespace kit_private
