// The widgets on a real X server, driven by xdotool as a user would: a menu opened and chosen
// with the mouse (click-release and press-drag-release), typing into a text field, an alert
// answered from the keyboard, and an open panel used end to end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "kit/app/AppDefs.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/interface/Alert.h"
#include "kit/interface/AlertWindow.h"
#include "kit/interface/FilePanel.h"
#include "kit/interface/FilePanelWindow.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/TextView.h"
#include "kit/interface/Window.h"
#include "kit/storage/EntryRef.h"
#include "tests/support/window/WindowHarness.h"

namespace {

// Turns the wait status from system() into the command's exit code. A shell that could not be
// started or was killed by a signal gives -1, so a test that expects 0 fails in those cases too.
int run(const std::string &command)
{
    int rc = system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Gives whole pixels for the xdotool command line. The cast cuts towards zero, so a middle of
// 119.5 becomes 119.
std::string Num(float v)
{
    return std::to_string((int)v);
}

class MenuXWindow : public BWindow {
public:
    MenuXWindow() : BWindow(BRect(620, 360, 1019, 659), "menus", B_DOCUMENT_WINDOW, 0)
    {
        bar = new BMenuBar(BRect(0, 0, 399, 14), "TopMenu");
        BMenu *edit = new BMenu("Edit");
        // The four items send the same message code, so the index in the message is what tells
        // them apart: Undo is 0 and Paste is 3.
        for (const char *label : {"Undo", "Cut", "Copy", "Paste"})
            edit->AddItem(new BMenuItem(label, new BMessage('cmd ')));
        bar->AddItem(edit);
        AddChild(bar);
        field = new BTextView(BRect(10, 40, 300, 62), "field", BRect(2, 2, 288, 20),
                              B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE);
        AddChild(field);
        field->MakeFocus(true);
    }
    void MessageReceived(BMessage *message) override
    {
        if (message->what == 'cmd ') {
            // Starts at -1, which is no item's index, so a message without the field cannot pass
            // for a choice of "Undo".
            int32 index = -1;
            message->FindInt32("index", &index);
            std::lock_guard<std::mutex> hold(lock);
            chosen.push_back(index);
            return;
        }
        BWindow::MessageReceived(message);
    }
    // Returns a copy made under the mutex, so the caller can look at it while the window's thread
    // adds further choices.
    std::vector<int32> Chosen()
    {
        std::lock_guard<std::mutex> hold(lock);
        return chosen;
    }
    BMenuBar *bar;
    BTextView *field;
    // Guards chosen, which the window's thread writes and the test's thread reads. It is separate
    // from the window's own Lock().
    std::mutex lock;
    std::vector<int32> chosen;
};

class OnX : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test_window::headless()) << "these tests need a real X server";
        window = new MenuXWindow();
        ASSERT_TRUE(test_window::show_and_settle(window));
        // The X server's number for the window, which xdotool needs to give it the focus.
        xid = kit_private::testing::x11_window(window);
        ASSERT_NE(xid, 0u);
    }
    void TearDown() override { test_window::quit(window); }

    // Screen point of a point in the window.
    BPoint Screen(BPoint p)
    {
        // The window's thread may be changing the same state, so the position is read with the
        // window locked.
        window->Lock();
        BPoint s = window->ConvertToScreen(p);
        window->Unlock();
        return s;
    }
    // Needs the first menu to be open. Takes the popup's place on the screen and adds the middle
    // of the item's height, 30 pixels in from the left edge. With a popup top of 400 and an item
    // from 16 to 31, y is 423.5.
    BPoint ItemOnScreen(int32 i)
    {
        window->Lock();
        BMenu *menu = window->bar->OpenMenuAt(0);
        BRect frame = menu->PopupWindow()->ScreenFrame();
        BRect r = menu->ItemAt(i)->Frame();
        window->Unlock();
        return BPoint(frame.left + 30, frame.top + (r.top + r.bottom) / 2);
    }
    int32 OpenCount()
    {
        window->Lock();
        int32 n = window->bar->CountOpenMenus();
        window->Unlock();
        return n;
    }

    MenuXWindow *window = nullptr;
    unsigned long xid = 0;
};

TEST_F(OnX, AMenuOpenedAndChosenWithTheMouse)
{
    window->Lock();
    BRect title = window->bar->ItemAt(0)->Frame();
    window->Unlock();
    // Aims at the middle of the title, so that rounding to whole pixels cannot miss it.
    BPoint t = Screen(BPoint((title.left + title.right) / 2, (title.top + title.bottom) / 2));
    // Click-release on the title, then a click on "Copy".
    ASSERT_EQ(run("xdotool mousemove --sync " + Num(t.x) + " " + Num(t.y) + " click 1"), 0);
    // xdotool returns once it has sent the click, before the window has dealt with it. The test
    // has to wait for the menu before it asks for it by index.
    ASSERT_TRUE(test_window::wait_for(window, [&] { return OpenCount() == 1; }));
    // The popup is a window with a place of its own, and ItemOnScreen reads that place, so it must
    // have settled first.
    test_window::settle(window->bar->OpenMenuAt(0)->PopupWindow());
    BPoint copy = ItemOnScreen(2);
    ASSERT_EQ(run("xdotool mousemove --sync " + Num(copy.x) + " " + Num(copy.y) + " click 1"), 0);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return window->Chosen().size() == 1; }));
    EXPECT_EQ(window->Chosen(), std::vector<int32>{2});
    // Choosing must also close the menu, and that must have happened by the time the message was
    // recorded.
    EXPECT_EQ(OpenCount(), 0);

    // Press on the title, drag to "Paste", release there.
    ASSERT_EQ(run("xdotool mousemove --sync " + Num(t.x) + " " + Num(t.y) + " mousedown 1"), 0);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return OpenCount() == 1; }));
    test_window::settle(window->bar->OpenMenuAt(0)->PopupWindow());
    BPoint paste = ItemOnScreen(3);
    // Moves in two steps with the button held, first to 8 pixels above the middle and then to the
    // middle itself, so the popup sees the pointer move before the release.
    ASSERT_EQ(run("xdotool mousemove --sync " + Num(paste.x) + " " + Num(paste.y - 8) +
                  " mousemove --sync " + Num(paste.x) + " " + Num(paste.y) + " mouseup 1"), 0);
    ASSERT_TRUE(test_window::wait_for(window, [&] { return window->Chosen().size() == 2; }));
    // The first choice is still in the list, so the new one is the last of two.
    EXPECT_EQ(window->Chosen().back(), 3);
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(OnX, TypingIntoAField)
{
    window->Activate();
    test_window::settle(window);
    ASSERT_EQ(run("xdotool windowfocus --sync " + std::to_string(xid) +
                  " type --delay 5 'find me'"), 0);
    // Two backspaces turn "find me" into "find ". Home and shift+End then select from 0 to 5, the
    // trailing space included.
    ASSERT_EQ(run("xdotool key --delay 5 BackSpace BackSpace Home shift+End"), 0);
    // The keys travel through the X server and arrive some time after xdotool ends, so text and
    // selection are polled together until both are right.
    ASSERT_TRUE(test_window::wait_for(window, [&] {
        window->Lock();
        int32 s, e;
        window->field->GetSelection(&s, &e);
        bool done = std::string(window->field->Text()) == "find " && s == 0 && e == 5;
        window->Unlock();
        return done;
    }));
}

TEST_F(OnX, AnAlertAnsweredFromTheKeyboard)
{
    // On a real display the default form is the window.
    std::future<int32> answer = std::async(std::launch::async, [] {
        // Go() does not return until the alert is answered, so it runs on a thread of its own
        // while the test presses the key.
        return (new BAlert("Quitting Alert", "Ondle: Some Files are Not Saved!\n", "Don't Save",
                           "Cancel", "Save"))->Go();
    });
    kit_private::AlertWindow *alert = kit_private::wait_for_alert_window(30000000);
    ASSERT_NE(alert, nullptr);
    test_window::settle(alert);
    unsigned long axid = kit_private::testing::x11_window(alert);
    ASSERT_NE(axid, 0u);
    ASSERT_EQ(run("xdotool windowfocus --sync " + std::to_string(axid) + " key Escape"), 0);
    // Waits with a limit first, because get() alone would block for as long as the alert stays
    // unanswered.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Buttons count from 0 in the order given, so 1 is "Cancel", the one Escape stands for here.
    EXPECT_EQ(answer.get(), 1);
}

class Inbox : public BLooper {
public:
    Inbox() : BLooper("inbox") {}
    void MessageReceived(BMessage *message) override
    {
        std::lock_guard<std::mutex> hold(lock);
        // Keeps a copy, because the looper deletes its message after this hook returns.
        got.push_back(*message);
        cv.notify_all();
    }
    // Waits until at least n messages have come, or gives false after 60 seconds. The count is
    // tested before sleeping, so a message that arrived before the call is not missed.
    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> hold(lock);
        return cv.wait_for(hold, std::chrono::seconds(60), [&] { return got.size() >= n; });
    }
    std::mutex lock;
    std::condition_variable cv;
    std::vector<BMessage> got;
};

TEST_F(OnX, AnOpenPanelUsedEndToEnd)
{
    TempDir temp;
    const std::string dir = temp.Path();
    for (const char *f : {"alpha.txt", "beta.txt"})
        close(open((dir + "/" + f).c_str(), O_CREAT | O_WRONLY, 0644));
    Inbox *inbox = new Inbox();
    // Starts the looper's thread; without it no message would be taken from the queue.
    inbox->Run();
    BMessenger target(inbox, inbox);
    entry_ref start(dir.c_str(), ".");
    BFilePanel *panel = new BFilePanel(B_OPEN_PANEL, &target, &start);
    panel->Show();
    BWindow *pw = panel->Window();
    ASSERT_TRUE(test_window::settle(pw));
    unsigned long pxid = kit_private::testing::x11_window(pw);
    ASSERT_NE(pxid, 0u);
    // Type-to-select "beta.txt" in the list and open it with Enter.
    ASSERT_EQ(run("xdotool windowfocus --sync " + std::to_string(pxid) +
                  " type --delay 5 be"), 0);
    // The letters "be" fit beta.txt and not alpha.txt, so Return opens the second file.
    ASSERT_EQ(run("xdotool key Return"), 0);
    ASSERT_TRUE(inbox->WaitFor(1));
    {
        // The looper's thread may still add messages, so got is read under the same mutex that
        // MessageReceived takes.
        std::lock_guard<std::mutex> hold(inbox->lock);
        EXPECT_EQ(inbox->got[0].what, (uint32)B_REFS_RECEIVED);
        entry_ref ref;
        ASSERT_EQ(inbox->got[0].FindRef("refs", &ref), B_OK);
        EXPECT_EQ(ref.Path(), dir + "/beta.txt");
    }
    // The panel goes first, as its target is the inbox that is about to quit.
    delete panel;
    inbox->Lock();
    // Quit must be called with the looper locked, and it deletes the inbox. There is no Unlock to
    // follow, and the pointer must not be used again.
    inbox->Quit();
    run("rm -rf '" + dir + "'");
}

}  // namespace
