// A document window on a real X server: its menus used with the mouse and with Alt shortcuts,
// the status bar's search field used to find text, the window resized and closed. Input goes
// through the X server (xdotool); what the window and its document did is read back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "kit/server/ServerTesting.h"
#include "support/WindowFixture.h"
#include "window/StatusView.h"
#include "tests/support/XProgram.h"

using namespace window_test;

namespace {

using xprogram::Shell;

// The X window of that exact title, waiting for it (a minute at most).
std::string FindWindow(const std::string &title)
{
    std::string out = Shell("timeout 60 xdotool search --sync --name '^" + title + "$' 2>/dev/null");
    size_t end = out.find('\n');
    return end == std::string::npos ? out : out.substr(0, end);
}

// Waits, with the window locked for each look, until test holds (a minute at most).
bool Until(OndleWindow *win, const std::function<bool()> &test)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        win->Lock();
        bool ok = test();
        win->Unlock();
        if (ok)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// The screen point at the middle of a view's rectangle (view coordinates).
BPoint Middle(BView *view, BRect rect)
{
    BRect r = view->ConvertToScreen(rect);
    return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Click(BPoint p)
{
    char command[128];
    snprintf(command, sizeof command, "xdotool mousemove %d %d click 1", (int)p.x, (int)p.y);
    Shell(command);
}

}  // namespace

TEST(WindowOnX, MenusSearchResizeAndClose)
{
    Buff *doc = new Buff();
    doc->Lock();
    const char *text = "alpha beta gamma delta\n";
    doc->AddCharReal(Buff::kCursor, text, (int32)strlen(text));
    doc->MoveTo(Buff::kCursor, 1);
    doc->Unlock();
    doc->Run();
    TestWindow *win = NewWindow(doc);
    win->Lock();
    win->SetTitle("Window X11 Test");
    win->Unlock();
    const std::string xid = FindWindow("Window X11 Test");
    ASSERT_FALSE(xid.empty());
    Shell("xdotool windowactivate --sync " + xid + " 2>/dev/null; xdotool windowfocus --sync " + xid);

    // An Alt shortcut: Alt+M is Make, which goes to the application.
    App()->inbox.TakeAll();
    Shell("xdotool key --window " + xid + " alt+m");
    auto make = App()->inbox.WaitFor(CMD_MAKE);
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(FieldText(win, "Message"), "Making\u2026");

    // The mouse: open Window and choose Messages, which hides the message row.
    win->Lock();
    BPoint title = Middle(win->menuBar, win->menuBar->ItemAt(4)->Frame());
    win->Unlock();
    Click(title);
    ASSERT_TRUE(Until(win, [&] { return win->winMenu->IsOpen(); }));
    win->Lock();
    BMenuItem *messages = win->winMenu->FindItem(CMD_MESSAGES);
    BPoint item = Middle(win->winMenu, messages->Frame());
    win->Unlock();
    Click(item);
    ASSERT_TRUE(Until(win, [&] { return win->messagesShown == 0; }));
    EXPECT_TRUE(Until(win, [&] { return !win->winMenu->IsOpen(); }));

    // The search field: click it, type, Enter finds the text in the document.
    win->Lock();
    BPoint field = Middle(win->status->search, win->status->search->Bounds());
    win->Unlock();
    Click(field);
    ASSERT_TRUE(Until(win, [&] { return win->CurrentFocus() == win->status->search; }));
    win->Lock();
    win->status->search->SelectAll();
    win->Unlock();
    Shell("xdotool type --window " + xid + " --delay 0 gamma");
    ASSERT_TRUE(Until(win, [&] { return std::string(win->status->search->Text()) == "gamma"; }));
    Shell("xdotool key --window " + xid + " Return");
    auto found = [&] {
        doc->Lock();
        int32 a = doc->Pos(Buff::kSelStart), b = doc->Pos(Buff::kSelEnd);
        doc->Unlock();
        return a == 12 && b == 17;
    };
    EXPECT_TRUE(Until(win, found));

    // Resizing: the view and the status bar follow the window's new size.
    Shell("xdotool windowsize --sync " + xid + " 800 600");
    EXPECT_TRUE(Until(win, [&] { return win->Bounds().Width() == 799; }));
    EXPECT_TRUE(Until(win, [&] {
        return win->status->Frame().right == win->Bounds().Width() - 14 &&
               win->editView->Frame().right == win->Bounds().Width() - 14;
    }));

    // The close box (the window manager's close request) only asks the application.
    ASSERT_EQ(kit_private::testing::x11_send_close_request(
                  kit_private::testing::x11_window(win)), B_OK);
    auto asked = App()->inbox.WaitFor(MSG_WINDOW_CLOSED);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(OndleWindow::IsLive(win));

    // Closing with Alt+W asks the same; the application then closes the window.
    Shell("xdotool key --window " + xid + " alt+w");
    auto closed = App()->inbox.WaitFor(MSG_WINDOW_CLOSED);
    ASSERT_NE(closed, nullptr);
    void *owin = nullptr;
    closed->FindPointer("OWin", &owin);
    EXPECT_EQ(owin, win);
    EXPECT_TRUE(OndleWindow::IsLive(win));
    EndWindow(win);
    EXPECT_FALSE(OndleWindow::IsLive(win));
    EndDoc(doc);
}

TEST(WindowOnX, CtrlWheelOverTheTextChangesTheFontSize)
{
    Buff *doc = new Buff();
    doc->Lock();
    const char *text = "alpha beta gamma delta\n";
    doc->AddCharReal(Buff::kCursor, text, (int32)strlen(text));
    doc->Unlock();
    doc->Run();
    TestWindow *win = NewWindow(doc);
    win->Lock();
    win->SetTitle("Wheel X11 Test");
    const float start = win->editView->font.Size();
    BPoint middle = Middle(win->editView, win->editView->Bounds());
    win->Unlock();
    const std::string xid = FindWindow("Wheel X11 Test");
    ASSERT_FALSE(xid.empty());
    Shell("xdotool windowactivate --sync " + xid + " 2>/dev/null; xdotool windowfocus --sync " + xid);
    char move[96];
    snprintf(move, sizeof move, "xdotool mousemove %d %d", (int)middle.x, (int)middle.y);
    Shell(move);
    // Button 4 is the wheel turned away from the user: larger text.
    Shell("xdotool keydown ctrl click 4 keyup ctrl");
    const float larger = OndleWindow::StepFontSize(start, true);
    EXPECT_TRUE(Until(win, [&] { return win->editView->font.Size() == larger; }));
    // Without Ctrl the wheel scrolls; the size stays.
    Shell("xdotool click 5");
    Shell("xdotool keydown ctrl click 5 keyup ctrl");
    EXPECT_TRUE(Until(win, [&] { return win->editView->font.Size() == start; }));
    EndWindow(win);
    EndDoc(doc);
}
