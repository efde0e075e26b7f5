// Window test harness.

#include "tests/support/window/WindowHarness.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "kit/app/Handler.h"
#include "kit/app/Message.h"
#include "kit/interface/Window.h"

namespace test_window {

namespace {

// A handler that signals when a message reaches it: everything queued before it is handled.
class Probe : public BHandler {
public:
    Probe() : BHandler("test probe") {}
    void MessageReceived(BMessage *) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fSeen++;
        fCv.notify_all();
    }
    bool WaitFor(int32 count, bigtime_t timeout)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        return fCv.wait_for(lock, std::chrono::microseconds(timeout),
                            [&] { return fSeen >= count; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fCv;
    int32 fSeen = 0;
};

bool round_trip(BWindow *window, bigtime_t timeout)
{
    Probe probe;
    if (!window->Lock())
        return false;
    window->AddHandler(&probe);
    window->Unlock();
    window->PostMessage('tPRB', &probe);
    bool ok = probe.WaitFor(1, timeout);
    if (window->Lock()) {
        window->RemoveHandler(&probe);
        window->Unlock();
    }
    return ok;
}

}  // namespace

void use_test_display()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || *driver == '\0')
        setenv("SDL_VIDEODRIVER", "dummy", 1);
}

bool headless()
{
    return kit_private::testing::headless();
}

bool settle(BWindow *window, bigtime_t timeout)
{
    // Input still in SDL's queue, then the window's queue, then what that handling caused
    // (updates post themselves, and presenting goes back to the server).
    for (int round = 0; round < 3; round++) {
        kit_private::testing::wait_idle();
        if (!round_trip(window, timeout)) {
            ADD_FAILURE() << "the window did not settle within " << timeout / 1000 << " ms";
            return false;
        }
    }
    kit_private::testing::wait_idle();
    return true;
}

bool show_and_settle(BWindow *window)
{
    window->Show();
    return settle(window);
}

void quit(BWindow *window)
{
    if (window->Lock())
        window->Quit();
}

bool wait_for(BWindow *window, const std::function<bool()> &predicate, bigtime_t timeout)
{
    bigtime_t end = system_time() + timeout;
    while (!predicate()) {
        if (system_time() > end) {
            ADD_FAILURE() << "the awaited state did not come within " << timeout / 1000 << " ms";
            return false;
        }
        // Each round waits for real work (the server and the window's queue), not for time.
        settle(window, timeout);
    }
    return true;
}

std::vector<uint32> screen_pixels(BWindow *window, BRect rect)
{
    std::vector<uint32> pixels;
    kit_private::testing::wait_idle();
    if (!kit_private::testing::read_screen_pixels(window, rect, &pixels))
        ADD_FAILURE() << "no pixels on the screen for the window";
    return pixels;
}

uint32 screen_pixel(BWindow *window, BPoint point)
{
    std::vector<uint32> pixels = screen_pixels(window, BRect(point, point));
    return pixels.empty() ? 0xffffffff : pixels[0];
}

void key(BWindow *window, const char *combo, const char *text, bool numLock)
{
    EXPECT_EQ(kit_private::testing::inject_key(window, combo, text, numLock), B_OK) << combo;
    settle(window);
}

void type(BWindow *window, const char *text)
{
    EXPECT_EQ(kit_private::testing::inject_typing(window, text), B_OK);
    settle(window);
}

void drag(BWindow *window, BPoint from, BPoint to, int32 steps, uint32 button)
{
    kit_private::testing::inject_mouse_move(window, from, 0);
    kit_private::testing::inject_mouse_button(window, from, button, true, 1);
    for (int32 i = 1; i <= steps; i++) {
        BPoint at(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        kit_private::testing::inject_mouse_move(window, at, button);
    }
    kit_private::testing::inject_mouse_button(window, to, button, false, 1);
    settle(window);
}

void click(BWindow *window, BPoint where, int32 clicks, uint32 button)
{
    kit_private::testing::inject_mouse_move(window, where, 0);
    kit_private::testing::inject_mouse_button(window, where, button, true, clicks);
    kit_private::testing::inject_mouse_button(window, where, button, false, clicks);
    settle(window);
}

void move(BWindow *window, BPoint where, uint32 buttons)
{
    kit_private::testing::inject_mouse_move(window, where, buttons);
    settle(window);
}

}  // namespace test_window

namespace {
// Tests that link the harness get the headless display unless their run chose one.
const bool sDisplayChosen = (test_window::use_test_display(), true);
}  // namespace

// ThreadSanitizer's defaults for tests with windows (kept here, in a file every window test
// links, since the sanitizer only looks the function up and would not pull in a file of its own).
//
// Cairo keeps small pools of its own objects (drawing contexts, among others) that it hands from
// thread to thread with atomic operations inside the library. The library is not instrumented, so
// ThreadSanitizer cannot see those hand-overs and reports the reuse of a pooled object by another
// window's thread as a race. Races whose access lies inside cairo (or pixman, which it draws with)
// are therefore left out; everything else, locks included, is still checked.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:libcairo.so.2\n"
           "race:libpixman-1.so.0\n";
}
