// A text field in a window on the headless display: keys injected at the display server edit it,
// the window's B_COPY and B_PASTE reach it while it has the focus, and its caret blinks.

#include <gtest/gtest.h>

#include "kit/app/AppDefs.h"
#include "kit/app/Message.h"
#include "kit/interface/TextView.h"
#include "kit/interface/Window.h"
#include "tests/support/window/WindowHarness.h"

namespace {

// Builds a real window holding two text views, sends it keys and messages, and reads the results
// back from the views or from the screen. SetUp gives the first view the focus before the window
// is shown, so injected keys go there; the second only serves as a paste target. The window runs
// alongside the test, so the tests take its lock around direct calls on the views and let it
// settle after posting or injecting input.
class FieldWindow : public testing::Test {
protected:
    void SetUp() override
    {
        window = new BWindow(BRect(100, 100, 399, 139), "field", B_TITLED_WINDOW, 0);
        field = new BTextView(BRect(0, 0, 299, 39), "field", BRect(4, 4, 295, 35), B_FOLLOW_ALL,
                              B_WILL_DRAW | B_NAVIGABLE);
        other = new BTextView(BRect(0, 0, 0, 0), "other", BRect(0, 0, 0, 0), B_FOLLOW_NONE, 0);
        window->AddChild(field);
        window->AddChild(other);
        field->MakeFocus(true);
        // A fatal failure here keeps the test body from running, but TearDown still quits the
        // window.
        ASSERT_TRUE(test_window::show_and_settle(window));
    }
    void TearDown() override { test_window::quit(window); }
    std::string Text()
    {
        window->Lock();
        // Copied into a string under the lock, as the view's own buffer may change once it is
        // released.
        std::string t = field->Text();
        window->Unlock();
        return t;
    }
    BWindow *window = nullptr;
    BTextView *field = nullptr;
    BTextView *other = nullptr;
};

TEST_F(FieldWindow, InjectedKeysEditIt)
{
    for (const char *c : {"a", "b", "c"})
        test_window::key(window, c, c);
    kit_private::testing::inject_text(window, "\xC3\xA9");  // a composed é
    test_window::settle(window);
    // From "abcé", Left steps before é, BackSpace removes c, and Ctrl+Left goes to the start,
    // where X lands.
    test_window::key(window, "Left");
    test_window::key(window, "BackSpace");
    test_window::key(window, "Ctrl+Left");
    test_window::key(window, "X", "X");
    EXPECT_EQ(Text(), "Xab\xC3\xA9");
    test_window::key(window, "End");
    test_window::key(window, "Shift+Left");
    window->Lock();
    int32 s, e;
    field->GetSelection(&s, &e);
    window->Unlock();
    // Offsets count bytes: é takes two, so selecting it back from the end at 5 gives 3 to 5.
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 5);
}

TEST_F(FieldWindow, TheWindowsCopyAndPasteReachTheFocusField)
{
    window->Lock();
    field->SetText("copied words");
    // The end offset is exclusive: 7 to 12 covers "words".
    field->Select(7, 12);
    window->Unlock();
    window->PostMessage(B_COPY, field);
    // PostMessage only queues the copy; it must be handled before the focus moves and the paste
    // reads the clipboard.
    test_window::settle(window);
    window->Lock();
    field->MakeFocus(false);
    other->MakeFocus(true);
    window->Unlock();
    window->PostMessage(B_PASTE, other);
    test_window::settle(window);
    window->Lock();
    EXPECT_STREQ(other->Text(), "words");
    window->Unlock();
}

TEST_F(FieldWindow, TheCaretBlinks)
{
    window->Lock();
    // With no text, only the caret can change the sampled pixel.
    field->SetText("");
    BPoint caret = field->PointAt(0);
    window->Unlock();
    BPoint at(caret.x, caret.y + 4);
    uint32 first = test_window::screen_pixel(window, at);
    ASSERT_TRUE(test_window::wait_for(window, [&] {
        return test_window::screen_pixel(window, at) != first;
    }, 10000000));
    uint32 second = test_window::screen_pixel(window, at);
    // The caret may start shown or hidden, so the test waits for a change either way; a second
    // change shows that it keeps blinking.
    ASSERT_TRUE(test_window::wait_for(window, [&] {
        return test_window::screen_pixel(window, at) != second;
    }, 10000000));
    // One of the two is the text colour (the caret), the other the field's background.
    EXPECT_TRUE((first == 0 && second == 0xFFFFFF) || (first == 0xFFFFFF && second == 0))
        << std::hex << first << " " << second;
}

}  // namespace
