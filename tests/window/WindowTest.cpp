// OndleWindow itself: what construction makes, the cursor place by window number, keys relayed
// by the keyboard relay program, the close box, activation, zoom, scrolling to a position and a
// screen change.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/interface/MenuBar.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "support/WindowFixture.h"
#include "tests/support/window/WindowHarness.h"
#include "window/StatusView.h"

using namespace window_test;

namespace {

// Runs a live window against a recording document and application, which keep what they are sent
// in inboxes, so a test can check both what the window did itself and what it asked others to do.
// A test posts a message or calls the window directly, lets the queue run dry with Sync, then
// reads the window's fields under its lock or waits on an inbox. Documents have locks of their
// own, and the tests here hold one lock at a time. A test that moves the window to a second
// document moves it back before that document ends, since the fixture tears down the first pair.
class Window : public testing::Test {
protected:
    void SetUp() override
    {
        doc = NewDoc("alpha beta\ngamma\n");
        win = NewWindow(doc);
        // Anything already in the application's inbox could satisfy a later WaitFor meant for this
        // window.
        App()->inbox.TakeAll();
    }
    void TearDown() override
    {
        // The window goes first, as its view still points at the document.
        EndWindow(win);
        EndDoc(doc);
    }
    RecordingDoc *doc = nullptr;
    TestWindow *win = nullptr;
};

}  // namespace

TEST_F(Window, ConstructionMakesItsParts)
{
    win->Lock();
    EXPECT_EQ(win->Type(), B_DOCUMENT_WINDOW);
    EXPECT_STREQ(win->Title(), "Ondle");
    EXPECT_EQ(win->title[0], '\0');
    EXPECT_EQ(win->PulseRate(), 500000);
    EXPECT_EQ(win->MyBuff(), doc);
    EXPECT_EQ(win->editView->doc, doc);
    // The horizontal bar is made but not shown: hBar has its name below all the same.
    EXPECT_EQ(win->hBarShown, 0);
    EXPECT_EQ(win->messagesShown, 1);
    EXPECT_NE(win->drawThread, 0);
    EXPECT_GT(win->editView->visPair, 0);
    char name[32];
    // The number in the name keeps the ports of several windows apart, so find_port answers this
    // window's.
    snprintf(name, sizeof name, "#%d DrawPort", (int)win->number);
    EXPECT_EQ(find_port(name), win->port);
    EXPECT_STREQ(win->menuBar->Name(), "TopMenu");
    EXPECT_STREQ(win->status->Name(), "StView");
    EXPECT_STREQ(win->vBar->Name(), "ScrV");
    EXPECT_STREQ(win->hBar->Name(), "ScrH");
    EXPECT_EQ(win->FindView("ONDLE:BMView"), win->editView);
    EXPECT_EQ(win->CurrentFocus(), win->editView);
    // The frames of the layout, and the views placed on them.
    const BRect b = win->Bounds();
    const float m = win->menuBar->Bounds().Height();
    EXPECT_EQ(win->viewFrame.top, m + 1);
    // Rectangle edges are inclusive, so the view and the vertical bar meet without sharing a
    // column. With a width of 799 the view ends at 785 and the bar runs from 786 to 800, one
    // column past the window's edge.
    EXPECT_EQ(win->viewFrame.right, b.Width() - 14);
    EXPECT_EQ(win->statusFrame.bottom, b.Height());
    EXPECT_EQ(win->vBarFrame, BRect(b.Width() - 13, m + 1, b.Width() + 1, b.Height() - 14));
    EXPECT_EQ(win->editView->Frame(), win->viewFrame);
    EXPECT_EQ(win->status->Frame(), win->statusFrame);
    EXPECT_EQ(win->vBar->Frame(), win->vBarFrame);
    float minW, maxW, minH, maxH;
    win->GetSizeLimits(&minW, &maxW, &minH, &maxH);
    EXPECT_EQ(minW, 240);
    EXPECT_EQ(maxW, 30000);
    // Height() is one less than the number of rows, hence the + 1 for the status bar but not for
    // the menu bar's m.
    EXPECT_EQ(minH, 2 * (win->statusFrame.Height() + 1) + 2 * m);
    win->Unlock();
    EXPECT_TRUE(OndleWindow::IsLive(win));
}

TEST_F(Window, CursorPlaceFollowsTheWindowNumber)
{
    // Five windows are one more than the four places, so the places wrap whatever number the first
    // one gets.
    std::vector<TestWindow *> more;
    for (int i = 0; i < 5; i++)
        more.push_back(NewWindow(doc));
    for (size_t i = 0; i < more.size(); i++) {
        TestWindow *w = more[i];
        // Numbers 1 to 4 give 140, 144, 148 and 152; number 5 gives 140 again.
        EXPECT_EQ(w->cursorPlace, 140 + 4 * ((w->number - 1) % 4));
        EXPECT_EQ(w->editView->stats->cursor, w->cursorPlace);
        if (i > 0) {
            EXPECT_EQ(w->number, more[i - 1]->number + 1);
        }
    }
    // The fifth window after one uses the same place again.
    EXPECT_EQ(more[4]->cursorPlace, more[0]->cursorPlace);
    EXPECT_NE(more[1]->cursorPlace, more[0]->cursorPlace);
    for (TestWindow *w : more)
        EndWindow(w);
}

TEST_F(Window, RelayedKeys)
{
    win->Lock();
    // The text that the relayed find must carry along, checked in the loop below.
    win->status->SetSearch("gamma");
    win->Unlock();
    // toApp picks the inbox to look in: the application's for changing documents and for making,
    // the document's for the rest.
    struct Case { int32 rawChar; uint32 what; bool toApp; } commands[] = {
        {RELAY_CUT, B_CUT, false},
        {RELAY_COPY, B_COPY, false},
        {RELAY_PASTE, B_PASTE, false},
        {RELAY_KILL, CMD_KILL, false},
        {RELAY_FIND_AGAIN, CMD_FIND_FORWARD, false},
        {RELAY_FIND_SELECTION, CMD_FIND_SELECTION, false},
        {RELAY_SAVE, CMD_SAVE, false},
        {RELAY_PREV_DOC, MSG_PREV_DOC, true},
        {RELAY_NEXT_DOC, MSG_NEXT_DOC, true},
        {RELAY_MAKE, CMD_MAKE, true},
        {RELAY_MAKE_RUN, CMD_MAKE_RUN, true},
    };
    for (const Case &c : commands) {
        SCOPED_TRACE(c.rawChar);
        BMessage relay(MSG_RELAY_KEY);
        // Commands come with bytes as well; raw_char alone must decide what they do.
        relay.AddString("bytes", "x");
        relay.AddInt32("raw_char", c.rawChar);
        relay.AddInt32("key", 0);
        relay.AddInt32("kroo:window", 0);
        win->PostMessage(&relay);
        ASSERT_TRUE(win->Sync());
        // The second Sync lets through whatever the window posts to itself while handling the key.
        ASSERT_TRUE(win->Sync());
        auto got = (c.toApp ? App()->inbox : doc->inbox).WaitFor(c.what);
        ASSERT_NE(got, nullptr);
        void *owin = nullptr;
        got->FindPointer("OWin", &owin);
        EXPECT_EQ(owin, win);
        if (c.what == CMD_FIND_FORWARD) {
            const char *text = nullptr;
            got->FindString("Text", &text);
            EXPECT_STREQ(text, "gamma");
        }
    }
    // Any other value types its bytes, also unlisted values inside the relay range; without
    // "bytes" nothing is typed.
    struct Typed { int32 rawChar; const char *bytes; } typed[] = {
        {'q', "q"}, {RELAY_FIRST + 5, "r"}, {'z', nullptr},
    };
    for (const Typed &t : typed) {
        BMessage relay(MSG_RELAY_KEY);
        if (t.bytes != nullptr)
            relay.AddString("bytes", t.bytes);
        relay.AddInt32("raw_char", t.rawChar);
        relay.AddInt32("key", 0);
        win->PostMessage(&relay);
        ASSERT_TRUE(win->Sync());
    }
    // Sync covers only the window's queue; the document has its own loop to finish before its
    // inbox is complete.
    ASSERT_TRUE(Settle(doc));
    std::string inserted;
    // Anything but an insertion fails here, so a value wrongly taken for a command shows up too.
    for (const BMessage &m : doc->inbox.TakeAll()) {
        if (m.what != MSG_INSERT_TEXT) {
            ADD_FAILURE() << "document got " << std::hex << m.what;
            continue;
        }
        const char *text = "";
        m.FindString("Text", &text);
        // Joining the texts checks their order without fixing how many messages carry them; the
        // key without bytes must add nothing.
        inserted += text;
    }
    EXPECT_EQ(inserted, "qr");
}

TEST_F(Window, CloseBoxAsksTheApplication)
{
    ASSERT_EQ(kit_private::testing::inject_close(win), B_OK);
    auto closed = App()->inbox.WaitFor(MSG_WINDOW_CLOSED);
    ASSERT_NE(closed, nullptr);
    void *owin = nullptr;
    closed->FindPointer("OWin", &owin);
    EXPECT_EQ(owin, win);
    // "Close Window" comes the same way; the window stays until the application quits it.
    win->PostMessage(B_QUIT_REQUESTED);
    ASSERT_NE(App()->inbox.WaitFor(MSG_WINDOW_CLOSED), nullptr);
    // By now the quit request has been handled, so a window that closed itself would be gone.
    ASSERT_TRUE(win->Sync());
    EXPECT_TRUE(OndleWindow::IsLive(win));
}

TEST_F(Window, ScrollToAndScreenChange)
{
    win->Lock();
    // Focus starts elsewhere, so that finding it on the editing view proves the message moved it.
    win->status->search->MakeFocus(true);
    win->Unlock();
    // A negative position only gives the text the keyboard.
    BMessage none(MSG_SCROLL_TO);
    none.AddInt32("Pos", -1);
    win->PostMessage(&none);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->CurrentFocus(), win->editView);
    const BPoint goal = win->editView->goal;
    win->Unlock();
    // A scroll set off late by the message would have changed the goal by the next look.
    EXPECT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->editView->goal, goal);
    win->ScreenChanged(BRect(0, 0, 1023, 767), B_RGB32_BIG);
    EXPECT_EQ(win->editView->colorSpace, B_RGB32_BIG);
    win->Unlock();
}

TEST_F(Window, ScrollToAPosition)
{
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "line " + std::to_string(i) + "\n";
    // Positions near the end must lie well over 1000 lines down for the check below, hence 2000
    // lines.
    RecordingDoc *tall = NewDoc(text.c_str());
    win->Lock();
    win->ChangeBuff(tall);
    // Read after the change of document, so that only the scroll counts.
    const float before = win->editView->goal.y;
    win->Unlock();
    // As the document does after moving the window's cursor there.
    const int32 pos = (int32)text.size() - 10;
    tall->Lock();
    tall->MoveTo(win->cursorPlace, pos);
    tall->Unlock();
    BMessage far(MSG_SCROLL_TO);
    far.AddInt32("Pos", pos);
    win->PostMessage(&far);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    // The view heads for the far line: a long way down.
    EXPECT_GT(win->editView->goal.y, before + 1000 * win->editView->lineHeight);
    // The view must let go of the tall document before EndDoc.
    win->ChangeBuff(doc);
    win->Unlock();
    EndDoc(tall);
}

TEST_F(Window, ChangeBuffMovesTheRecord)
{
    RecordingDoc *other = NewDoc("other\n");
    win->Lock();
    win->ChangeBuff(other);
    // A null document is ignored: the window stays with the one it has.
    win->ChangeBuff(nullptr);
    EXPECT_EQ(win->MyBuff(), other);
    EXPECT_EQ(win->editView->doc, other);
    win->Unlock();
    doc->Lock();
    // The window was this document's only one, so an empty first slot means its record has gone.
    EXPECT_EQ(doc->WinAt(0), nullptr);
    doc->Unlock();
    other->Lock();
    EXPECT_EQ(other->WinAt(0), win);
    other->Unlock();
    win->Lock();
    win->ChangeBuff(doc);
    win->Unlock();
    EndDoc(other);
}
