// Two About windows animating the same figures on their own threads, while a third thread opens
// more: every frame of every window steps the one set of figures under its lock.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "about/SharedFigures.h"
#include "about/TWindow.h"
#include "tests/support/window/WindowHarness.h"

namespace {

int64 SteppedFrames()
{
    SharedFigures &figures = Figures();
    std::lock_guard<std::mutex> hold(figures.lock);
    return figures.frames;
}

}  // namespace

TEST(AboutConcurrent, TwoWindowsAdvanceTheSameFigures)
{
    test_window::use_test_display();
    const int64 before = SteppedFrames();
    TWindow *first = ShowAbout();
    TWindow *second = ShowAbout();
    // A third thread starts the figures again and opens (and closes) windows of its own.
    std::thread opener([] {
        for (int i = 0; i < 3; i++) {
            TWindow *w = ShowAbout();
            const int64 drawn = w->FramesDrawn();
            test_window::wait_for(w, [&] { return w->FramesDrawn() > drawn + 2; });
            test_window::quit(w);
        }
    });
    for (TWindow *w : {first, second}) {
        const int64 drawn = w->FramesDrawn();
        EXPECT_TRUE(test_window::wait_for(w, [&] { return w->FramesDrawn() >= drawn + 20; }));
    }
    opener.join();

    // With both windows held, no frame is half drawn: the figures have been stepped once for
    // every frame either window drew (the third thread's windows drew the rest).
    ASSERT_TRUE(first->Lock());
    ASSERT_TRUE(second->Lock());
    const int64 stepped = SteppedFrames() - before;
    EXPECT_GE(stepped, first->FramesDrawn() + second->FramesDrawn());
    EXPECT_GE(first->FramesDrawn(), 20);
    EXPECT_GE(second->FramesDrawn(), 20);
    first->Quit();
    second->Quit();

    // Alone, a window's frames and the figures' steps go together one for one.
    TWindow *alone = ShowAbout();
    ASSERT_TRUE(test_window::settle(alone));
    ASSERT_TRUE(alone->Lock());
    const int64 start = SteppedFrames();
    const int64 drawnBefore = alone->FramesDrawn();
    alone->Unlock();
    EXPECT_TRUE(test_window::wait_for(alone, [&] { return alone->FramesDrawn() >= drawnBefore + 10; }));
    ASSERT_TRUE(alone->Lock());
    EXPECT_EQ(SteppedFrames() - start, alone->FramesDrawn() - drawnBefore);
    alone->Quit();
}
