// The PRIMARY selection: the document's selection is offered as PRIMARY on the window's pulse
// (an empty one leaves the last offering), and a middle click over the text pastes PRIMARY at
// the click; the CLIPBOARD and the left button are left as they are.

#include <gtest/gtest.h>

#include <string>

#include "kit/app/AppDefs.h"
#include "kit/app/Clipboard.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/WindowFields.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "support/WindowFixture.h"
#include "tests/support/ClipboardText.h"
#include "window/StatusView.h"

using namespace window_test;

namespace {

class Primary : public testing::Test {
protected:
    void SetUp() override
    {
        doc = NewDoc("alpha beta\ngamma delta\n");
        win = NewWindow(doc);
        ASSERT_TRUE(win->Sync());
        SetClipboardText("on the clipboard");
        SetClipboardText("", &primary);
        doc->inbox.TakeAll();
    }
    void TearDown() override
    {
        EndWindow(win);
        EndDoc(doc);
    }
    void Select(int32 from, int32 to)
    {
        doc->Lock();
        doc->MoveTo(Buff::kSelStart, from);
        doc->MoveTo(Buff::kSelEnd, to);
        doc->Unlock();
    }
    void Pulse()
    {
        BMessage pulse(B_PULSE);
        win->PostMessage(&pulse);
        ASSERT_TRUE(win->Sync());
    }
    // A button press at a window point.
    void Press(BPoint where, int32 buttons)
    {
        BMessage down(B_MOUSE_DOWN);
        add_point(&down, "where", where);
        down.AddInt32("buttons", buttons);
        down.AddInt32("modifiers", 0);
        down.AddInt32("clicks", 1);
        win->PostMessage(&down);
        BMessage up(B_MOUSE_UP);
        add_point(&up, "where", where);
        up.AddInt32("buttons", 0);
        up.AddInt32("modifiers", 0);
        win->PostMessage(&up);
        ASSERT_TRUE(win->Sync());
        ASSERT_TRUE(Settle(doc));
    }
    // The window point over the start of the text's second line.
    BPoint SecondLine()
    {
        win->Lock();
        BMapView *view = win->editView;
        BPoint inView(4 - view->origin.x + 1, view->lineHeight * 1.5f - view->origin.y);
        BPoint p = win->ConvertFromScreen(view->ConvertToScreen(inView));
        win->Unlock();
        return p;
    }

    BClipboard primary{"primary"};
    RecordingDoc *doc = nullptr;
    TestWindow *win = nullptr;
};

TEST_F(Primary, SelectionIsOfferedAndEmptySelectionKeepsTheLastOffer)
{
    Select(7, 11);  // "beta"
    Pulse();
    EXPECT_EQ(ClipboardText(&primary), "beta");
    // Changed selection, changed offer; the clipboard never moves.
    Select(12, 17);  // "gamma"
    Pulse();
    EXPECT_EQ(ClipboardText(&primary), "gamma");
    Select(5, 5);
    Pulse();
    EXPECT_EQ(ClipboardText(&primary), "gamma");
    // Someone else offers something: an unchanged selection is not offered again over it.
    SetClipboardText("from elsewhere", &primary);
    Pulse();
    EXPECT_EQ(ClipboardText(&primary), "from elsewhere");
    EXPECT_EQ(ClipboardText(), "on the clipboard");
}

TEST_F(Primary, MiddleClickPastesPrimaryAtTheClick)
{
    SetClipboardText("pasted ", &primary);
    Press(SecondLine(), B_TERTIARY_MOUSE_BUTTON);
    auto place = doc->inbox.WaitFor(MSG_PLACE);
    ASSERT_NE(place, nullptr);
    int32 where = 0, code = 0;
    place->FindInt32(FIELD_PLACE, &where);
    place->FindInt32(FIELD_CODE, &code);
    EXPECT_EQ(where, 12);  // the start of "gamma"
    EXPECT_EQ(code, (int32)PLACE_ALL);
    auto insert = doc->inbox.WaitFor(MSG_INSERT_TEXT);
    ASSERT_NE(insert, nullptr);
    const char *text = nullptr;
    insert->FindString(FIELD_TEXT, &text);
    EXPECT_STREQ(text, "pasted ");
    EXPECT_EQ(ClipboardText(), "on the clipboard");
}

TEST_F(Primary, NothingOfferedOrTheLeftButtonInsertsNothing)
{
    // With PRIMARY empty a middle click does nothing at all, not even move the cursor.
    Press(SecondLine(), B_TERTIARY_MOUSE_BUTTON);
    EXPECT_FALSE(doc->inbox.Has(MSG_PLACE));
    EXPECT_FALSE(doc->inbox.Has(MSG_INSERT_TEXT));
    // The left button keeps its rules: it places the cursor, and pastes nothing.
    SetClipboardText("pasted ", &primary);
    Press(SecondLine(), B_PRIMARY_MOUSE_BUTTON);
    EXPECT_TRUE(doc->inbox.Has(MSG_PLACE));
    EXPECT_FALSE(doc->inbox.Has(MSG_INSERT_TEXT));
}

}  // namespace
