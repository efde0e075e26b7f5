// The display server and windows under threads: windows quitting while the server delivers to
// them, windows closed in the middle of a drag or a resize, a drawing thread beside the window's
// own, windows made and ended on many threads at once, requests from many threads waking the
// server's loop, and programs that end with windows open.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "kit/app/AppDefs.h"
#include "kit/app/Application.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"
#include "kit/interface/Window.h"
#include "kit/server/DisplayServer.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/RecordingView.h"
#include "tests/support/window/WindowHarness.h"

using test_window::RecordingView;
using test_window::view_event;
namespace inject = kit_private::testing;

namespace {

// Puts windows, the server's loop and the clipboard under load from several threads, then checks
// exact counts or a clean exit, so that a lost event, an unanswered call or a crash shows as a
// failure. Most tests take their window from make_window, whose single view fills the bounds and
// holds the focus, so injected keys are counted there. Window calls from a test's own threads go
// between Lock and Unlock, and a window ends through Quit, after which its pointer and its view's
// are dead.
BWindow *make_window(const char *name, RecordingView **view = nullptr, BRect frame = BRect(0, 0, 199, 149))
{
    BWindow *window = new BWindow(frame, name, B_DOCUMENT_WINDOW, 0);
    RecordingView *v = new RecordingView(window->Bounds(), "view", make_color(30, 60, 90),
                                         B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED);
    window->AddChild(v);
    // Focus comes after AddChild, since a view must belong to a window before it can take that
    // window's focus.
    v->MakeFocus(true);
    if (view != nullptr)
        *view = v;
    return window;
}

TEST(ServerThreads, WindowQuitsWhileTheServerDeliversToIt)
{
    for (int round = 0; round < 5; round++) {
        BWindow *window = make_window("flooded");
        ASSERT_TRUE(test_window::show_and_settle(window));
        // A flood of input still on its way when the window goes.
        for (int i = 0; i < 300; i++) {
            // The modulos keep each point inside the 200 by 150 window: i = 250 gives (50, 100).
            // Every tenth step adds a key, 30 in all.
            inject::inject_mouse_move(window, BPoint(i % 200, i % 150), 0);
            if (i % 10 == 0)
                inject::inject_key(window, "A", "a");
        }
        // There is no settle before this, so input may still be queued. Quit needs the lock held
        // and destroys the window, so nothing may unlock or touch it afterwards.
        ASSERT_TRUE(window->Lock());
        window->Quit();
    }
    // The server is still sound: a new window shows and takes input.
    RecordingView *view;
    BWindow *window = make_window("after", &view);
    ASSERT_TRUE(test_window::show_and_settle(window));
    test_window::key(window, "B", "b");
    EXPECT_EQ(view->Count(view_event::KEY_DOWN), 1);
    test_window::quit(window);
}

TEST(ServerThreads, WindowClosedDuringADragOrAResize)
{
    RecordingView *view;
    BWindow *window = make_window("drag", &view);
    ASSERT_TRUE(test_window::show_and_settle(window));
    // The button goes down and is never released, so the window quits with the drag still open.
    // The moves run from x = 10 to 255 and leave the window's right edge (199) at i = 38.
    inject::inject_mouse_button(window, BPoint(10, 10), B_PRIMARY_MOUSE_BUTTON, true);
    for (int i = 0; i < 50; i++)
        inject::inject_mouse_move(window, BPoint(10 + i * 5, 10), B_PRIMARY_MOUSE_BUTTON);
    ASSERT_TRUE(window->Lock());
    window->Quit();

    BWindow *resized = make_window("resize");
    ASSERT_TRUE(test_window::show_and_settle(resized));
    // The resizer locks through a messenger because the window may be deleted at any moment.
    // LockTarget fails once the looper is gone, where calling Lock on the raw pointer would touch
    // freed memory; after it succeeds, the pointer stays good until Unlock.
    BMessenger target(nullptr, resized);
    std::atomic<bool> stop{false};
    std::thread resizer([&] {
        for (int i = 0; !stop.load() && i < 2000; i++) {
            if (!target.LockTarget())
                break;  // the window has gone
            // Widths run over 150 to 249 and heights over 100 to 179, so each step asks for a new
            // size.
            resized->ResizeTo(150 + i % 100, 100 + i % 80);
            resized->Unlock();
        }
    });
    for (int i = 0; i < 20; i++)
        inject::inject_mouse_move(resized, BPoint(i, i), 0);
    ASSERT_TRUE(resized->Lock());
    resized->Quit();
    // Set only after Quit, so that the resizer is not told to stop while the window is still
    // there. The join keeps the locals it captured alive until it ends.
    stop = true;
    resizer.join();
}

TEST(ServerThreads, DrawingThreadBesideTheWindowsOwn)
{
    RecordingView *view;
    BWindow *window = make_window("drawing", &view);
    ASSERT_TRUE(test_window::show_and_settle(window));
    window->Lock();
    // A pulse every 5000 microseconds gives the window's own thread steady work beside the painter
    // and the input.
    window->SetPulseRate(5000);
    window->Unlock();
    std::atomic<bool> stop{false};
    std::thread painter([&] {
        for (int i = 0; !stop.load(); i++) {
            if (!window->Lock())
                break;
            view->SetHighColor((uint8)i, 0, 0);
            view->FillRect(BRect(0, i % 150, 199, i % 150));
            window->Sync();
            window->Unlock();
        }
    });
    for (int i = 0; i < 100; i++) {
        inject::inject_key(window, "A", "a");
        inject::inject_mouse_move(window, BPoint(i, i % 150), 0);
    }
    test_window::settle(window);
    // The painter is still running here: all 100 keys must get through while it competes for the
    // window's lock.
    EXPECT_EQ(view->Count(view_event::KEY_DOWN), 100);
    stop = true;
    // The painter uses the raw window pointer, so it has to be joined before the window quits.
    painter.join();
    test_window::quit(window);
}

TEST(ServerThreads, WindowsMadeAndEndedOnManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> typed{0};
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; round++) {
                RecordingView *view;
                // Neighbouring threads' windows overlap by half: t = 0 covers x 0 to 99, t = 1
                // covers 50 to 149.
                BWindow *window = make_window("many", &view, BRect(t * 50, 0, t * 50 + 99, 99));
                if (!test_window::show_and_settle(window))
                    return;
                EXPECT_EQ(inject::inject_key(window, "C", "c"), B_OK);
                test_window::settle(window);
                // Read before quit, which takes the view away with its window.
                typed += view->Count(view_event::KEY_DOWN);

                test_window::quit(window);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // 4 threads, 4 rounds and one key each make 16; a thread that returned early leaves the sum
    // short.
    EXPECT_EQ(typed.load(), 16);
}

// Every request wakes the loop, however the posts of several threads interleave with its sleep:
// a wake-up lost between the loop looking at its queue and going to sleep leaves a Call
// unanswered until its timeout.
TEST(ServerThreads, RequestsFromManyThreadsAreAllAnswered)
{
    kit_private::DisplayServer &server = kit_private::DisplayServer::Get();
    ASSERT_TRUE(server.Start());
    std::atomic<int> ran{0}, answered{0}, fenced{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; i++) {
                // The first unanswered request ends this thread: the counts then fall short.
                if (!server.Call([&] { ran++; }, 5000000))
                    return;
                answered++;
                if (i % 50 == 0) {
                    if (!server.Fence(5000000))
                        return;
                    fenced++;
                }
            }
        });
    }
    // One thread only posts, never waiting, so that posts also land while the loop sleeps.
    threads.emplace_back([&] {
        for (int i = 0; i < 500; i++)
            server.Post([&] { ran++; });
    });
    for (std::thread &thread : threads)
        thread.join();
    // Nobody waited for the posts, so this empty Call, queued behind them, does: once it is
    // answered they have run, and the counters they capture by reference may go out of scope.
    ASSERT_TRUE(server.Call([] {}, 5000000));
    EXPECT_EQ(answered.load(), 2000);
    // i % 50 is 0 ten times in 500 rounds, so 4 threads make 40 fences. Below, 4 * 500 calls and
    // 500 posts make 2500.
    EXPECT_EQ(fenced.load(), 40);
    EXPECT_EQ(ran.load(), 2500);
}

TEST(ServerThreads, ClipboardFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; i++) {
                std::string text = "thread " + std::to_string(t) + " item " + std::to_string(i);
                // One lock spans Clear to Commit, so no other thread can mix its text into a
                // half-made clip.
                if (be_clipboard->Lock()) {
                    be_clipboard->Clear();
                    be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text.data(),
                                                  (ssize_t)text.size());
                    be_clipboard->Commit();
                    be_clipboard->Unlock();
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_TRUE(be_clipboard->Lock());
    const void *data;
    ssize_t size;
    // Which thread commits last is not fixed, so only the presence of a text is checked.
    EXPECT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    be_clipboard->Unlock();
}

// The threadsafe style starts the test program afresh for each exit test instead of just forking
// it. A plain fork would copy only the calling thread, without the server and window threads that
// earlier tests may have started.
class ProgramEnd : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProgramEnd, ExitWithWindowsOpenAndBusyEndsCleanly)
{
    EXPECT_EXIT(
        {
            std::vector<BWindow *> windows;
            for (int i = 0; i < 3; i++) {
                BWindow *window = make_window("open");
                window->SetPulseRate(1000);
                window->Show();
                windows.push_back(window);
            }
            for (BWindow *window : windows) {
                // Nothing waits for these moves, so exit can run while windows are still pulsing
                // and taking input. A crash on the way out would not give status 0.
                for (int i = 0; i < 50; i++)
                    inject::inject_mouse_move(window, BPoint(i, i), 0);
            }
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

class WindowsApp : public BApplication {
public:
    WindowsApp() : BApplication("application/x-vnd.test-windows-at-the-end") {}
    void ReadyToRun() override
    {
        for (int i = 0; i < 3; i++) {
            BWindow *window = make_window("at the end");
            window->Show();
        }
        // Posted, not acted on at once: the quit request is handled by the application's loop
        // after ReadyToRun returns, with three windows open.
        PostMessage(B_QUIT_REQUESTED);
    }
};

TEST_F(ProgramEnd, ApplicationQuittingWithWindowsOpenClosesThem)
{
    EXPECT_EXIT(
        {
            WindowsApp *app = new WindowsApp;
            app->Run();
            int left = app->CountWindows();
            delete app;
            exit(left == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
