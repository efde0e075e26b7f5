// Window drawing on the headless display: the first frame reaches the screen, Invalidate redraws
// only the views it touches (clipped), a resize keeps the pixels and asks only for the new area,
// transparent views are never erased, pulses reach the views that want them; also the close
// button, activation, the window list and the screen.

#include <gtest/gtest.h>

#include <atomic>

#include "kit/app/AppDefs.h"
#include "kit/app/Application.h"
#include "kit/interface/Screen.h"
#include "kit/interface/Window.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/RecordingView.h"
#include "tests/support/window/WindowHarness.h"

using test_window::RecordingView;
using test_window::rgb;
using test_window::view_event;

namespace {

// A window that records its hooks.
class HookWindow : public BWindow {
public:
    HookWindow(BRect frame, uint32 flags = 0)
        : BWindow(frame, "hooks", B_DOCUMENT_WINDOW, flags)
    {
    }
    // Counts the request and refuses it unless allowQuit was set, so a test can see that the
    // window was asked and is still there.
    bool QuitRequested() override
    {
        asked++;
        return allowQuit.load();
    }
    void FrameResized(float w, float h) override
    {
        resizedTo = BRect(0, 0, w, h);
        // Counted after the size is stored, so the count goes up once resizedTo holds the new
        // value.
        resizes++;
    }
    void WindowActivated(bool active) override { (active ? activations : deactivations)++; }

    // Atomic because the hooks run on the window's thread while the test reads the counters from
    // its own.
    std::atomic<int> asked{0};
    std::atomic<bool> allowQuit{false};
    std::atomic<int> resizes{0};
    std::atomic<int> activations{0};
    std::atomic<int> deactivations{0};
    BRect resizedTo;
};

// Joins rectangles into one region, for comparison with the clip that a view recorded. No
// rectangles give an empty region.
BRegion region_of(std::initializer_list<BRect> rects)
{
    BRegion region;
    for (BRect r : rects)
        region.Include(r);
    return region;
}

class WindowUpdate : public ::testing::Test {
protected:
    // Called by the tests themselves rather than from SetUp, because some need other flags or
    // another resizing mode for the left view, and some build a different window altogether.
    void Make(uint32 leftFlags = B_WILL_DRAW, uint32 leftMode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
    {
        window = new HookWindow(BRect(50, 60, 349, 259));
        left = new RecordingView(BRect(0, 0, 149, 199), "left", make_color(200, 0, 0), leftMode,
                                 leftFlags);
        right = new RecordingView(BRect(150, 0, 299, 199), "right", make_color(0, 0, 200));
        window->AddChild(left);
        window->AddChild(right);
        ASSERT_TRUE(test_window::show_and_settle(window));
    }
    void TearDown() override
    {
        // Not every test calls Make, and one that has not set a window has nothing to close.
        if (window != nullptr) {
            // Must come before quit, as the window answers no to QuitRequested by default.
            window->allowQuit = true;
            test_window::quit(window);
        }
    }

    HookWindow *window = nullptr;
    RecordingView *left = nullptr;
    RecordingView *right = nullptr;
};

TEST_F(WindowUpdate, FirstFrameShowsEveryViewOnTheScreen)
{
    Make();
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(0, 0)), rgb(200, 0, 0));
    // Checks the last column of the left view and, next, the first of the right one, so a border
    // that is off by one pixel would show.
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(149, 199)), rgb(200, 0, 0));
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(150, 0)), rgb(0, 0, 200));
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(299, 199)), rgb(0, 0, 200));
    // Showing the window must cost one Draw per view, not a second one for the same frame.
    EXPECT_EQ(left->Count(view_event::DRAW), 1);
    EXPECT_EQ(right->Count(view_event::DRAW), 1);
}

TEST_F(WindowUpdate, InvalidateRedrawsOnlyTheViewsItTouchesClipped)
{
    Make();
    // Drops the Draw of the first frame, so what is counted below comes from Invalidate.
    left->Clear();
    right->Clear();
    ASSERT_TRUE(window->Lock());
    left->Invalidate(BRect(10, 20, 30, 40));
    window->Unlock();
    // Called after Unlock, since the window's thread needs the lock to draw.
    test_window::settle(window);
    std::vector<view_event> draws = left->Events(view_event::DRAW);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rect, BRect(10, 20, 30, 40));
    EXPECT_EQ(draws[0].clip, region_of({BRect(10, 20, 30, 40)}));
    EXPECT_EQ(right->Count(view_event::DRAW), 0);

    // Across the border both views draw, each only its part.
    left->Clear();
    ASSERT_TRUE(window->Lock());
    // Columns 150 to 170 of this rectangle lie over the right view. They are cut off at 149 and
    // are not passed on to that view.
    left->Invalidate(BRect(140, 5, 170, 9));  // reaches past the left view's right edge
    // One row high, since edges are inclusive: 6 pixels by 1.
    right->Invalidate(BRect(0, 100, 5, 100));
    window->Unlock();
    test_window::settle(window);
    draws = left->Events(view_event::DRAW);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].clip, region_of({BRect(140, 5, 149, 9)}));
    draws = right->Events(view_event::DRAW);
    ASSERT_EQ(draws.size(), 1u);
    // Has no trace of the left view's overhang, which would have been columns 0 to 20 in these
    // coordinates.
    EXPECT_EQ(draws[0].clip, region_of({BRect(0, 100, 5, 100)}));
}

TEST_F(WindowUpdate, DrawingOutsideDrawReachesTheScreenOnFlush)
{
    Make();
    ASSERT_TRUE(window->Lock());
    left->SetHighColor(0, 255, 0);
    left->FillRect(BRect(5, 5, 9, 9));
    // Sends the drawing to the screen and waits for it; the pixels are read straight afterwards.
    window->Sync();
    window->Unlock();
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(5, 5)), rgb(0, 255, 0));
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(9, 9)), rgb(0, 255, 0));
    // The first pixel past the filled square, still in the view's own colour.
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(10, 10)), rgb(200, 0, 0));
}

TEST_F(WindowUpdate, DisabledUpdatesPresentNothingUntilEnabled)
{
    Make();
    ASSERT_TRUE(window->Lock());
    window->DisableUpdates();
    left->SetHighColor(0, 255, 0);
    left->FillRect(BRect(5, 5, 9, 9));
    // Even an explicit Sync must not show the new pixels while updates are off.
    window->Sync();
    window->Unlock();
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(5, 5)), rgb(200, 0, 0));
    ASSERT_TRUE(window->Lock());
    window->EnableUpdates();
    // No drawing is repeated here. The green comes from the fill made while updates were off, so
    // that drawing was held back and not lost.
    window->Sync();
    window->Unlock();
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(5, 5)), rgb(0, 255, 0));
}

TEST_F(WindowUpdate, ResizeKeepsThePixelsAndAsksOnlyForTheNewArea)
{
    Make(B_WILL_DRAW, B_FOLLOW_ALL_SIDES);
    // A mark that only the kept pixels can still show.
    ASSERT_TRUE(window->Lock());
    left->SetHighColor(0, 255, 0);
    left->FillRect(BRect(5, 5, 9, 9));
    window->Flush();
    // Cleared while the window is still locked, so no Draw caused by the resize can slip in before
    // it and get lost.
    left->Clear();
    right->Clear();
    // Width and height are one less than the pixel count: 399 and 249 make 400 by 250 pixels.
    window->ResizeTo(399, 249);  // 100 wider, 50 higher: the left view follows all sides
    window->Unlock();
    test_window::settle(window);

    EXPECT_EQ(window->Bounds(), BRect(0, 0, 399, 249));
    EXPECT_EQ(window->resizes.load(), 1);
    EXPECT_EQ(window->resizedTo, BRect(0, 0, 399, 249));
    // left now spans (0, 0)-(249, 249): it grew into where the right view was and below it.
    std::vector<view_event> draws = left->Events(view_event::DRAW);
    ASSERT_EQ(draws.size(), 1u);
    // Two rectangles form an L: the 100 new columns over the full height, and the 50 new rows
    // below the old area. The old 150 by 200 pixels are left out because they were kept.
    BRegion expected = region_of({BRect(150, 0, 249, 249), BRect(0, 200, 149, 249)});
    EXPECT_EQ(draws[0].clip, expected);
    // The right view neither moved nor grew, but lies on top of part of the left one's new
    // area: it repaints that part (its own coordinates) and nothing else.
    draws = right->Events(view_event::DRAW);
    ASSERT_EQ(draws.size(), 1u);
    // The left view's new columns 150 to 249 are 0 to 99 here. The right view ends at row 199, so
    // the 50 rows below are not its concern.
    EXPECT_EQ(draws[0].clip, region_of({BRect(0, 0, 99, 199)}));
    // Where the views overlap the right one must win, as it was added later and lies on top.
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(160, 10)), rgb(0, 0, 200));
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(5, 5)), rgb(0, 255, 0));
    // This corner belongs to neither view, so the window's own background shows.
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(399, 249)), rgb(216, 216, 216));
}

TEST_F(WindowUpdate, FullUpdateOnResizeViewsAreRedrawnWhole)
{
    Make(B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE, B_FOLLOW_ALL_SIDES);
    left->Clear();
    ASSERT_TRUE(window->Lock());
    window->ResizeBy(20, 0);
    window->Unlock();
    test_window::settle(window);
    std::vector<view_event> draws = left->Events(view_event::DRAW);
    ASSERT_EQ(draws.size(), 1u);
    // 150 + 20 = 170 columns, all of them. Without the flag just columns 150 to 169 would be asked
    // for.
    EXPECT_EQ(draws[0].clip, region_of({BRect(0, 0, 169, 199)}));
}

TEST_F(WindowUpdate, ResizeRespectsTheSizeLimits)
{
    Make();
    ASSERT_TRUE(window->Lock());
    // The order is least and greatest width, then least and greatest height. So 1000 is cut to
    // 350, and 10 is raised to 80.
    window->SetSizeLimits(100, 350, 80, 220);
    window->ResizeTo(1000, 10);
    BRect bounds = window->Bounds();
    window->Unlock();
    EXPECT_EQ(bounds, BRect(0, 0, 350, 80));
}

TEST_F(WindowUpdate, TransparentViewsAreNeverErased)
{
    window = new HookWindow(BRect(0, 0, 99, 99));
    // The colour passed here is what makes the view transparent: an update does not fill it before
    // Draw.
    RecordingView *clear = new RecordingView(BRect(0, 0, 99, 99), "clear", B_TRANSPARENT_32_BIT);
    window->AddChild(clear);
    ASSERT_TRUE(test_window::show_and_settle(window));
    ASSERT_TRUE(window->Lock());
    clear->SetHighColor(10, 20, 30);
    clear->FillRect(clear->Bounds());
    clear->Invalidate();  // Draw paints nothing: what was there must stay
    window->Unlock();
    test_window::settle(window);
    EXPECT_EQ(test_window::screen_pixel(window, BPoint(50, 50)), rgb(10, 20, 30));
    // One Draw for the first frame and one for Invalidate. The second shows that an update did
    // take place and still left the pixels alone.
    EXPECT_EQ(clear->Count(view_event::DRAW), 2);
}

TEST_F(WindowUpdate, PulsesReachOnlyTheViewsThatAskAtTheSetRate)
{
    window = new HookWindow(BRect(0, 0, 99, 99));
    // The two views differ in B_PULSE_NEEDED, which is what decides who gets the pulses.
    RecordingView *wants = new RecordingView(BRect(0, 0, 49, 99), "wants", make_color(1, 1, 1),
                                             B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED);
    RecordingView *not_ = new RecordingView(BRect(50, 0, 99, 99), "not", make_color(2, 2, 2));
    window->AddChild(wants);
    window->AddChild(not_);
    ASSERT_TRUE(test_window::show_and_settle(window));
    // In microseconds, so a pulse every 20 milliseconds.
    const bigtime_t rate = 20000;
    ASSERT_TRUE(window->Lock());
    window->SetPulseRate(rate);
    EXPECT_EQ(window->PulseRate(), rate);
    window->Unlock();
    // Six pulses have five gaps between them, which is what the time check below measures.
    ASSERT_TRUE(test_window::wait_for(window, [&] { return wants->Count(view_event::PULSE) >= 6; }));
    // With a rate of 20000 and 2000 allowed per gap, the sixth pulse may come no sooner than
    // 100000 - 10000 = 90000 microseconds after the first.
    std::vector<view_event> pulses = wants->Events(view_event::PULSE);
    // Never faster than the rate (the timer may be late on a loaded machine, never early by
    // more than its own rounding).
    EXPECT_GE(pulses[5].when - pulses[0].when, 5 * rate - 5 * 2000);
    EXPECT_EQ(not_->Count(view_event::PULSE), 0);
    ASSERT_TRUE(window->Lock());
    // A rate of 0 turns the pulses off.
    window->SetPulseRate(0);
    window->Unlock();
}

TEST_F(WindowUpdate, CloseButtonAsksQuitRequested)
{
    Make();
    ASSERT_EQ(kit_private::testing::inject_close(window), B_OK);
    test_window::settle(window);
    EXPECT_EQ(window->asked.load(), 1);  // refused: the window stays
    // Locking succeeds while the window exists, which shows that the refusal was respected.
    EXPECT_TRUE(window->Lock());
    window->Unlock();
}

TEST_F(WindowUpdate, CloseButtonOfAWindowThatMayNotCloseDoesNothing)
{
    window = new HookWindow(BRect(0, 0, 99, 99), B_NOT_CLOSABLE);
    ASSERT_TRUE(test_window::show_and_settle(window));
    ASSERT_EQ(kit_private::testing::inject_close(window), B_OK);
    test_window::settle(window);
    // The flag stops the request before it gets to the hook, so the window is not even asked.
    EXPECT_EQ(window->asked.load(), 0);
}

TEST_F(WindowUpdate, ShowingActivatesAndTheNextWindowTakesOver)
{
    Make();
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(window->activations.load(), 1);
    HookWindow *other = new HookWindow(BRect(400, 60, 499, 159));
    ASSERT_TRUE(test_window::show_and_settle(other));
    // The first window hears of losing its place on its own thread, so it has to settle as well
    // before its counter is read.
    test_window::settle(window);
    EXPECT_TRUE(other->IsActive());
    EXPECT_FALSE(window->IsActive());
    EXPECT_EQ(window->deactivations.load(), 1);
    window->Activate();
    test_window::settle(window);
    test_window::settle(other);
    EXPECT_TRUE(window->IsActive());
    EXPECT_FALSE(other->IsActive());
    // Two windows, two permissions: TearDown deals with the fixture's window and not with this
    // one.
    other->allowQuit = true;
    test_window::quit(other);
}

TEST_F(WindowUpdate, PopupLeavesTheKeyboardWithTheActiveWindow)
{
    Make();
    left->MakeFocus(true);
    // The popup is a HookWindow too, so an activation it should not get would be counted.
    HookWindow *popup = new HookWindow(BRect(60, 70, 159, 169), B_POPUP_WINDOW);
    ASSERT_TRUE(test_window::show_and_settle(popup));
    test_window::settle(window);
    EXPECT_TRUE(window->IsActive());
    EXPECT_FALSE(popup->IsActive());
    EXPECT_EQ(popup->activations.load(), 0);
    // A click in the popup does not take the keyboard either.
    test_window::click(popup, BPoint(5, 5));
    // Settles the main window as well, in case the click had sent it a deactivation.
    test_window::settle(window);
    EXPECT_TRUE(window->IsActive());
    popup->allowQuit = true;
    test_window::quit(popup);
}

TEST_F(WindowUpdate, DesktopMinimisingIsSeen)
{
    Make();
    EXPECT_FALSE(window->IsMinimized());
    // Acts as the desktop would, so the window has to learn of the change instead of making it
    // itself.
    ASSERT_EQ(kit_private::testing::inject_minimized(window, true), B_OK);
    test_window::settle(window);
    EXPECT_TRUE(window->IsMinimized());
    ASSERT_EQ(kit_private::testing::inject_minimized(window, false), B_OK);
    test_window::settle(window);
    EXPECT_FALSE(window->IsMinimized());
}

TEST_F(WindowUpdate, TitleAndMoveAndFrame)
{
    Make();
    ASSERT_TRUE(window->Lock());
    window->SetTitle("ONDLE 1  >(Shell 1)");
    window->MoveTo(70, 80);
    EXPECT_STREQ(window->Title(), "ONDLE 1  >(Shell 1)");
    // The size stays the same: 70 + 299 = 369 and 80 + 199 = 279. Title and frame are read back
    // under the same lock, so they must change at once and not after a round trip.
    EXPECT_EQ(window->Frame(), BRect(70, 80, 369, 279));
    // Uses the new position: 70 + 1 and 80 + 2.
    EXPECT_EQ(window->ConvertToScreen(BPoint(1, 2)), BPoint(71, 82));
    window->Unlock();
}

TEST(WindowList, WindowsAreListedFromConstructionToDeletion)
{
    // The list is the kit's, reachable through any application object; windows other tests
    // left open may already be on it.
    BApplication probe("application/x-vnd.test-window-list");
    // Counts are compared with this number instead of with fixed ones, since the list may not be
    // empty.
    int32 before = probe.CountWindows();
    BWindow *one = new BWindow(BRect(0, 0, 9, 9), "one", B_TITLED_WINDOW, 0);
    BWindow *two = new BWindow(BRect(0, 0, 9, 9), "two", B_TITLED_WINDOW, 0);
    EXPECT_EQ(probe.CountWindows(), before + 2);
    // New windows go to the end of the list, so the first has the old count as its index. Neither
    // has been shown, so being constructed is enough to be listed.
    EXPECT_EQ(probe.WindowAt(before), one);
    EXPECT_EQ(probe.WindowAt(before + 1), two);
    EXPECT_EQ(probe.WindowAt(before + 2), nullptr);
    ASSERT_TRUE(one->Lock());
    one->Quit();  // never ran: deleted at once
    EXPECT_EQ(probe.CountWindows(), before + 1);
    // The second window moves down into the free place, so an index is good only until a window
    // goes away.
    EXPECT_EQ(probe.WindowAt(before), two);
    // Quit must be called with the window locked, and it deletes the window, so neither pointer
    // may be used after this.
    two->Lock();
    two->Quit();
}

TEST(Screen, MainScreenIsValidWithItsFrameAndSpace)
{
    BScreen screen;
    ASSERT_TRUE(screen.IsValid());
    BRect frame = screen.Frame();
    EXPECT_GT(frame.Width(), 100);
    EXPECT_GT(frame.Height(), 100);
    EXPECT_EQ(screen.ColorSpace(), B_RGB32);
    // There is no further screen to move on to.
    EXPECT_EQ(screen.SetToNext(), B_ERROR);
    // No screen has this id. The object can still be asked questions, and answers with
    // B_NO_COLOR_SPACE.
    BScreen other(screen_id{3});
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(other.ColorSpace(), B_NO_COLOR_SPACE);
}

}  // namespace
