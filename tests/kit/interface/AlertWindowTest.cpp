// Alerts as windows on the headless display: Enter, Escape, a click and Alt with a letter answer;
// another window goes on drawing while Go() waits; Go with an invoker answers asynchronously.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/interface/Alert.h"
#include "kit/interface/AlertWindow.h"
#include "kit/interface/Invoker.h"
#include "kit/interface/Screen.h"
#include "kit/interface/View.h"
#include "kit/interface/Window.h"
#include "tests/support/window/WindowHarness.h"

using kit_private::AlertWindow;

namespace {

// In microseconds: 30 seconds.
const bigtime_t kWait = 30000000;

// Go() blocks until the alert is answered, so the fixture runs it on a second thread while the
// test plays the user. A test calls Start, sends input to the window it returns, then calls Answer
// for the button index. Call Answer once for each Start, because get() uses up the future.
class AlertWindows : public testing::Test {
protected:
    void SetUp() override { old = set_alert_presenter(window_alert_presenter); }
    void TearDown() override { set_alert_presenter(old); }

    // Runs Go() on a thread of its own and hands back the alert window it shows.
    AlertWindow *Start(BAlert *alert)
    {
        // A future from std::async waits for its task when it is destroyed or replaced. An alert
        // left unanswered would therefore hold up the next Start or the end of the test.
        answer = std::async(std::launch::async, [alert] { return alert->Go(); });
        AlertWindow *window = kit_private::wait_for_alert_window(kWait);
        EXPECT_NE(window, nullptr) << "no alert window came";
        if (window)
            test_window::settle(window);
        return window;
    }
    int32 Answer()
    {
        EXPECT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return answer.get();
    }
    static BAlert *Quitting()
    {
        return new BAlert("Quitting Alert", "Ondle: Some Files are Not Saved!\n", "Don't Save",
                          "Cancel", "Save", B_WIDTH_AS_USUAL, B_INFO_ALERT);
    }

    alert_presenter old = nullptr;
    std::future<int32> answer;
};

// The expected value is a button index in the alert of Quitting(): 0 "Don't Save", 1 "Cancel", 2
// "Save". A negative one marks a key that doesn't answer by itself.
struct KeyCase {
    const char *combo;
    const char *text;
    int32 expected;
};

TEST_F(AlertWindows, KeysAnswer)
{
    const KeyCase cases[] = {
        {"Return", nullptr, 2},        // the default button, the last
        {"Escape", nullptr, 1},        // "Cancel"
        {"Alt+D", nullptr, 0},         // the first letter of "Don't Save"
        {"Alt+S", nullptr, 2},
        {"Left", nullptr, -1},         // moves the default: Enter then chooses "Cancel"
    };
    for (const KeyCase &c : cases) {
        AlertWindow *window = Start(Quitting());
        ASSERT_NE(window, nullptr);
        if (c.expected < 0) {
            // The arrow moves the default from button 2 to button 1 and leaves the alert open. The
            // Return that follows then answers 1, where the first case got 2.
            test_window::key(window, c.combo, c.text);
            kit_private::testing::inject_key(window, "Return");
            EXPECT_EQ(Answer(), 1) << c.combo;
            continue;
        }
        kit_private::testing::inject_key(window, c.combo, c.text);
        EXPECT_EQ(Answer(), c.expected) << c.combo;
    }
    // The record of alerts keeps what was answered.
    EXPECT_EQ(recent_alerts().back().title, "Quitting Alert");
}

TEST_F(AlertWindows, AClickOnAButtonAnswersIt)
{
    AlertWindow *window = Start(Quitting());
    ASSERT_NE(window, nullptr);
    // The window runs in its own thread, so its geometry is read under its lock. The lock is
    // released before the input is sent, so the window is free to handle it.
    window->Lock();
    BRect cancel = window->ButtonFrame(1);
    BRect frame = window->Frame();
    window->Unlock();
    // Centred on the screen (no parent window here).
    BRect screen = BScreen().Frame();
    EXPECT_NEAR((frame.left + frame.right) / 2, (screen.left + screen.right) / 2, 2);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (screen.top + screen.bottom) / 2, 2);
    BPoint at((cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2);
    // Move, press and release all use the centre of the "Cancel" frame, so the whole click stays
    // on one button.
    kit_private::testing::inject_mouse_move(window, at, 0);
    kit_private::testing::inject_mouse_button(window, at, B_PRIMARY_MOUSE_BUTTON, true);
    kit_private::testing::inject_mouse_button(window, at, B_PRIMARY_MOUSE_BUTTON, false);
    EXPECT_EQ(Answer(), 1);
}

TEST_F(AlertWindows, ASingleButtonIsAlsoTheCancelButton)
{
    AlertWindow *window = Start(new BAlert("*notes.txt", "notes.txt: Couldn't open file for writing",
                                           "OK"));
    ASSERT_NE(window, nullptr);
    // The label is "OK" and not "Cancel", yet Escape must answer 0: an alert with one button can
    // be dismissed with that key as well.
    kit_private::testing::inject_key(window, "Escape");
    EXPECT_EQ(Answer(), 0);
}

// A view whose colour the test changes while an alert waits.
class Swatch : public BView {
public:
    Swatch() : BView(BRect(0, 0, 49, 49), "swatch", B_FOLLOW_ALL, B_WILL_DRAW) {}
    void Draw(BRect) override
    {
        SetHighColor(colour);
        FillRect(Bounds());
    }
    // Read by Draw in the window's thread, so once the window is shown it is to be changed under
    // the window's lock.
    rgb_color colour = {200, 0, 0, 255};
};

TEST_F(AlertWindows, OtherWindowsGoOnDrawingWhileGoWaits)
{
    BWindow *other = new BWindow(BRect(20, 20, 69, 69), "other", B_TITLED_WINDOW, 0);
    Swatch *swatch = new Swatch();
    other->AddChild(swatch);
    ASSERT_TRUE(test_window::show_and_settle(other));
    // Confirms the first colour on the screen, so that the later check proves a redraw took place
    // while the alert was open.
    EXPECT_EQ(test_window::screen_pixel(other, BPoint(10, 10)), test_window::rgb(200, 0, 0));

    AlertWindow *window = Start(Quitting());
    ASSERT_NE(window, nullptr);
    other->Lock();
    swatch->colour = make_color(0, 0, 200);
    swatch->Invalidate();
    other->Unlock();
    test_window::settle(other);
    EXPECT_EQ(test_window::screen_pixel(other, BPoint(10, 10)), test_window::rgb(0, 0, 200));
    // A wait of zero seconds just asks for the state. The timeout shows that Go() had not returned
    // yet, so the new colour was drawn during the wait and not after it.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    kit_private::testing::inject_key(window, "Return");
    EXPECT_EQ(Answer(), 2);
    test_window::quit(other);
}

// Passes the message from the looper's thread to the test through a promise. A promise takes one
// value, and a second set_value would throw, so a Catcher serves for a single message.
class Catcher : public BLooper {
public:
    Catcher() : BLooper("catcher") {}
    void MessageReceived(BMessage *message) override { got.set_value(*message); }
    std::promise<BMessage> got;
};

TEST_F(AlertWindows, GoWithAnInvokerReturnsAtOnceAndSendsTheAnswer)
{
    Catcher *catcher = new Catcher();
    catcher->Run();
    std::future<BMessage> got = catcher->got.get_future();
    BAlert *alert = Quitting();
    // Replaces the letter taken from the label: the key below is a plain "n" without Alt, where
    // the earlier test used Alt+D for the same button.
    alert->SetShortcut(0, 'n');  // "n" for Don't Save
    // This form returns a status and not a button index. The index comes later in the "which"
    // field of the invoker's message, so the fixture's Answer() has no part here.
    EXPECT_EQ(alert->Go(new BInvoker(new BMessage('answ'), BMessenger(catcher, catcher))), B_OK);
    AlertWindow *window = kit_private::wait_for_alert_window(kWait);
    ASSERT_NE(window, nullptr);
    test_window::settle(window);
    kit_private::testing::inject_key(window, "N", "n");
    ASSERT_EQ(got.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    BMessage m = got.get();
    EXPECT_EQ(m.what, (uint32)'answ');
    // Starts at -1, so a missing field can't pass for button 0, the expected answer.
    int32 which = -1;
    EXPECT_EQ(m.FindInt32("which", &which), B_OK);
    EXPECT_EQ(which, 0);
    // Quit() must be called with the looper locked, and it deletes the looper, so catcher is not
    // to be used afterwards.
    catcher->Lock();
    catcher->Quit();
}

TEST(AlertButtons, DefaultAndCancelButtons)
{
    // The default is the last button: index 2 of three, 1 of two, 0 of one. The cancel button is
    // the one labelled "Cancel" in either case of letters, or the single button; "Yes" and "No"
    // have neither, which gives -1.
    struct Case { const char *a, *b, *c; int32 def, cancel; } cases[] = {
        {"OK", nullptr, nullptr, 0, 0},
        {"Don't Save", "Cancel", "Save", 2, 1},
        {"Replace", "cancel", nullptr, 1, 1},
        {"Yes", "No", nullptr, 1, -1},
    };
    for (const Case &c : cases) {
        BAlert alert("t", "x", c.a, c.b, c.c);
        EXPECT_EQ(alert.DefaultButton(), c.def) << c.a;
        EXPECT_EQ(alert.CancelButton(), c.cancel) << c.a;
    }
    BAlert alert("t", "x", "Yes", "No");
    // Shortcuts take precedence over the position and the label. With "Yes" and "No", Escape moves
    // the cancel button from -1 to 1 and Enter moves the default from 1 to 0.
    alert.SetShortcut(1, B_ESCAPE);
    alert.SetShortcut(0, B_ENTER);
    alert.SetShortcut(5, 'x');  // no such button: ignored
    EXPECT_EQ(alert.CancelButton(), 1);
    EXPECT_EQ(alert.DefaultButton(), 0);
    EXPECT_EQ(alert.Shortcut(5), 0);
}

}  // namespace
