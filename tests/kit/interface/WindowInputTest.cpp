// Window input on the headless display: keys injected at the display server reach the focus
// view with the kit's bytes, key numbers and modifiers; clicks, double clicks, drags that leave
// the window, transits, the wheel and drops reach the right view with the right fields.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/app/AppDefs.h"
#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/RecordingView.h"
#include "tests/support/window/WindowHarness.h"

using test_window::RecordingView;
using test_window::view_event;
namespace inject = kit_private::testing;

namespace {

// Opens a window with two recording views side by side that fill its 300 by 200 pixels. The border
// lies between columns 149 and 150, so a window x of 160 is 10 in the right view. The left view
// has the focus: keys are expected there, while mouse input depends on the pointer.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new BWindow(BRect(100, 100, 399, 299), "input", B_DOCUMENT_WINDOW, 0);
        left = new RecordingView(BRect(0, 0, 149, 199), "left", make_color(200, 0, 0));
        right = new RecordingView(BRect(150, 0, 299, 199), "right", make_color(0, 0, 200));
        window->AddChild(left);
        window->AddChild(right);
        left->MakeFocus(true);
        ASSERT_TRUE(test_window::show_and_settle(window));
        // Showing the window leaves events of its own in both records. They are dropped here so
        // that the tests can count exactly what their own input causes.
        left->Clear();
        right->Clear();
    }
    void TearDown() override { test_window::quit(window); }

    BWindow *window = nullptr;
    RecordingView *left = nullptr;
    RecordingView *right = nullptr;
};

// One row of the key table: what is pressed, and what the focus view must record for it. The two
// masks name just the modifier bits that matter to the row; bits in neither mask are left
// unchecked.
struct KeyCase {
    const char *name;
    const char *combo;
    const char *text;    // what the layout types with the key
    bool numLock;
    std::string bytes;   // what KeyDown sees
    int32 key;
    uint32 mustHave;     // modifier bits that must be set
    uint32 mustLack;     // and must not
};

// Lets the test framework print a row by its name when a check fails.
std::ostream &operator<<(std::ostream &out, const KeyCase &c)
{
    return out << c.name;
}

// Joins the window fixture with the table, so a row runs in a fresh window and no held state
// passes from one key to the next.
class WindowKeys : public WindowInput, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WindowKeys, ReachTheFocusViewAsTheKitReadsThem)
{
    const KeyCase &c = GetParam();
    test_window::key(window, c.combo, c.text, c.numLock);
    std::vector<view_event> downs = left->Events(view_event::KEY_DOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].bytes, c.bytes);
    EXPECT_EQ(downs[0].key, c.key);
    // Masking before comparing demands the whole set of required bits and ignores others. An empty
    // mask gives 0 == 0, so a row with 0 makes no demand.
    EXPECT_EQ((uint32)downs[0].modifiers & c.mustHave, c.mustHave);
    EXPECT_EQ((uint32)downs[0].modifiers & c.mustLack, 0u);
    EXPECT_EQ(downs[0].what, (uint32)B_KEY_DOWN);
    // The release follows with the same bytes; the other view hears nothing.
    std::vector<view_event> ups = left->Events(view_event::KEY_UP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].bytes, c.bytes);
    // Asks for events of any kind, so this would also catch a message or a redraw in the view
    // without focus.
    EXPECT_EQ(right->Events().size(), 0u);
}

// The modifiers that would turn a letter into a command or control code. Plain letter rows use it
// to demand that none of them is set.
const uint32 kCommandBits = B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;

// The values follow the order of KeyCase's fields, and nullptr stands for a key that types no
// text. Several rows work as pairs: keypad 8 keeps key number 0x38, but gives "8" with Num Lock
// and the up arrow's byte 0x1e without it. Function keys share the byte 0x10, so the key number
// tells them apart. Ctrl+B gives 0x02, the letter's code cut to its low five bits. The names
// become part of the test names, so they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowKeys,
    ::testing::Values(
        KeyCase{"letter", "A", "a", false, "a", 0x3c, 0, kCommandBits | B_SHIFT_KEY},
        KeyCase{"shifted_letter", "Shift+A", "A", false, "A", 0x3c, B_SHIFT_KEY, kCommandBits},
        KeyCase{"ctrl_b", "Ctrl+B", nullptr, false, "\x02", 0x50, B_CONTROL_KEY, 0},
        KeyCase{"alt_is_command", "Alt+S", "s", false, "s", 0x3d, B_COMMAND_KEY, B_CONTROL_KEY},
        KeyCase{"super_is_option", "Super+X", "x", false, "x", 0x4d, B_OPTION_KEY, 0},
        KeyCase{"left", "Left", nullptr, false, "\x1c", 0x61, 0, 0},
        KeyCase{"right", "Right", nullptr, false, "\x1d", 0x63, 0, 0},
        KeyCase{"up", "Up", nullptr, false, "\x1e", 0x57, 0, 0},
        KeyCase{"down", "Down", nullptr, false, "\x1f", 0x62, 0, 0},
        KeyCase{"shift_down", "Shift+Down", nullptr, false, "\x1f", 0x62, B_SHIFT_KEY, 0},
        KeyCase{"home", "Home", nullptr, false, "\x01", 0x20, 0, 0},
        KeyCase{"end", "End", nullptr, false, "\x04", 0x35, 0, 0},
        KeyCase{"page_up", "PageUp", nullptr, false, "\x0b", 0x21, 0, 0},
        KeyCase{"page_down", "PageDown", nullptr, false, "\x0c", 0x36, 0, 0},
        KeyCase{"f3", "F3", nullptr, false, "\x10", B_F3_KEY, 0, B_SHIFT_KEY},
        KeyCase{"shift_f3", "Shift+F3", nullptr, false, "\x10", B_F3_KEY, B_SHIFT_KEY, 0},
        KeyCase{"f12", "F12", nullptr, false, "\x10", B_F12_KEY, 0, 0},
        KeyCase{"keypad_plus_num_lock", "Keypad +", "+", true, "+", 0x3a, B_NUM_LOCK, 0},
        KeyCase{"keypad_plus", "Keypad +", nullptr, false, "+", 0x3a, 0, B_NUM_LOCK},
        KeyCase{"keypad_8_num_lock", "Keypad 8", "8", true, "8", 0x38, B_NUM_LOCK, 0},
        KeyCase{"keypad_8_is_up", "Keypad 8", nullptr, false, "\x1e", 0x38, 0, B_NUM_LOCK},
        KeyCase{"altgr_types", "AltGr+Q", "@", false, "@", 0x27, 0, B_COMMAND_KEY},
        KeyCase{"escape", "Escape", nullptr, false, "\x1b", 0x01, 0, 0},
        KeyCase{"enter", "Return", nullptr, false, "\n", 0x47, 0, 0},
        KeyCase{"backspace", "Backspace", nullptr, false, "\x08", 0x1e, 0, 0},
        KeyCase{"tab", "Tab", nullptr, false, "\t", 0x26, 0, 0},
        KeyCase{"delete", "Delete", nullptr, false, "\x7f", 0x34, 0, 0},
        KeyCase{"text_dropped_for_arrows", "Left", "x", false, "\x1c", 0x61, 0, 0},
        KeyCase{"utf8_letter", "E", "\xc3\xa9", false, "\xc3\xa9", 0x29, 0, 0}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST_F(WindowInput, ComposedTextArrivesAsAKeyOfItsOwn)
{
    ASSERT_EQ(inject::inject_text(window, "\xc3\xa9"), B_OK);
    test_window::settle(window);
    std::vector<view_event> downs = left->Events(view_event::KEY_DOWN);
    // The character is two bytes long but must come as one key press, not one for each byte.
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].bytes, "\xc3\xa9");
    // No physical key stands behind composed text, so the key number is 0.
    EXPECT_EQ(downs[0].key, 0);
}

TEST_F(WindowInput, TypingAStringGivesOneKeyPerCharacter)
{
    test_window::type(window, "Ab 1;\n\xc3\xa9!");
    std::string typed;
    for (const view_event &e : left->Events(view_event::KEY_DOWN))
        typed += e.bytes;
    EXPECT_EQ(typed, "Ab 1;\n\xc3\xa9!");
    // Eight characters in nine bytes: A, b, space, 1, semicolon, newline, the two-byte letter and
    // the exclamation mark. A count of 8 shows that the two bytes stay together.
    EXPECT_EQ(left->Count(view_event::KEY_DOWN), 8);
}

TEST_F(WindowInput, ModifierKeysAnnounceTheirChangeOnly)
{
    test_window::key(window, "Left Shift", nullptr);
    EXPECT_EQ(left->Count(view_event::KEY_DOWN), 0);
    std::vector<view_event> messages = left->Events(view_event::MESSAGE);
    // Checks for at least one message and looks at the first, which leaves room for another when
    // the key is released.
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0].what, (uint32)B_MODIFIERS_CHANGED);
}

TEST_F(WindowInput, UnknownKeyNameIsRefused)
{
    EXPECT_EQ(inject::inject_key(window, "NoSuchKey"), B_BAD_VALUE);
}

TEST_F(WindowInput, ShortcutTakesTheCommandKeyAwayFromTheView)
{
    // The shortcuts aim at the view without focus, so a message found there came through the
    // shortcut and not through the focus.
    RecordingView *target = right;
    ASSERT_TRUE(window->Lock());
    // The 0 means no modifiers beyond Command, which a shortcut implies. Shift makes a separate
    // shortcut on the same letter, so both can exist side by side.
    window->AddShortcut('s', 0, new BMessage('save'), target);
    window->AddShortcut('s', B_SHIFT_KEY, new BMessage('savA'), target);
    window->Unlock();
    test_window::key(window, "Alt+S", "s");
    test_window::key(window, "Alt+Shift+S", "S");
    test_window::key(window, "Ctrl+S", nullptr);  // not a shortcut: Control is not Command
    std::vector<view_event> got = target->Events(view_event::MESSAGE);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].what, (uint32)'save');
    EXPECT_EQ(got[1].what, (uint32)'savA');
    std::vector<view_event> keys = left->Events(view_event::KEY_DOWN);
    // Of the three key presses just Ctrl+S gets through to the focus view. Its byte is 's', 0x73,
    // cut to the low five bits: 0x13.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].bytes, "\x13");
}

TEST_F(WindowInput, ClicksGoToTheViewUnderThePointerInItsCoordinates)
{
    test_window::click(window, BPoint(10, 20));
    test_window::click(window, BPoint(160, 30), 2);
    std::vector<view_event> leftDowns = left->Events(view_event::MOUSE_DOWN);
    ASSERT_EQ(leftDowns.size(), 1u);
    EXPECT_EQ(leftDowns[0].where, BPoint(10, 20));
    EXPECT_EQ(leftDowns[0].clicks, 1);
    EXPECT_EQ(leftDowns[0].buttons, (int32)B_PRIMARY_MOUSE_BUTTON);
    EXPECT_EQ(left->Count(view_event::MOUSE_UP), 1);

    std::vector<view_event> rightDowns = right->Events(view_event::MOUSE_DOWN);
    // A double click is recorded here as one press that carries a count of 2.
    ASSERT_EQ(rightDowns.size(), 1u);
    // The right view starts at column 150, so 160 becomes 10 while y stays 30.
    EXPECT_EQ(rightDowns[0].where, BPoint(10, 30));
    EXPECT_EQ(rightDowns[0].clicks, 2);
    std::vector<view_event> rightUps = right->Events(view_event::MOUSE_UP);
    ASSERT_EQ(rightUps.size(), 1u);
    // On release the field tells which buttons are still down, and none is.
    EXPECT_EQ(rightUps[0].buttons, 0);
}

TEST_F(WindowInput, TransitsFollowThePointerAcrossViewsAndOut)
{
    test_window::move(window, BPoint(10, 10));
    test_window::move(window, BPoint(20, 10));
    test_window::move(window, BPoint(160, 10));
    // The pointer leaves the window without a further position, so the right view can learn of it
    // only through this call.
    ASSERT_EQ(inject::inject_leave(window), B_OK);
    test_window::settle(window);

    std::vector<view_event> l = left->Events(view_event::MOUSE_MOVED);
    // The third move lands in the right view, yet the left one still gets an event for it: that is
    // how it hears that the pointer has gone.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].transit, (uint32)B_ENTERED_VIEW);
    EXPECT_EQ(l[1].transit, (uint32)B_INSIDE_VIEW);
    EXPECT_EQ(l[1].where, BPoint(20, 10));
    EXPECT_EQ(l[2].transit, (uint32)B_EXITED_VIEW);
    std::vector<view_event> r = right->Events(view_event::MOUSE_MOVED);
    // Entered at 160 - 150 = 10, then exited when the pointer left the window.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].transit, (uint32)B_ENTERED_VIEW);
    EXPECT_EQ(r[0].where, BPoint(10, 10));
    EXPECT_EQ(r[1].transit, (uint32)B_EXITED_VIEW);
}

TEST_F(WindowInput, DragThatLeavesTheWindowStaysWithThePressedView)
{
    test_window::drag(window, BPoint(10, 10), BPoint(30, 10), 2);  // a drag inside the view
    EXPECT_EQ(left->Count(view_event::MOUSE_UP), 1);
    // Forgets the first drag, so the counts below belong to the second one.
    left->Clear();
    test_window::move(window, BPoint(10, 10));
    // From this press to the release the left view owns the pointer, wherever it goes.
    inject::inject_mouse_button(window, BPoint(10, 10), B_PRIMARY_MOUSE_BUTTON, true);
    test_window::move(window, BPoint(170, 10), B_PRIMARY_MOUSE_BUTTON);  // over the other view
    test_window::move(window, BPoint(-40, 10), B_PRIMARY_MOUSE_BUTTON);  // out of the window
    {
        // GetMouse answers the server's last sight of the pointer, in view coordinates.
        ASSERT_TRUE(window->Lock());
        BPoint where;
        uint32 buttons = 0;
        left->GetMouse(&where, &buttons);
        window->Unlock();
        // The left view starts at the window's origin, so its coordinates match the window's and
        // may be negative during a drag.
        EXPECT_EQ(where, BPoint(-40, 10));
        EXPECT_EQ(buttons, (uint32)B_PRIMARY_MOUSE_BUTTON);
    }
    inject::inject_mouse_button(window, BPoint(-50, 12), B_PRIMARY_MOUSE_BUTTON, false);
    test_window::settle(window);

    // The pointer passed over the right view, but with the button held by the left one it must
    // hear neither the move nor the release.
    EXPECT_EQ(right->Count(view_event::MOUSE_MOVED), 0);
    EXPECT_EQ(right->Count(view_event::MOUSE_UP), 0);
    std::vector<view_event> ups = left->Events(view_event::MOUSE_UP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].where, BPoint(-50, 12));
    std::vector<view_event> moves = left->Events(view_event::MOUSE_MOVED);
    // At least the three moves made above. The checks count from the end, so an extra move around
    // the press would do no harm.
    ASSERT_GE(moves.size(), 3u);
    // The move to 170 is the one that leaves the view; the move to -40 starts outside and stays
    // outside, hence a different transit.
    EXPECT_EQ(moves[moves.size() - 2].transit, (uint32)B_EXITED_VIEW);
    EXPECT_EQ(moves.back().transit, (uint32)B_OUTSIDE_VIEW);

    ASSERT_TRUE(window->Lock());
    BPoint where;
    // Starts with bits set, so a 0 afterwards shows that GetMouse really wrote the value.
    uint32 buttons = 7;
    left->GetMouse(&where, &buttons);
    window->Unlock();
    EXPECT_EQ(buttons, 0u);
}

TEST_F(WindowInput, GetMouseAnswersEachWindowsOwnLastPosition)
{
    BWindow *other = new BWindow(BRect(500, 100, 599, 199), "other", B_TITLED_WINDOW, 0);
    RecordingView *view = new RecordingView(other->Bounds(), "view", make_color(1, 2, 3));
    other->AddChild(view);
    ASSERT_TRUE(test_window::show_and_settle(other));
    test_window::move(window, BPoint(12, 34));
    // This later move, with a button down, must change neither the position nor the buttons kept
    // for the first window.
    test_window::move(other, BPoint(56, 78), B_SECONDARY_MOUSE_BUTTON);
    BPoint where;
    uint32 buttons = 0;
    ASSERT_TRUE(window->Lock());
    right->GetMouse(&where, &buttons);
    window->Unlock();
    EXPECT_EQ(where, BPoint(12 - 150, 34));  // in the right view's own coordinates
    EXPECT_EQ(buttons, 0u);
    ASSERT_TRUE(other->Lock());
    view->GetMouse(&where, &buttons);
    other->Unlock();
    EXPECT_EQ(where, BPoint(56, 78));
    EXPECT_EQ(buttons, (uint32)B_SECONDARY_MOUSE_BUTTON);
    // TearDown knows just the fixture's own window, so this one is closed here.
    test_window::quit(other);
}

TEST_F(WindowInput, WheelGoesToTheViewUnderThePointer)
{
    // The wheel call carries no position, so the pointer has to be placed first.
    test_window::move(window, BPoint(200, 50));
    ASSERT_EQ(inject::inject_wheel(window, 0, 2), B_OK);  // away from the user: up
    test_window::settle(window);
    std::vector<view_event> got = right->Events(view_event::MESSAGE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, (uint32)B_MOUSE_WHEEL_CHANGED);
    // The sign turns round on the way: 2 steps up go in and -2 comes out.
    EXPECT_EQ(got[0].wheelY, -2.0f);
    EXPECT_EQ(got[0].wheelX, 0.0f);
    // The left view has the focus, which must not matter for the wheel.
    EXPECT_EQ(left->Count(view_event::MESSAGE), 0);
}

TEST_F(WindowInput, DroppedFilesArriveAsRefsAtTheViewUnderThePointer)
{
    // A writable array, because mkstemp replaces the X characters in place with the name it
    // picked.
    char path[] = "/tmp/ondle-drop-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    test_window::move(window, BPoint(200, 50));
    ASSERT_EQ(inject::inject_drop(window, {path, "/nonexistent/folder/file"}), B_OK);
    test_window::settle(window);
    // Removed after the window has settled. The file must still exist while the drop is turned
    // into refs, or it would be left out like the second path.
    unlink(path);
    std::vector<view_event> got = right->Events(view_event::MESSAGE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, (uint32)B_SIMPLE_DATA);
    EXPECT_EQ(got[0].refs, 1);  // the path that names nothing is left out
    EXPECT_EQ(got[0].firstRef, path);
}

}  // namespace
