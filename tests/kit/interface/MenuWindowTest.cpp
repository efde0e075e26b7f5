// Menus in a window on the headless display: opened and chosen by press-drag-release, by
// click-release and a click in the popup, and from the keyboard; shortcuts without opening
// anything; MenusBeginning before a menu shows, with its rebuilt items shown; tall menus that
// scroll and menus that never leave the screen.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/Screen.h"
#include "kit/interface/Window.h"
#include "tests/support/window/WindowHarness.h"

namespace {

// A window with Edit, More and Docs menus that records the commands it gets. Docs is rebuilt in
// MenusBeginning, like a document list.
class MenuTestWindow : public BWindow {
public:
    // Builds the menus whose order the tests rely on: titles 0 to 2 are Edit, More and Docs, and
    // Direction is item 3 of More because the separator counts as an item. Docs stays empty until
    // the first MenusBeginning.
    explicit MenuTestWindow(BRect frame) : BWindow(frame, "menus", B_DOCUMENT_WINDOW, 0)
    {
        bar = new BMenuBar(BRect(0, 0, frame.Width(), 14), "TopMenu");
        BMenu *edit = new BMenu("Edit");
        const char *labels[] = {"Undo", "Cut", "Copy", "Paste", "Kill"};
        const char keys[] = {'Z', 'X', 'C', 'V', 'K'};
        for (int32 i = 0; i < 5; i++) {
            // The last character of the code is its lowest byte, so adding i gives 'ed00' to
            // 'ed04'. Option repeats the same number as a field to check.
            BMessage *m = new BMessage('ed00' + i);
            m->AddInt32("Option", i);
            edit->AddItem(new BMenuItem(labels[i], m, keys[i]));
        }
        bar->AddItem(edit);
        BMenu *more = new BMenu("More");
        more->AddItem(new BMenuItem("Find Forward", new BMessage('fwd '), 'D'));
        // Shares its key with the item above; Shift alone tells them apart.
        more->AddItem(new BMenuItem("Find Backward", new BMessage('back'), 'D', B_SHIFT_KEY));
        more->AddSeparatorItem();
        BMenu *dir = new BMenu("Direction");
        dir->AddItem(new BMenuItem("Normal", new BMessage('dir0')));
        dir->AddItem(new BMenuItem("Down", new BMessage('dir1')));
        more->AddItem(dir);
        bar->AddItem(more);
        docs = new BMenu("Docs");
        bar->AddItem(docs);
        AddChild(bar);
    }

    void MenusBeginning() override
    {
        // This mutex is separate from the window's own Lock(). It guards the records that the
        // window's thread writes and the test's thread reads.
        std::lock_guard<std::mutex> hold(lock);
        beginnings++;
        // Rebuilt each time: one more document than last time.
        docs->RemoveItems(0, docs->CountItems(), true);
        // The counter was raised first, so the first rebuild makes "Doc 0" and the second "Doc 0"
        // and "Doc 1". Codes and keys count along with i, which stays a digit for the first ten
        // rebuilds.
        for (int32 i = 0; i < beginnings; i++)
            docs->AddItem(new BMenuItem(("Doc " + std::to_string(i)).c_str(),
                                        new BMessage('doc0' + i), (char)('0' + i)));
        // A count of 0 here shows that this hook ran before the popup opened.
        openAtBeginning = bar->CountOpenMenus();
    }
    void MenusEnded() override
    {
        std::lock_guard<std::mutex> hold(lock);
        endings++;
    }
    void MessageReceived(BMessage *message) override
    {
        // Shifting by 8 drops the last character, so one comparison covers a whole group such as
        // 'ed00' to 'ed04'. What matches nothing goes on to BWindow, which needs its own messages.
        if ((message->what >> 8) == ('ed00' >> 8) || message->what == 'fwd ' ||
            message->what == 'back' || (message->what >> 8) == ('dir0' >> 8) ||
            (message->what >> 8) == ('doc0' >> 8)) {
            std::lock_guard<std::mutex> hold(lock);
            got.push_back(*message);
            return;
        }
        BWindow::MessageReceived(message);
    }

    // Returns a copy made under the mutex, so the caller can compare it while the window keeps
    // recording.
    std::vector<uint32> Codes()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<uint32> codes;
        for (const BMessage &m : got)
            codes.push_back(m.what);
        return codes;
    }

    BMenuBar *bar;
    BMenu *docs;
    std::mutex lock;
    std::vector<BMessage> got;
    int32 beginnings = 0;
    int32 endings = 0;
    // Stays -1 until MenusBeginning has run, so it can't be mistaken for a count of 0.
    int32 openAtBeginning = -1;
};

class MenuWindows : public testing::Test {
protected:
    void SetUp() override { Make(BRect(100, 100, 499, 399)); }
    // Separate from SetUp so that the frame is a parameter. A failed assertion here is fatal, and
    // googletest then skips the test's body.
    void Make(BRect frame)
    {
        window = new MenuTestWindow(frame);
        ASSERT_TRUE(test_window::show_and_settle(window));
    }
    void TearDown() override { test_window::quit(window); }

    // The centre of title i, in window coordinates.
    BPoint Title(int32 i)
    {
        // The bar sits at the window's origin, so the item's frame within the bar also holds in
        // window coordinates.
        window->Lock();
        BRect r = window->bar->ItemAt(i)->Frame();
        window->Unlock();
        return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    int32 OpenCount()
    {
        window->Lock();
        int32 n = window->bar->CountOpenMenus();
        window->Unlock();
        return n;
    }
    BMenu *Open(int32 level)
    {
        // Level 0 is the menu opened from the bar and level 1 its submenu. The lock is released
        // before the return, so the pointer is good just as long as that menu lives.
        window->Lock();
        BMenu *m = window->bar->OpenMenuAt(level);
        window->Unlock();
        return m;
    }
    // The centre of item i of the open menu at level, in screen coordinates.
    BPoint ItemOnScreen(int32 level, int32 i)
    {
        // Item frames are relative to their menu, so the popup's position on the screen is added.
        // A menu has to be open at this level, as the pointer is used without a test.
        window->Lock();
        BMenu *menu = window->bar->OpenMenuAt(level);
        BRect frame = menu->PopupWindow()->ScreenFrame();
        BRect r = menu->ItemAt(i)->Frame();
        window->Unlock();
        return BPoint(frame.left + (r.left + r.right) / 2, frame.top + (r.top + r.bottom) / 2);
    }
    // Settles the bar's window (popups are only settled by a test while they surely stay open:
    // one that closes meanwhile is gone).
    void SettleAll() { test_window::settle(window); }
    // Input to a popup: it forwards it to the bar's window, which may close the popup.
    void ClickInPopup(BWindow *popup, BPoint where)
    {
        namespace inject = kit_private::testing;
        // The pointer arrives first, so that the item below it is current when the button goes
        // down. The popup may be gone once this returns, so callers must not use it again.
        inject::inject_mouse_move(popup, where, 0);
        inject::inject_mouse_button(popup, where, B_PRIMARY_MOUSE_BUTTON, true);
        inject::inject_mouse_button(popup, where, B_PRIMARY_MOUSE_BUTTON, false);
        inject::wait_idle();
    }
    BPoint InWindow(BPoint screen)
    {
        // The result can lie outside the window, since a popup may reach beyond its edge.
        window->Lock();
        BPoint p = window->ConvertFromScreen(screen);
        window->Unlock();
        return p;
    }

    MenuTestWindow *window = nullptr;
};

TEST_F(MenuWindows, PressDragReleaseChoosesTheItemWithItsFields)
{
    namespace inject = kit_private::testing;
    // The button stays down from here until the release over Paste, so the whole choice is one
    // gesture.
    BPoint title = Title(0);
    inject::inject_mouse_move(window, title, 0);
    inject::inject_mouse_button(window, title, B_PRIMARY_MOUSE_BUTTON, true);
    SettleAll();
    ASSERT_EQ(OpenCount(), 1);
    EXPECT_EQ(window->beginnings, 1);
    EXPECT_EQ(window->openAtBeginning, 0);  // MenusBeginning ran before the menu showed
    // Drag down to "Paste" (through "Cut") and let go there.
    inject::inject_mouse_move(window, InWindow(ItemOnScreen(0, 1)), B_PRIMARY_MOUSE_BUTTON);
    // The press began in the bar's window, so the drag is sent there too, with the popup's
    // position converted to that window's coordinates.
    BPoint paste = InWindow(ItemOnScreen(0, 3));
    inject::inject_mouse_move(window, paste, B_PRIMARY_MOUSE_BUTTON);
    SettleAll();
    window->Lock();
    // The selection has to follow the pointer before the button is let go; the release then
    // chooses whatever is selected.
    EXPECT_STREQ(window->bar->OpenMenuAt(0)->SelectedItem()->Label(), "Paste");
    window->Unlock();
    inject::inject_mouse_button(window, paste, B_PRIMARY_MOUSE_BUTTON, false);
    SettleAll();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(window->endings, 1);
    // Exactly one command: passing over Cut on the way chose nothing.
    ASSERT_EQ(window->Codes(), std::vector<uint32>{'ed03'});
    const BMessage &m = window->got[0];
    int32 option = -1, index = -1;
    EXPECT_EQ(m.FindInt32("Option", &option), B_OK);
    EXPECT_EQ(option, 3);
    EXPECT_EQ(m.FindInt32("index", &index), B_OK);
    // Edit has no separators, so the place in the menu equals the Option number, 3.
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(m.HasData("when", B_INT64_TYPE));
}

TEST_F(MenuWindows, ClickReleaseLeavesTheMenuOpenForAClickInIt)
{
    test_window::click(window, Title(1));
    SettleAll();
    ASSERT_EQ(OpenCount(), 1);
    // The menu's popup shows its items: "Find Backward" has dark text pixels in its row.
    BMenu *more = Open(0);
    MenuWindow *popup = more->PopupWindow();
    // The popup draws on its own thread, so settling the bar's window isn't enough before its
    // pixels are read. Nothing in the test closes the popup yet.
    test_window::settle(popup);
    window->Lock();
    BRect row = more->ItemAt(1)->Frame();
    window->Unlock();
    // Each pixel holds red in bits 16 to 23; a value below 100 counts as text rather than
    // background.
    std::vector<uint32> pixels = test_window::screen_pixels(popup, row);
    int dark = 0;
    for (uint32 p : pixels)
        dark += ((p >> 16) & 0xFF) < 100;
    EXPECT_GT(dark, 10);

    // Hovering the submenu entry opens the submenu; a click there chooses in it.
    BRect popupFrame = popup->ScreenFrame();
    window->Lock();
    // Index 3 is Direction: two Find items and a separator come before it.
    BRect entry = more->ItemAt(3)->Frame();
    window->Unlock();
    kit_private::testing::inject_mouse_move(popup, BPoint(10, (entry.top + entry.bottom) / 2), 0);
    // The move goes from the popup's thread to the bar's before the submenu opens, so the test
    // waits for the result itself. The assertion after it stops the test if the submenu didn't
    // come.
    test_window::wait_for(window, [&] { return OpenCount() == 2; });
    ASSERT_EQ(OpenCount(), 2);
    BMenu *dir = Open(1);
    EXPECT_STREQ(dir->Name(), "Direction");
    // The submenu opens to the right of its parent and may overlap it by 4 pixels at most.
    EXPECT_GE(dir->PopupWindow()->ScreenFrame().left, popupFrame.right - 4);
    window->Lock();
    BRect down = dir->ItemAt(1)->Frame();
    window->Unlock();
    ClickInPopup(dir->PopupWindow(), BPoint(20, (down.top + down.bottom) / 2));
    // The click is forwarded between threads as well, so the arrival of the command is what shows
    // that it was handled.
    test_window::wait_for(window, [&] { return window->Codes().size() == 1; });
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(window->Codes(), std::vector<uint32>{'dir1'});
}

TEST_F(MenuWindows, TheKeyboardOpensNavigatesAndChooses)
{
    // Opening from the keyboard also selects the first item, so the arrow keys have a place to
    // start from.
    test_window::key(window, "Alt+Escape");
    SettleAll();
    ASSERT_EQ(OpenCount(), 1);
    window->Lock();
    EXPECT_STREQ(window->bar->OpenMenuAt(0)->SelectedItem()->Label(), "Undo");
    window->Unlock();
    test_window::key(window, "Down");
    test_window::key(window, "Down");
    window->Lock();
    // Two steps down from Undo pass Cut and end on Copy.
    EXPECT_STREQ(window->bar->OpenMenuAt(0)->SelectedItem()->Label(), "Copy");
    window->Unlock();
    // Right moves on to the next menu; Up from its first item wraps to the last.
    test_window::key(window, "Right");
    SettleAll();
    ASSERT_EQ(OpenCount(), 1);
    EXPECT_STREQ(Open(0)->Name(), "More");
    // The selection starts at Find Forward, so one step up has to land on Direction, the last
    // item.
    test_window::key(window, "Up");
    window->Lock();
    EXPECT_STREQ(window->bar->OpenMenuAt(0)->SelectedItem()->Label(), "Direction");
    window->Unlock();
    test_window::key(window, "Right");  // opens the submenu
    SettleAll();
    ASSERT_EQ(OpenCount(), 2);
    test_window::key(window, "Escape");  // closes one level
    SettleAll();
    // More itself stays open, which the typing below needs.
    EXPECT_EQ(OpenCount(), 1);
    // Both Find items begin with F; the first one is expected, although Direction, further down,
    // was selected before.
    test_window::key(window, "F", "f");  // type to select
    test_window::key(window, "Return");
    SettleAll();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(window->Codes(), std::vector<uint32>{'fwd '});

    test_window::key(window, "Alt+Escape");
    test_window::key(window, "Escape");
    SettleAll();
    EXPECT_EQ(OpenCount(), 0);
    // Still the one command from before: leaving with Escape sends nothing.
    EXPECT_EQ(window->Codes().size(), 1u);
}

TEST_F(MenuWindows, ShortcutsFireWithoutOpeningAMenu)
{
    test_window::key(window, "Alt+V");
    test_window::key(window, "Alt+D");
    test_window::key(window, "Alt+Shift+D");
    test_window::key(window, "Alt+Q");  // no such item
    test_window::settle(window);
    // The codes come in the order of the keys, and Alt+Q adds none.
    EXPECT_EQ(window->Codes(), (std::vector<uint32>{'ed03', 'fwd ', 'back'}));
    EXPECT_EQ(OpenCount(), 0);
    // Items made by MenusBeginning answer their shortcuts too: each shortcut rebuilt Docs.
    int32 before = window->beginnings;
    // Three of the four keys found an item. The check is a lower bound, so it doesn't settle
    // whether the unknown key rebuilt Docs too.
    EXPECT_GE(before, 3);
    // Three rebuilds have made at least Doc 0 to Doc 2, so the key 1 belongs to an item.
    test_window::key(window, "Alt+1");
    test_window::settle(window);
    EXPECT_EQ(window->Codes().back(), (uint32)'doc1');
}

TEST_F(MenuWindows, RebuiltItemsAreShownWhenTheMenuOpens)
{
    test_window::click(window, Title(2));
    SettleAll();
    ASSERT_EQ(OpenCount(), 1);
    // The first opening is the first rebuild, so there is one document; the second opening below
    // finds two.
    EXPECT_EQ(Open(0)->CountItems(), 1);
    test_window::key(window, "Escape");
    test_window::click(window, Title(2));
    SettleAll();
    BMenu *docs = Open(0);
    // Stops here if the second click didn't open the menu, as the pointer is used right after.
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->CountItems(), 2);
    // The popup is tall enough for both and draws the second.
    window->Lock();
    BRect second = docs->ItemAt(1)->Frame();
    BRect frame = docs->PopupWindow()->ScreenFrame();
    window->Unlock();
    // A popup that kept its size from the first opening would end above the second row.
    EXPECT_GE(frame.Height(), second.bottom);
    // The new row is drawn on the popup's thread, so the test waits for that before it reads the
    // screen.
    test_window::settle(docs->PopupWindow());
    std::vector<uint32> pixels = test_window::screen_pixels(docs->PopupWindow(), second);
    int dark = 0;
    for (uint32 p : pixels)
        dark += ((p >> 16) & 0xFF) < 100;
    EXPECT_GT(dark, 5);
    test_window::key(window, "Escape");
}

TEST_F(MenuWindows, ATallMenuScrollsAndNoMenuLeavesTheScreen)
{
    // The window is already running, so its bar is changed under its lock. The new menu becomes
    // title 3, after Edit, More and Docs.
    window->Lock();
    BMenu *fonts = new BMenu("Fonts");
    for (int32 i = 0; i < 500; i++)
        fonts->AddItem(new BMenuItem(("Family " + std::to_string(i)).c_str(), new BMessage('fnt ')));
    window->bar->AddItem(fonts);
    window->Unlock();
    test_window::click(window, Title(3));
    SettleAll();
    ASSERT_EQ(OpenCount(), 1);
    BRect screen = BScreen().Frame();
    BRect frame = fonts->PopupWindow()->ScreenFrame();
    // With 500 items the popup can't simply grow to the menu's full height; it has to be cut to
    // the screen and scroll.
    EXPECT_TRUE(screen.Contains(frame)) << "menu off the screen";
    EXPECT_LE(frame.Height(), screen.Height());
    EXPECT_FLOAT_EQ(fonts->ScrollOffset(), 0);
    // Selecting the last item must also bring it into view, which shows as a scroll offset above
    // 0.
    test_window::key(window, "End");
    SettleAll();
    window->Lock();
    EXPECT_STREQ(fonts->SelectedItem()->Label(), "Family 499");
    float atEnd = fonts->ScrollOffset();
    window->Unlock();
    EXPECT_GT(atEnd, 0);
    // The pointer is put over the popup before the wheel turns, so that the wheel is meant for
    // this menu.
    kit_private::testing::inject_mouse_move(fonts->PopupWindow(), BPoint(20, 100), 0);
    kit_private::testing::inject_wheel(fonts->PopupWindow(), 0, 2);  // towards the start
    kit_private::testing::wait_idle();
    // The offset is read under the window's lock and compared with the one at the end: scrolling
    // back has to make it smaller.
    test_window::wait_for(window, [&] {
        window->Lock();
        bool moved = fonts->ScrollOffset() < atEnd;
        window->Unlock();
        return moved;
    });
    test_window::key(window, "Escape");
    SettleAll();
}

// Works without the fixture, because its window is placed from the size of the screen.
TEST(MenuPlacement, AMenuNearTheScreensCornerStaysOnIt)
{
    BRect screen = BScreen().Frame();
    ASSERT_TRUE(screen.IsValid());
    // The window covers 120 by 40 pixels in the bottom right corner, one pixel short of both
    // edges. That leaves hardly any room below the bar, so Edit with its five items has to be
    // moved to fit.
    MenuTestWindow *window =
        new MenuTestWindow(BRect(screen.right - 120, screen.bottom - 40, screen.right - 1, screen.bottom - 1));
    ASSERT_TRUE(test_window::show_and_settle(window));
    window->Lock();
    BRect title = window->bar->ItemAt(0)->Frame();
    window->Unlock();
    // The bar is 15 pixels high, rows 0 to 14, so row 5 lies within the title.
    test_window::click(window, BPoint((title.left + title.right) / 2, 5));
    test_window::settle(window);
    window->Lock();
    BMenu *edit = window->bar->OpenMenuAt(0);
    ASSERT_NE(edit, nullptr);
    BRect frame = edit->PopupWindow()->ScreenFrame();
    window->Unlock();
    EXPECT_TRUE(screen.Contains(frame)) << "menu off the screen";
    // Closes the menu before its window is told to quit.
    test_window::key(window, "Escape");
    test_window::quit(window);
}

}  // namespace
