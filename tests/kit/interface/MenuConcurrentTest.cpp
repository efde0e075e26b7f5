// Menus across threads: while a menu's popup window draws on its own thread, the bar's window
// relabels, marks, adds and removes its items; popups forward the pointer from their thread;
// an alert answers asynchronously from a thread of its own. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/interface/Alert.h"
#include "kit/interface/Invoker.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/Window.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/WindowHarness.h"

namespace {

// Puts menus and alerts under load from several threads and checks the state they end in. The
// first test keeps editing an open menu under the bar window's lock and sends pointer moves to the
// popup between the edits. The second starts three alerts that answer one looper, which counts the
// answers and fulfils a promise at the third, so the test's thread can wait on a future instead of
// polling.
TEST(MenuThreads, AnOpenMenuChangesWhileItsPopupDraws)
{
    BWindow *window = new BWindow(BRect(50, 50, 449, 349), "menus", B_DOCUMENT_WINDOW, 0);
    BMenuBar *bar = new BMenuBar(BRect(0, 0, 399, 14), "TopMenu");
    BMenu *menu = new BMenu("Docs");
    for (int32 i = 0; i < 10; i++)
        menu->AddItem(new BMenuItem(("Doc " + std::to_string(i)).c_str(), new BMessage('doc ')));
    bar->AddItem(menu);
    window->AddChild(bar);
    ASSERT_TRUE(test_window::show_and_settle(window));
    window->Lock();
    bar->StartMenuBar(0);
    window->Unlock();
    test_window::settle(window);
    ASSERT_TRUE(menu->IsOpen());
    BWindow *popup = menu->PopupWindow();

    for (int32 round = 0; round < 100; round++) {
        window->Lock();
        // The item is fetched anew in each round, by the current count, because rounds ending in 5
        // delete the first one.
        BMenuItem *item = menu->ItemAt(round % menu->CountItems());
        item->SetLabel(("Document number " + std::to_string(round)).c_str());
        item->SetMarked(round % 2 == 0);
        // Ten rounds add one item and remove one, so the count swings between 10 and 11 and the
        // menu is never empty.
        if (round % 10 == 0)
            menu->AddItem(new BMenuItem("More", new BMessage('doc ')));
        // RemoveItem hands the item back, so it is deleted here. The cast makes the 0 an index,
        // not a null pointer.
        if (round % 10 == 5)
            delete menu->RemoveItem((int32)0);
        window->Unlock();
        // The pointer over the popup, from the popup's thread to the bar's.
        kit_private::testing::inject_mouse_move(popup, BPoint(20, 10 + (round % 8) * 20), 0);
    }
    test_window::settle(window);
    test_window::settle(popup);
    window->Lock();
    EXPECT_TRUE(menu->IsOpen());
    bar->CloseMenus();
    EXPECT_FALSE(menu->IsOpen());
    window->Unlock();
    test_window::quit(window);
}

class Answers : public BLooper {
public:
    Answers() : BLooper("answers") {}
    void MessageReceived(BMessage *message) override
    {
        int32 which = -1;
        message->FindInt32("which", &which);
        // A promise can be fulfilled just once, hence the exact comparison with 3.
        if (++count == 3)
            done.set_value(which);
    }
    int count = 0;
    std::promise<int32> done;
};

int32 Second(const BAlert &)
{
    // Stands in for a user who picks the second button, "B".
    return 1;
}

TEST(AlertThreads, AsynchronousAnswersFromSeveralAlerts)
{
    // The presenter outlives this test, so the old one is kept and put back at the end.
    alert_presenter old = set_alert_presenter(Second);
    Answers *answers = new Answers();
    answers->Run();
    std::future<int32> done = answers->done.get_future();
    for (int i = 0; i < 3; i++)
        (new BAlert("t", "x", "A", "B"))->Go(new BInvoker(new BMessage('ans '), BMessenger(answers, answers)));
    // The time limit turns a lost answer into a failure instead of a hang.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(done.get(), 1);
    // A looper has to be locked when it is told to quit, and it deletes itself, so there is no
    // delete here.
    answers->Lock();
    answers->Quit();
    set_alert_presenter(old);
}

}  // namespace
