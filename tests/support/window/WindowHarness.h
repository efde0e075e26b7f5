#pragma once
// Window test harness: a display for tests, waiting for windows, input, and pixels on the screen.
//
// Call use_test_display() before the first window: it keeps the backend a test run chose (the
// x11 tests get SDL_VIDEODRIVER=x11) and picks the headless one otherwise. Input goes in at the
// display server (see kit/server/ServerTesting.h), so it reaches the window as real input does.
// Waits fail loudly (a gtest failure) after a generous timeout instead of hanging.

#include <functional>
#include <string>
#include <vector>

#include "kit/interface/Rect.h"
#include "kit/kernel/OS.h"
#include "kit/server/ServerTesting.h"

class BWindow;

namespace test_window {

// Chooses the headless backend unless SDL_VIDEODRIVER is already set.
void use_test_display();
bool headless();

// Waits until the window has handled everything that reached it so far, including the updates
// and the presenting that handling caused. False (and a test failure) after the timeout.
bool settle(BWindow *window, bigtime_t timeout = 30000000);
// Shows the window and waits until its first frame is on the screen.
bool show_and_settle(BWindow *window);
// Quits a window from the test thread (locks it first), as the application would.
void quit(BWindow *window);

// Waits until predicate holds, re-checking whenever the window has settled once more.
bool wait_for(BWindow *window, const std::function<bool()> &predicate,
              bigtime_t timeout = 30000000);

// Pixels on the screen (what the display server presented), 0x00RRGGBB.
std::vector<uint32> screen_pixels(BWindow *window, BRect rect);
uint32 screen_pixel(BWindow *window, BPoint point);
constexpr uint32 rgb(uint8 r, uint8 g, uint8 b)
{
    return ((uint32)r << 16) | ((uint32)g << 8) | b;
}

// Input, each followed by settle().
void key(BWindow *window, const char *combo, const char *text = nullptr, bool numLock = false);
// Types a string (see kit_private::testing::inject_typing).
void type(BWindow *window, const char *text);
// Presses at from, moves in steps to to with the button held, releases there (which may be
// outside the window).
void drag(BWindow *window, BPoint from, BPoint to, int32 steps = 4,
          uint32 button = 1 /* B_PRIMARY_MOUSE_BUTTON */);
void click(BWindow *window, BPoint where, int32 clicks = 1,
           uint32 button = 1 /* B_PRIMARY_MOUSE_BUTTON */);
void move(BWindow *window, BPoint where, uint32 buttons = 0);

}  // namespace test_window
