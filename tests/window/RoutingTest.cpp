// OndleWindow::MessageReceived: every route as a table of cases (message in; what reached the
// document, the application or the status bar, with the fields added in order).

#include <gtest/gtest.h>

#include <string>

#include "kit/app/AppDefs.h"
#include "kit/interface/TextView.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "store/zr_list.h"
#include "support/WindowFixture.h"
#include "document/DoMsg.h"
#include "render/ViewBase.h"
#include "syntax/Schemes.h"
#include "window/StatusView.h"

using namespace window_test;

namespace {

// Posts messages to a window built on a recording document and checks where each one ends up: in
// the document's inbox, in the application's inbox, or in the window's own state and status bar.
// One test walks the table of routes in order, with the destination choosing the inbox to read and
// the field names to expect; the other tests take up routes whose outcome depends on fields, focus
// or missing data. A check posts first, then calls Sync so that the window has handled the
// message, and only then reads. Window state is read under the window's lock and document state
// under the document's. Where a test claims that nothing arrived, Settle(doc) comes before the
// look into the inbox.
enum Dest { kDoc, kDocText, kAppDocFirst, kAppWindowFirst, kAppUnchanged, kNowhere };

// One message and its expected outcome. A null status makes the loop skip the comparison of the
// message field for that row.
struct Route {
    uint32 what;
    Dest dest;
    const char *status;  // the status bar's message afterwards, or null: unchanged
};

// The rows are posted to one window in this order, so state carries over from row to row.
// CMD_SCROLL_BAR stands twice for that reason: the first turns the bar on, the second turns it off
// again, and swapping their texts would fail.
const Route kRoutes[] = {
    {CMD_FIND_SELECTION, kDoc, nullptr},
    {CMD_DESELECT_ALL, kDoc, nullptr},
    {CMD_INDENT, kDoc, nullptr},
    {CMD_UNDENT, kDoc, nullptr},
    {CMD_QUOTE, kDoc, nullptr},
    {CMD_UNQUOTE, kDoc, nullptr},
    {CMD_UNDO, kDoc, nullptr},
    {MSG_REDO, kDoc, nullptr},
    {CMD_KILL, kDoc, nullptr},
    {CMD_REVERT, kDoc, nullptr},
    {CMD_BROWSE, kDoc, nullptr},
    {CMD_LAUNCH, kDoc, nullptr},
    {CMD_TERMHIRE, kDoc, nullptr},
    {CMD_SET_MIME, kDoc, nullptr},
    {CMD_SAVE, kDoc, nullptr},
    {CMD_SAVE_AS, kDoc, nullptr},
    {CMD_SHELL_MODE, kDoc, nullptr},
    {B_SELECT_ALL, kDoc, nullptr},
    {B_CUT, kDoc, nullptr},
    {B_COPY, kDoc, nullptr},
    {B_PASTE, kDoc, nullptr},
    {CMD_FIND_FORWARD, kDocText, nullptr},
    {CMD_FIND_BACKWARD, kDocText, nullptr},
    {CMD_REPLACE, kDocText, nullptr},
    {CMD_NEXT_ERROR, kAppDocFirst, nullptr},
    {CMD_RESET_ERRORS, kAppDocFirst, nullptr},
    {CMD_NEW_DOC, kAppDocFirst, nullptr},
    {CMD_DISCARD, kAppDocFirst, nullptr},
    {CMD_OPEN_SUFFIX, kAppDocFirst, nullptr},
    {CMD_OPEN_SELECTION, kAppDocFirst, nullptr},
    {MSG_NEXT_DOC, kAppDocFirst, nullptr},
    {MSG_PREV_DOC, kAppDocFirst, nullptr},
    {CMD_SAVE_ALL, kAppDocFirst, nullptr},
    {CMD_SAVE_CHANGED, kAppDocFirst, nullptr},
    {MSG_SHOW_DOC, kAppDocFirst, nullptr},
    {MSG_PREV_WINDOW, kAppWindowFirst, nullptr},
    {CMD_SWITCH_WINDOW, kAppWindowFirst, nullptr},
    {CMD_OPEN_PANEL, kAppWindowFirst, nullptr},
    {CMD_NEW_WINDOW, kAppWindowFirst, nullptr},
    {B_SIMPLE_DATA, kAppWindowFirst, nullptr},
    {CMD_MAKE, kAppWindowFirst, "Making\u2026"},
    {CMD_MAKE_RUN, kAppWindowFirst, "Running\u2026"},
    {B_ABOUT_REQUESTED, kAppUnchanged, "About ONDLE"},
    {B_MODIFIERS_CHANGED, kNowhere, nullptr},
    {CMD_SMOOTH_SCROLL, kNowhere, nullptr},
    {CMD_MESSAGES, kNowhere, nullptr},
    {CMD_SCROLL_BAR, kNowhere, "ScrollBar Enabled"},
    {CMD_SCROLL_BAR, kNowhere, "ScrollBar Disabled"},
    {MSG_SYSTEM_FONTS_CHANGED, kNowhere, "System Fonts Changed"},
};

// The index picks among several pointers stored under one name. A missing entry comes back as
// null, which then fails the comparison with the expected window or document.
void *PointerAt(const BMessage &m, const char *name, int32 index)
{
    void *p = nullptr;
    m.FindPointer(name, index, &p);
    return p;
}

class Routing : public testing::Test {
protected:
    // Emptying the application's inbox last drops whatever arrived before or during the window's
    // creation, so a test sees only what its own messages caused.
    void SetUp() override
    {
        doc = NewDoc("some text\n");
        win = NewWindow(doc);
        App()->inbox.TakeAll();
    }
    // The window goes first, while the document it shows still exists.
    void TearDown() override
    {
        EndWindow(win);
        EndDoc(doc);
    }
    // The fields belong to the window, so the test's thread may change them only while holding the
    // window's lock.
    void SetSearch(const char *search, const char *replace)
    {
        win->Lock();
        win->status->SetSearch(search);
        win->status->SetReplace(replace);
        win->Unlock();
    }

    RecordingDoc *doc = nullptr;
    TestWindow *win = nullptr;
};

}  // namespace

TEST_F(Routing, EveryRowOfTheTable)
{
    // The search text must not be empty, or the two find rows would be cancelled instead of
    // reaching the document. The replace text is empty on purpose: CMD_REPLACE is sent all the
    // same.
    SetSearch("needle", "");
    for (const Route &r : kRoutes) {
        SCOPED_TRACE(testing::Message() << std::hex << r.what);
        win->PostMessage(r.what);
        ASSERT_TRUE(win->Sync());
        switch (r.dest) {
        case kDoc: {
            auto got = doc->inbox.WaitFor(r.what);
            ASSERT_NE(got, nullptr);
            // The names are compared in the order they were added, so this checks the order of the
            // fields as well as their presence.
            EXPECT_EQ(FieldNames(*got), "OWin");
            EXPECT_EQ(PointerAt(*got, "OWin", 0), win);
            break;
        }
        case kDocText: {
            auto got = doc->inbox.WaitFor(r.what);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(FieldNames(*got), "OWin Text");
            EXPECT_EQ(PointerAt(*got, "OWin", 0), win);
            // Starts as a text that no row expects, so a "Text" field that cannot be read is not
            // mistaken for the empty replace text.
            const char *text = "?";
            got->FindString("Text", &text);
            EXPECT_STREQ(text, r.what == CMD_REPLACE ? "" : "needle");
            break;
        }
        case kAppDocFirst:
        case kAppWindowFirst: {
            auto got = App()->inbox.WaitFor(r.what);
            ASSERT_NE(got, nullptr);
            // Both groups carry the same two pointers; only the order differs, depending on
            // whether the document or the window was added first.
            EXPECT_EQ(FieldNames(*got), r.dest == kAppDocFirst ? "Buff OWin" : "OWin Buff");
            EXPECT_EQ(PointerAt(*got, "OWin", 0), win);
            EXPECT_EQ(PointerAt(*got, "Buff", 0), doc);
            break;
        }
        case kAppUnchanged: {
            auto got = App()->inbox.WaitFor(r.what);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(FieldNames(*got), "");
            break;
        }
        // There is no message to wait for here. One that was forwarded by mistake stays in an
        // inbox and is reported by the loops at the end.
        case kNowhere:
            break;
        }
        if (r.status != nullptr) {
            EXPECT_EQ(FieldText(win, "Message"), r.status);
        }
    }
    // Nothing else reached the document or the application.
    ASSERT_TRUE(Settle(doc));
    // This relies on WaitFor having taken each expected message out of its inbox, so whatever is
    // left was sent twice or to the wrong place.
    for (const BMessage &m : doc->inbox.TakeAll())
        ADD_FAILURE() << "document got " << std::hex << m.what;
    for (const BMessage &m : App()->inbox.TakeAll())
        ADD_FAILURE() << "application got " << std::hex << m.what;
}

// The window adds its own document even when the message already names one. "Buff" then holds two
// pointers, the named document at index 0 and the window's at index 1, while FieldNames still
// lists the name once.
TEST_F(Routing, ADocumentNamedByTheItemStaysFirst)
{
    RecordingDoc *other = NewDoc();
    BMessage show(MSG_SHOW_DOC);
    show.AddPointer("Buff", other);
    win->PostMessage(&show);
    auto got = App()->inbox.WaitFor(MSG_SHOW_DOC);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(FieldNames(*got), "Buff OWin");
    EXPECT_EQ(PointerAt(*got, "Buff", 0), other);
    EXPECT_EQ(PointerAt(*got, "Buff", 1), doc);
    EXPECT_EQ(PointerAt(*got, "OWin", 0), win);
    // TearDown ends only the fixture's document, so this one has to be ended here.
    EndDoc(other);
}

TEST_F(Routing, EmptySearchCancelsTheFind)
{
    SetSearch("", "");
    for (uint32 what : {CMD_FIND_FORWARD, CMD_FIND_BACKWARD}) {
        win->Lock();
        // The focus is put in the search field on each round; otherwise finding it on the editing
        // view afterwards would prove nothing.
        win->status->search->MakeFocus(true);
        win->Unlock();
        win->PostMessage(what);
        ASSERT_TRUE(win->Sync());
        EXPECT_EQ(FieldText(win, "Message"), "Find Cancelled");
        win->Lock();
        EXPECT_EQ(win->CurrentFocus(), win->editView);
        win->Unlock();
    }
    ASSERT_TRUE(Settle(doc));
    EXPECT_FALSE(doc->inbox.Has(CMD_FIND_FORWARD));
    EXPECT_FALSE(doc->inbox.Has(CMD_FIND_BACKWARD));
}

// Each message is posted once with "Text" and once without. Had the second post cleared the field,
// the texts checked at the end would be gone.
TEST_F(Routing, StatusTextAndSearchText)
{
    BMessage text(MSG_STATUS_TEXT);
    text.AddString("Text", "Saved");
    win->PostMessage(&text);
    // Without "Text" nothing changes.
    win->PostMessage(MSG_STATUS_TEXT);
    BMessage search(MSG_SET_SEARCH);
    search.AddString("Text", "found me");
    win->PostMessage(&search);
    win->PostMessage(MSG_SET_SEARCH);
    ASSERT_TRUE(win->Sync());
    EXPECT_EQ(FieldText(win, "Message"), "Saved");
    EXPECT_EQ(FieldText(win, "Search"), "found me");
}

// DoMsg is called from the test's thread without the window's lock, and the text is read only
// after Sync. A format without a conversion, such as "Saved" with 3, shows no number.
TEST_F(Routing, DoMsgFromAnotherThread)
{
    struct Case { const char *format; int32 value; std::string shown; } cases[] = {
        {"Line %d", 7, "Line 7"},
        {"Saved", 3, "Saved"},
        {"%d bytes Copied", -12, "-12 bytes Copied"},
    };
    for (const Case &c : cases) {
        DoMsg(win, c.format, c.value);
        ASSERT_TRUE(win->Sync());
        EXPECT_EQ(FieldText(win, "Message"), c.shown);
    }
    // A text of more than 511 bytes is cut to 511.
    std::string lng(700, 'x');
    DoMsg(win, lng.c_str(), 0);
    ASSERT_TRUE(win->Sync());
    EXPECT_EQ(FieldText(win, "Message"), std::string(511, 'x'));
    // A null window must be accepted and the call must simply return; there is no field to check
    // afterwards.
    DoMsg(nullptr, "nothing", 0);
}

TEST_F(Routing, CutCopyPasteStayInAFocusedField)
{
    SetSearch("search words", "");
    win->Lock();
    win->status->search->MakeFocus(true);
    // Characters 0 to 7 are "search " with its space, so the cut leaves "words". Pasting at
    // position 0 then restores "search words", which shows that the cut text went to the
    // clipboard.
    win->status->search->Select(0, 7);
    win->Unlock();
    win->PostMessage(B_CUT);
    ASSERT_TRUE(win->Sync());
    EXPECT_EQ(FieldText(win, "Search"), "words");
    win->Lock();
    win->status->search->Select(0, 0);
    win->Unlock();
    win->PostMessage(B_PASTE);
    ASSERT_TRUE(win->Sync());
    EXPECT_EQ(FieldText(win, "Search"), "search words");
    ASSERT_TRUE(Settle(doc));
    EXPECT_FALSE(doc->inbox.Has(B_CUT));
    EXPECT_FALSE(doc->inbox.Has(B_PASTE));
}

TEST_F(Routing, CursorColourAndBackground)
{
    // The expected place is 140 + 4 * n, with n the option held to 0..3: 1 gives 144, 9 counts as
    // 3 and gives 152, -2 counts as 0 and gives 140. The last row depends on the one before it,
    // whose 148 must survive.
    struct Case { int32 option; bool present; int32 place; const char *shown; } cursors[] = {
        {1, true, 144, "Red Cursor"},
        {9, true, 152, "Blue Cursor"},
        {-2, true, 140, "Black Cursor"},
        {2, true, 148, "Green Cursor"},
        {0, false, 148, "Green Cursor"},  // without "Option" nothing changes
    };
    for (const Case &c : cursors) {
        SCOPED_TRACE(c.option);
        BMessage m(CMD_CURSOR_COLOUR);
        if (c.present)
            m.AddInt32("Option", c.option);
        win->PostMessage(&m);
        ASSERT_TRUE(win->Sync());
        win->Lock();
        EXPECT_EQ(win->cursorPlace, c.place);
        EXPECT_EQ(win->editView->stats->cursor, c.place);
        win->Unlock();
        EXPECT_EQ(FieldText(win, "Message"), c.shown);
        doc->Lock();
        EXPECT_GE(doc->Pos(c.place), 1);
        doc->Unlock();
    }

    // Options are held to 0..2, so 7 selects 2 and -3 selects 0. Unlike the cursor colour, a
    // missing "Option" does have an effect: the scheme goes from the previous row's 1 back to 0.
    struct Scheme { int32 option; bool present; int32 scheme; } schemes[] = {
        {7, true, 2}, {-3, true, 0}, {1, true, 1}, {0, false, 0},
    };
    for (const Scheme &s : schemes) {
        SCOPED_TRACE(s.option);
        BMessage m(CMD_BACKGROUND);
        if (s.present)
            m.AddInt32("Option", s.option);
        win->PostMessage(&m);
        ASSERT_TRUE(win->Sync());
        win->Lock();
        EXPECT_EQ(win->editView->renderer->scheme, schemetab[s.scheme]);
        win->Unlock();
    }
}

// The three messages touch different settings, so a single Sync after the last is enough before
// all of them are checked.
TEST_F(Routing, DirectionViewModeEncoding)
{
    BMessage dir(CMD_DIRECTION);
    dir.AddInt32("Option", 2);
    win->PostMessage(&dir);
    BMessage view(CMD_VIEW_AS);
    view.AddInt32("Option", 0);
    win->PostMessage(&view);
    BMessage enc(CMD_ENCODING);
    enc.AddInt32("Option", 2);
    win->PostMessage(&enc);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->editView->stats->dir, 2);
    EXPECT_EQ(win->editView->stats->view, 0);
    EXPECT_EQ(win->editView->renderer->mode, 0);
    win->Unlock();
    doc->Lock();
    EXPECT_EQ(doc->encoding, 2);
    // The document holds the window's record again, with the new direction and mode.
    WinStats *copy = nullptr;
    // The list can hold records of several windows, so the right one is found by its win pointer
    // and not by its position.
    for (int32 i = 0; i < doc->stats->count; i++) {
        WinStats *s = static_cast<WinStats *>(doc->stats->ItemV(i));
        if (s->win == win)
            copy = s;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->dir, 2);
    EXPECT_EQ(copy->view, 0);
    doc->Unlock();
}
