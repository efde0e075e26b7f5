// The status bar in a headless window: what the fields show, the keys inside them, the ring of
// fields, line entries, and the message row hidden and shown.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "kit/interface/InterfaceDefs.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "support/WindowFixture.h"
#include "tests/support/window/WindowHarness.h"
#include "window/StatusView.h"
#include "window/SystemFonts.h"

using namespace window_test;

namespace {

// Runs a real status bar in a headless window over a three-line document and checks its fields by
// their text, frames, focus, colours and pixels. Keys go in through the test display server and so
// take the same path as typed ones, while commands are posted straight to the window. What the bar
// asks of the document is read from the document's inbox. Views are touched under the window's
// lock, which is released before Sync, Settle or a wait so that the window can do its work. The
// fixture's helpers name a field by pointer to member, which lets the tables describe moves
// between fields.
class StatusBar : public testing::Test {
protected:
    void SetUp() override
    {
        doc = NewDoc("one\ntwo\nthree\n");
        win = NewWindow(doc);
    }
    void TearDown() override
    {
        EndWindow(win);
        EndDoc(doc);
    }
    // A key typed at the display server; it reaches the focused view as real keys do.
    void Key(const char *combo, const char *text = nullptr)
    {
        test_window::key(win, combo, text);
        ASSERT_TRUE(win->Sync());
    }
    void Focus(STextView *StatusView::*field)
    {
        win->Lock();
        (win->status->*field)->MakeFocus(true);
        win->Unlock();
    }
    // The pointer is read under the lock but used after it is released, so callers only compare
    // it.
    BView *Focused()
    {
        win->Lock();
        BView *v = win->CurrentFocus();
        win->Unlock();
        return v;
    }
    // Fetches the view's pointer without locking; a caller that reads its selection or text takes
    // the window's lock itself.
    STextView *Field(STextView *StatusView::*field) { return win->status->*field; }

    RecordingDoc *doc = nullptr;
    TestWindow *win = nullptr;
};

}  // namespace

TEST_F(StatusBar, FirstTexts)
{
    // A new window stands at the start of the text: columns are shown counted from 0 and lines
    // from 1.
    EXPECT_EQ(FieldText(win, "XPos"), "0");
    EXPECT_EQ(FieldText(win, "YPos"), "1");
    EXPECT_EQ(FieldText(win, "Search"), "Search String");
    EXPECT_EQ(FieldText(win, "Replace"), "Replace String");
    // ctime's form without its line feed: "Tue Dec 22 11:25:54 2026".
    const std::string date = FieldText(win, "Message");
    // regex_match has to cover the whole string, so a line feed left at the end would fail. The
    // day's first place may be a space, since ctime pads a single digit that way.
    EXPECT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                                  "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}")))
        << date;
}

TEST_F(StatusBar, FieldFramesFollowTheBarWidth)
{
    win->Lock();
    StatusView *bar = win->status;
    const BRect f = win->statusFrame;
    // Half the bar's height is one row, and the fields' frames are relative to the bar. The first
    // two fields have fixed widths; search and replace share the rest equally. With w = 483 the
    // middle is 283, so search runs from 83 to 282 and replace from 284 to 483, leaving one column
    // of the bar between them.
    const float a = (f.bottom - f.top) / 2, w = f.right - f.left;
    struct Case { STextView *field; BRect frame; } cases[] = {
        {bar->xPos, BRect(0, 0, 30, a)},
        {bar->yPos, BRect(32, 0, 81, a)},
        {bar->search, BRect(83, 0, (w + 83) / 2 - 1, a)},
        {bar->replace, BRect((w + 83) / 2 + 1, 0, w, a)},
        {bar->message, BRect(0, a + 1, w, 2 * a)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field->Name());
        EXPECT_EQ(c.field->Frame(), c.frame);
        EXPECT_EQ(c.field->Parent(), bar);
    }
    EXPECT_EQ(bar->Frame(), f);
    win->Unlock();
}

TEST_F(StatusBar, SetPosRewritesOnlyChangedValues)
{
    win->Lock();
    StatusView *bar = win->status;
    // The column is shown as given and the line one higher, so (5, 9) reads "5" and "10".
    bar->SetPos(5, 9);
    EXPECT_STREQ(bar->xPos->Text(), "5");
    EXPECT_STREQ(bar->yPos->Text(), "10");
    // A value typed into a field stays until the cursor moves to another column or line.
    bar->xPos->SetText("77");
    bar->yPos->SetText("88");
    // The same position again: the bar compares with the last position it was given, not with the
    // text in the fields, so 77 and 88 stay.
    bar->SetPos(5, 9);
    EXPECT_STREQ(bar->xPos->Text(), "77");
    EXPECT_STREQ(bar->yPos->Text(), "88");
    // Only the column differs from the last call, so only that field is rewritten and the typed 88
    // survives.
    bar->SetPos(6, 9);
    EXPECT_STREQ(bar->xPos->Text(), "6");
    EXPECT_STREQ(bar->yPos->Text(), "88");
    bar->SetPos(0, 0);
    EXPECT_STREQ(bar->xPos->Text(), "0");
    EXPECT_STREQ(bar->yPos->Text(), "1");
    // Null texts change nothing.
    bar->SetSearch(nullptr);
    bar->SetReplace(nullptr);
    bar->ShowMsg(nullptr);
    EXPECT_STREQ(bar->search->Text(), "Search String");
    win->Unlock();
}

TEST_F(StatusBar, TabShiftTabAndEscapeMoveTheFocus)
{
    // Tab goes round xPos, yPos, search and replace and back to xPos; Shift+Tab goes the other
    // way. The message field is not a stop in any of these moves, but Tab pressed inside it leads
    // to yPos. Escape leaves the ring for the editing view.
    struct Case {
        STextView *StatusView::*from;
        const char *combo;
        STextView *StatusView::*to;  // null: the editing view
    } cases[] = {
        {&StatusView::xPos, "Tab", &StatusView::yPos},
        {&StatusView::yPos, "Tab", &StatusView::search},
        {&StatusView::search, "Tab", &StatusView::replace},
        {&StatusView::replace, "Tab", &StatusView::xPos},
        {&StatusView::xPos, "Shift+Tab", &StatusView::replace},
        {&StatusView::search, "Shift+Tab", &StatusView::yPos},
        {&StatusView::message, "Tab", &StatusView::yPos},
        {&StatusView::search, "Escape", nullptr},
    };
    for (const Case &c : cases) {
        // Each case sets its own starting field, so no row depends on where the previous one
        // ended.
        Focus(c.from);
        Key(c.combo);
        // The cast gives both branches one type, as a field and the editing view are different
        // view classes.
        BView *want = c.to != nullptr ? static_cast<BView *>(Field(c.to)) : win->editView;
        EXPECT_EQ(Focused(), want) << Field(c.from)->Name() << " " << c.combo;
        if (c.to != nullptr) {
            // The reached field's whole text is selected; no tab went into it.
            win->Lock();
            int32 s, e;
            Field(c.to)->GetSelection(&s, &e);
            EXPECT_EQ(s, 0);
            EXPECT_EQ(e, Field(c.to)->TextLength());
            EXPECT_EQ(std::string(Field(c.to)->Text()).find('\t'), std::string::npos);
            win->Unlock();
        }
    }
}

TEST_F(StatusBar, EnterAndFunctionKeysInTheFields)
{
    win->Lock();
    win->status->SetSearch("two");
    win->status->yPos->SetText("3");
    win->Unlock();

    // Enter in the line field goes to that line.
    Focus(&StatusView::yPos);
    // The number is passed on as typed: "3" arrives as Pos 3, still counted from 1.
    Key("Return");
    auto go = doc->inbox.WaitFor(MSG_GOTO_LINE_NUMBER);
    ASSERT_NE(go, nullptr);
    int32 pos = 0;
    go->FindInt32("Pos", &pos);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(Focused(), win->editView);

    // Enter in the search field searches forward with its text; F3 anywhere does too.
    Focus(&StatusView::search);
    Key("Return");
    // This wait takes the first find message out of the inbox, so the next wait can only be met by
    // F3.
    ASSERT_NE(doc->inbox.WaitFor(CMD_FIND_FORWARD), nullptr);
    Focus(&StatusView::replace);
    // F3 is pressed in the replace field, yet the message must carry "two", the text of the search
    // field.
    Key("F3");
    auto f3 = doc->inbox.WaitFor(CMD_FIND_FORWARD);
    ASSERT_NE(f3, nullptr);
    const char *text = nullptr;
    f3->FindString("Text", &text);
    EXPECT_STREQ(text, "two");

    // Enter in the message field and F4 in a field post nothing; none of them edit the text.
    Focus(&StatusView::message);
    Key("Return");
    Focus(&StatusView::search);
    Key("F4");
    // Settling first gives a wrongly posted message time to arrive. The loop after it also
    // requires that the earlier waits have emptied the inbox.
    ASSERT_TRUE(Settle(doc));
    for (const BMessage &m : doc->inbox.TakeAll())
        ADD_FAILURE() << "document got " << std::hex << m.what;
    EXPECT_EQ(FieldText(win, "Search"), "two");
    EXPECT_EQ(FieldText(win, "Message").find('\n'), std::string::npos);

    // Other keys edit the field.
    Focus(&StatusView::search);
    win->Lock();
    // An empty selection at 3 puts the cursor behind "two", so the typed letter is appended and
    // does not replace selected text.
    win->status->search->Select(3, 3);
    win->Unlock();
    Key("S", "s");
    EXPECT_EQ(FieldText(win, "Search"), "twos");
}

TEST_F(StatusBar, LineEntries)
{
    // A line of 0 means that no jump may be posted. Leading digits count, so "12abc" gives 12;
    // text without a number and values below 1 are dropped; 99999999999 does not fit an int32 and
    // is held at INT32_MAX. A column entry posts nothing even with a good number.
    struct Case { uint32 what; const char *data; int32 line; } cases[] = {
        {MSG_LINE_ENTERED, "0", 0},
        {MSG_LINE_ENTERED, "-5", 0},
        {MSG_LINE_ENTERED, "abc", 0},
        {MSG_LINE_ENTERED, "12abc", 12},
        {MSG_LINE_ENTERED, "99999999999", INT32_MAX},
        {MSG_COLUMN_ENTERED, "12", 0},
        {MSG_LINE_ENTERED, nullptr, 0},
        {MSG_LINE_ENTERED, "7", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data ? c.data : "(none)");
        // The keyboard starts in the line field on every round, so that its return to the text can
        // be seen, also after an entry that was refused.
        Focus(&StatusView::yPos);
        BMessage m(c.what);
        if (c.data != nullptr)
            m.AddString("Data", c.data);
        win->PostMessage(&m);
        ASSERT_TRUE(win->Sync());
        ASSERT_TRUE(Settle(doc));
        // When no message is expected the wait is 0: the document has already settled, so one look
        // is enough. The long limit applies only to a message that must come.
        auto got = doc->inbox.WaitFor(MSG_GOTO_LINE_NUMBER, c.line ? 60000000 : 0);
        if (c.line == 0) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            int32 pos = 0;
            void *owin = nullptr;
            got->FindInt32("Pos", &pos);
            got->FindPointer("OWin", &owin);
            EXPECT_EQ(pos, c.line);
            EXPECT_EQ(owin, win);
        }
        // Every entry with "Data" gives the keyboard back to the text.
        if (c.data != nullptr) {
            EXPECT_EQ(Focused(), win->editView);
        }
    }
    // MSG_GOTO_LINE_IN shows the named document first.
    RecordingDoc *other = NewDoc("a\nb\n");
    BMessage in(MSG_GOTO_LINE_IN);
    in.AddPointer("Buff", other);
    in.AddString("Data", "2");
    win->PostMessage(&in);
    ASSERT_NE(other->inbox.WaitFor(MSG_GOTO_LINE_NUMBER), nullptr);
    win->Lock();
    EXPECT_EQ(win->MyBuff(), other);
    EXPECT_EQ(win->editView->doc, other);
    // The fixture's document is put back before the other one is ended, so the window never shows
    // an ended document and TearDown finds the pair it created.
    win->ChangeBuff(doc);
    win->Unlock();
    EndDoc(other);
}

TEST_F(StatusBar, HidingTheMessageRowGrowsTheView)
{
    win->Lock();
    font_height fh;
    PlainFont2().GetHeight(&fh);
    // The height of one row, taken from the font. An ascent of 11.2 gives 21: the bar with two
    // rows then spans 41, with one row 20, and the view's bottom moves down by 21 when the message
    // row is hidden.
    const float s = ceilf(fh.ascent + 9);
    const BRect view = win->viewFrame, bar = win->statusFrame;
    // The frames are inclusive: a bar S rows of pixels high spans S - 1.
    EXPECT_EQ(bar.bottom - bar.top, 2 * s - 1);
    win->Unlock();

    win->PostMessage(CMD_MESSAGES);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->messagesShown, 0);
    EXPECT_EQ(win->statusFrame.bottom - win->statusFrame.top, s - 1);
    EXPECT_EQ(win->viewFrame.bottom, view.bottom + s);
    EXPECT_EQ(win->editView->Frame(), win->viewFrame);
    EXPECT_EQ(win->status->Frame(), win->statusFrame);
    // Hiding detaches the message field from the bar but keeps the object, which is attached again
    // below.
    EXPECT_EQ(win->status->message->Parent(), nullptr);
    win->Unlock();

    // The same command toggles the row back. The frames must match the saved ones exactly, so that
    // repeated toggling does not make the view drift.
    win->PostMessage(CMD_MESSAGES);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->viewFrame, view);
    EXPECT_EQ(win->statusFrame, bar);
    EXPECT_EQ(win->status->message->Parent(), win->status);
    const float a = (bar.bottom - bar.top) / 2;
    EXPECT_EQ(win->status->message->Frame(), BRect(0, a + 1, bar.right - bar.left, 2 * a));
    win->Unlock();
}

TEST_F(StatusBar, HorizontalBarShownAndHidden)
{
    win->Lock();
    const BRect view = win->viewFrame;
    // The bar object exists from the start but belongs to no window until it is shown. Showing it
    // takes 14 from the bottom of the view, and hiding it gives them back.
    EXPECT_EQ(win->hBar->Window(), nullptr);
    win->Unlock();
    win->PostMessage(CMD_SCROLL_BAR);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->hBarShown, 1);
    EXPECT_EQ(win->viewFrame.bottom, view.bottom - 14);
    EXPECT_EQ(win->hBar->Window(), win);
    EXPECT_EQ(win->hBar->Frame(), win->hBarFrame);
    win->Unlock();
    win->PostMessage(CMD_SCROLL_BAR);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->hBar->Window(), nullptr);
    EXPECT_EQ(win->viewFrame, view);
    win->Unlock();
}

TEST_F(StatusBar, FieldColours)
{
    win->Lock();
    EXPECT_EQ(win->status->ViewColor(), STATUS_BAR_GREY);
    EXPECT_EQ(win->status->search->ViewColor(), STATUS_FIELD);
    win->status->search->MakeFocus(true);
    EXPECT_EQ(win->status->search->ViewColor(), STATUS_FOCUSED);
    // Moving the focus to another field must also restore the colour of the field that lost it.
    win->status->replace->MakeFocus(true);
    EXPECT_EQ(win->status->search->ViewColor(), STATUS_FIELD);
    win->Unlock();
}

TEST_F(StatusBar, FieldBordersOnTheScreen)
{
    using test_window::rgb;
    win->Lock();
    win->status->search->MakeFocus(true);
    // Field frames are relative to the bar while pixels are read at window points, so each frame
    // is shifted by the bar's corner.
    const BPoint bar = win->status->Frame().LeftTop();
    const BRect x = win->status->xPos->Frame().OffsetByCopy(bar.x, bar.y);
    const BRect s = win->status->search->Frame().OffsetByCopy(bar.x, bar.y);
    win->Unlock();
    // Drawing has to be finished before pixels are read; otherwise the screen could still show
    // search without its focus frame.
    ASSERT_TRUE(test_window::settle(win));
    // The xPos field stands for the unfocused look and search for the focused one. The "bar" point
    // lies one column right of xPos: that field ends at 30 and the next starts at 32, so column 31
    // shows the bar itself.
    struct Case { const char *where; BPoint at; uint32 colour; } cases[] = {
        // An unfocused field: grey top edge, white line under it and down its left side, its
        // own grey background inside.
        {"top edge", BPoint(x.left + 20, x.top), rgb(152, 152, 152)},
        {"white line", BPoint(x.left + 20, x.top + 1), rgb(255, 255, 255)},
        {"left side", BPoint(x.left, x.top + 6), rgb(255, 255, 255)},
        {"inside", BPoint(x.right - 2, x.bottom - 1), rgb(219, 219, 219)},
        // The focused field: a blue frame under the grey top edge around white.
        {"focused top edge", BPoint(s.left + 40, s.top), rgb(152, 152, 152)},
        {"focus frame top", BPoint(s.left + 40, s.top + 1), rgb(0, 0, 229)},
        {"focus frame left", BPoint(s.left, s.top + 6), rgb(0, 0, 229)},
        {"focus frame bottom", BPoint(s.left + 40, s.bottom), rgb(0, 0, 229)},
        {"focused inside", BPoint(s.right - 3, s.bottom - 2), rgb(255, 255, 255)},
        // The bar between two fields.
        {"bar", BPoint(x.right + 1, x.top + 4), rgb(152, 152, 152)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(test_window::screen_pixel(win, c.at), c.colour)
            << c.where << " at " << c.at.x << "," << c.at.y;
}

TEST_F(StatusBar, SystemFontsChanged)
{
    // A copy of the current font, needed for the way back: the font setting is not tied to this
    // window and would otherwise carry over into later tests.
    const BFont old = PlainFont2();
    BFont big(old);
    big.SetSize(old.Size() + 10);
    SetSystemFonts2(&big, nullptr, nullptr);
    // The test posts the notice itself; it is this message that makes the window measure again and
    // refit its bar.
    win->PostMessage(MSG_SYSTEM_FONTS_CHANGED);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    font_height fh;
    big.GetHeight(&fh);
    // The same row height as for the old font, now from the larger ascent, so the two-row bar must
    // again span 2 * s - 1.
    const float s = ceilf(fh.ascent + 9);
    EXPECT_EQ(win->statusFrame.bottom - win->statusFrame.top, 2 * s - 1);
    EXPECT_EQ(win->status->Frame(), win->statusFrame);
    STextView *fields[4] = {win->status->xPos, win->status->yPos, win->status->search,
                            win->status->replace};
    for (STextView *field : fields) {
        BFont font;
        field->GetFontAndColor(&font, nullptr);
        EXPECT_EQ(font.Size(), big.Size()) << field->Name();
    }
    win->Unlock();
    EXPECT_EQ(FieldText(win, "Message"), "System Fonts Changed");
    SetSystemFonts2(&old, nullptr, nullptr);
}
