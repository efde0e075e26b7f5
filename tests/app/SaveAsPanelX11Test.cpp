// Saving an untitled document through its save panel on a real X server: the text is typed
// into the document window with xdotool, Save As comes from the window's shortcut, the name is
// typed into the panel's own window and Enter saves. The bytes on disk tell what happened.

#include "support/AppWindows.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "kit/server/ServerTesting.h"

namespace {

// Runs a shell command line; answers its exit status.
int Shell(const std::string &command)
{
    return std::system(command.c_str());
}

class SaveAsOnX : public AppWindows {
protected:
    void SetUp() override
    {
        if (getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        here = std::make_unique<InFolder>(folder.Path());
        Start();
    }
    void TearDown() override
    {
        AppWindows::TearDown();
        here.reset();
    }
    // Waits until predicate holds, each round letting the document and the application handle
    // what has come in (a minute at most).
    bool WaitUntil(Buff *doc, const std::function<bool()> &predicate)
    {
        bigtime_t giveUp = system_time() + 60000000;
        while (!predicate()) {
            if (system_time() > giveUp)
                return false;
            harness->Settle(doc);
        }
        return true;
    }
    BFilePanel *Panel(Buff *doc)
    {
        doc->Lock();
        BFilePanel *panel = doc->panel;
        doc->Unlock();
        return panel;
    }
    static std::string X(BWindow *window)
    {
        return std::to_string(kit_private::testing::x11_window(window));
    }

    std::unique_ptr<InFolder> here;
};

TEST_F(SaveAsOnX, AnUntitledDocumentIsSavedThroughItsPanel)
{
    OndleWindow *win = Win(0);
    Command(win, CMD_NEW_DOC);
    Buff *doc = Shows(win);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(kit_private::testing::x11_window(win), 0u) << "the window is not on the X server";

    ASSERT_EQ(Shell("xdotool windowfocus --sync " + X(win) + " type --delay 30 'typed here'"), 0);
    ASSERT_TRUE(WaitUntil(doc, [&] { return Text(doc) == "typed here"; })) << Text(doc);

    // Save As from the window's shortcut (Command is Alt here, Option is Super).
    ASSERT_EQ(Shell("xdotool windowfocus --sync " + X(win) + " key --delay 30 alt+super+s"), 0);
    ASSERT_TRUE(WaitUntil(doc, [&] { return Panel(doc) != nullptr; })) << "no save panel";
    BFilePanel *panel = Panel(doc);
    BWindow *window = panel->Window();
    ASSERT_TRUE(WaitUntil(doc, [&] { return kit_private::testing::x11_window(window) != 0; }));
    std::string panelX = X(window);
    window->Lock();
    EXPECT_STREQ(window->Title(), "Save '+Untitled 1'");
    window->Unlock();

    // The name field has the focus; Enter saves into the folder the panel shows, the working
    // folder. The panel goes away after it, so its window is not touched again.
    ASSERT_EQ(Shell("xdotool windowfocus --sync " + panelX + " type --delay 30 'saved.txt'"), 0);
    ASSERT_EQ(Shell("xdotool windowfocus --sync " + panelX + " key --delay 30 Return"), 0);
    ASSERT_TRUE(WaitUntil(doc, [&] { return Panel(doc) == nullptr; })) << "the panel stayed";
    harness->Settle(doc);
    EXPECT_EQ(TempFolder::Read(folder.Path() + "/saved.txt"), "typed here");
    EXPECT_THAT(Title(win), testing::EndsWith("  -saved.txt"));

    // The panel's X window is gone with it.
    EXPECT_NE(Shell("xdotool getwindowname " + panelX + " >/dev/null 2>&1"), 0);
}

}  // namespace
