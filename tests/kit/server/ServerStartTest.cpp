// Starting the display server: with no display at all the program says so in one line and ends
// with a non-zero status; an X display that cannot be opened is named in the line.

#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/interface/Window.h"
#include "tests/support/window/WindowHarness.h"

namespace {

class ServerStart : public ::testing::Test {
protected:
    // Each case runs in a fresh copy of the test program, before any display was opened.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void make_a_window()
{
    BWindow *window = new BWindow(BRect(0, 0, 99, 99), "nowhere", B_TITLED_WINDOW, 0);
    window->Show();
}

TEST_F(ServerStart, NoDisplayAtAllEndsTheProgramWithOneLine)
{
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            make_a_window();
            exit(0);
        },
        ::testing::ExitedWithCode(1), "^[^\n]*: no display: DISPLAY is not set[^\n]*\n$");
}

TEST_F(ServerStart, UnreachableXDisplayIsNamed)
{
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", ":9876", 1);
            make_a_window();
            exit(0);
        },
        ::testing::ExitedWithCode(1), "cannot open the display \":9876\" \\(x11\\)");
}

TEST_F(ServerStart, HeadlessBackendNeedsNoDisplay)
{
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            unsetenv("DISPLAY");
            BWindow *window = new BWindow(BRect(0, 0, 99, 99), "here", B_TITLED_WINDOW, 0);
            window->Show();
            bool ok = test_window::settle(window);
            exit(ok && test_window::headless() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
