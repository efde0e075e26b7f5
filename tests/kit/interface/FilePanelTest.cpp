// File panels on the headless display, over a real folder: the listing (folders first, names
// without regard to case, hidden files, a broken link, a name that is not UTF-8), an open panel
// choosing two files, moving into folders and back, a typed path with Tab completion, a save
// panel with and without replacing, cancelling, and a folder that vanished.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "kit/app/AppDefs.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/interface/Alert.h"
#include "kit/interface/FilePanel.h"
#include "kit/interface/FilePanelWindow.h"
#include "kit/storage/EntryRef.h"
#include "tests/support/window/WindowHarness.h"

using kit_private::FilePanelWindow;
using kit_private::PanelEntry;

namespace {

// Collects what a panel sends.
class Inbox : public BLooper {
public:
    Inbox() : BLooper("inbox") {}
    // Runs on the looper's own thread, so the list is guarded by fLock and a copy of the message
    // is kept for the test thread to read later.
    void MessageReceived(BMessage *message) override
    {
        std::lock_guard<std::mutex> hold(fLock);
        fGot.push_back(*message);
        fCv.notify_all();
    }
    // Waits for at least n messages (a generous timeout that fails loudly).
    std::vector<BMessage> WaitFor(size_t n)
    {
        // The predicate is tested before sleeping, so messages that came earlier count. After a
        // timeout the list may be shorter than n, which is why callers check the size before
        // indexing.
        std::unique_lock<std::mutex> hold(fLock);
        bool came = fCv.wait_for(hold, std::chrono::seconds(60), [&] { return fGot.size() >= n; });
        EXPECT_TRUE(came) << "the panel sent " << fGot.size() << " of " << n << " messages";
        return fGot;
    }
    // Returns what has arrived so far without waiting; the tests use it to show that nothing more
    // was sent.
    std::vector<BMessage> Now()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fGot;
    }

private:
    std::mutex fLock;
    std::condition_variable fCv;
    std::vector<BMessage> fGot;
};

// Creates an empty file, or leaves the content of an existing one alone. A failed ASSERT here
// returns from Touch only, not from the calling test.
void Touch(const std::string &path)
{
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

// Gives each test a fresh folder, a running Inbox and a messenger to it. Make() opens the panel on
// that folder; Names() and Folder() read the window's state under its lock, because the window has
// a thread of its own.
class FilePanels : public testing::Test {
protected:
    void SetUp() override
    {
        dir = temp.Path();
        for (const char *f : {"b.txt", "A.txt", "c.md", ".hidden", "caf\xE9.txt"})
            Touch(dir + "/" + f);
        mkdir((dir + "/sub").c_str(), 0755);
        mkdir((dir + "/Zeta").c_str(), 0755);
        Touch(dir + "/sub/inner.txt");
        // The link's target is never created, so the link dangles.
        ASSERT_EQ(symlink((dir + "/missing").c_str(), (dir + "/broken").c_str()), 0);
        inbox = new Inbox();
        inbox->Run();
        target = BMessenger(inbox, inbox);
    }
    void TearDown() override
    {
        // The panel goes before the inbox it sends to. It may be null here, when a test has
        // already deleted it, and then the delete does nothing.
        delete panel;
        inbox->Lock();
        inbox->Quit();
    }
    // Opens the panel on the test folder and waits for the window to settle, so that a test can
    // send keys or read the list at once.
    void Make(file_panel_mode mode, bool multiple = true)
    {
        entry_ref start(dir.c_str(), ".");
        panel = new BFilePanel(mode, &target, &start, 0, multiple);
        window = dynamic_cast<FilePanelWindow *>(panel->Window());
        ASSERT_NE(window, nullptr);
        panel->Show();
        ASSERT_TRUE(test_window::settle(window));
    }
    // Joins the listing into one string: a folder gets a trailing "/", a broken link a "!", so
    // "sub/,broken!" is a folder followed by a dangling link.
    std::string Names()
    {
        window->Lock();
        std::string s;
        for (const PanelEntry &e : window->Entries())
            s += (s.empty() ? "" : ",") + e.name + (e.folder ? "/" : "") + (e.broken ? "!" : "");
        window->Unlock();
        return s;
    }
    std::string Folder()
    {
        window->Lock();
        std::string f = window->Folder();
        window->Unlock();
        return f;
    }
    // Collects the paths stored under one name, in order, until FindRef() fails; a message without
    // that name gives an empty list.
    static std::vector<std::string> Refs(const BMessage &m, const char *name)
    {
        std::vector<std::string> paths;
        entry_ref ref;
        for (int32 i = 0; m.FindRef(name, i, &ref) == B_OK; i++)
            paths.push_back(ref.Path());
        return paths;
    }

    TempDir temp;
    std::string dir;
    Inbox *inbox = nullptr;
    BMessenger target;
    BFilePanel *panel = nullptr;
    FilePanelWindow *window = nullptr;
};

TEST_F(FilePanels, ListsFoldersFirstAndTakesOddEntriesInStride)
{
    Make(B_OPEN_PANEL);
    // "b.txt" precedes "broken" and "c.md" precedes "caf" because a dot sorts before letters. The
    // broken link is listed among the files.
    EXPECT_EQ(Names(), "sub/,Zeta/,A.txt,b.txt,broken!,c.md,caf\xE9.txt");
    window->Lock();
    window->SetShowHidden(true);
    window->Unlock();
    EXPECT_EQ(Names(), "sub/,Zeta/,.hidden,A.txt,b.txt,broken!,c.md,caf\xE9.txt");
    EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanels, AnOpenPanelChoosesTwoFiles)
{
    Make(B_OPEN_PANEL);
    test_window::key(window, "A", "a");          // type to select: A.txt
    test_window::key(window, "Shift+Down");      // and b.txt
    test_window::key(window, "Return");
    // Two messages are due: the chosen files, then the notice that the panel closed.
    std::vector<BMessage> got = inbox->WaitFor(2);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].what, (uint32)B_REFS_RECEIVED);
    EXPECT_EQ(Refs(got[0], "refs"), (std::vector<std::string>{dir + "/A.txt", dir + "/b.txt"}));
    // The panel hides when done, and says so.
    EXPECT_EQ(got[1].what, (uint32)B_CANCEL);
    int32 old = 0;
    EXPECT_EQ(got[1].FindInt32("old_what", &old), B_OK);
    EXPECT_EQ((uint32)old, (uint32)B_REFS_RECEIVED);
    EXPECT_FALSE(panel->IsShowing());
}

TEST_F(FilePanels, FoldersOpenWithADoubleClickAndUpGoesBack)
{
    Make(B_OPEN_PANEL);
    window->Lock();
    BView *list = window->FindView("entries");
    // A point near the top of the list falls in its first row, which is "sub". It is converted
    // because clicks are given in window coordinates.
    BPoint row0 = list->ConvertToTarget(BPoint(40, 5));
    window->Unlock();
    test_window::click(window, row0);
    // The last argument is the click count, which makes this the second half of a double click.
    test_window::click(window, row0, 2);
    EXPECT_EQ(Folder(), dir + "/sub");
    EXPECT_EQ(Names(), "inner.txt");
    test_window::key(window, "BackSpace");
    EXPECT_EQ(Folder(), dir);
    test_window::key(window, "Alt+Up");
    // The expected path is the test folder's own parent, found by cutting at the last slash.
    EXPECT_EQ(Folder(), dir.substr(0, dir.rfind('/')));
    // Moving between folders must send the target nothing.
    EXPECT_TRUE(inbox->Now().empty());
}

TEST_F(FilePanels, ATypedPathWithTabCompletion)
{
    Make(B_OPEN_PANEL);
    window->Lock();
    BTextView *path = dynamic_cast<BTextView *>(window->FindView("path"));
    ASSERT_NE(path, nullptr);
    path->MakeFocus(true);
    path->SetText("su");
    // An empty selection at 2 puts the caret after "su", where completion works.
    path->Select(2, 2);
    window->Unlock();
    test_window::key(window, "Tab");
    window->Lock();
    // A completed folder ends in a slash, so the "in" typed next extends the path to "sub/in",
    // which Tab then completes to the file.
    EXPECT_STREQ(path->Text(), "sub/");
    window->Unlock();
    kit_private::testing::inject_text(window, "in");
    test_window::settle(window);
    test_window::key(window, "Tab");
    window->Lock();
    EXPECT_STREQ(path->Text(), "sub/inner.txt");
    window->Unlock();
    test_window::key(window, "Return");
    std::vector<BMessage> got = inbox->WaitFor(1);
    ASSERT_FALSE(got.empty());
    // The relative path is resolved against the folder the panel shows.
    EXPECT_EQ(Refs(got[0], "refs"), std::vector<std::string>{dir + "/sub/inner.txt"});
}

// Stands in for a user answering the alert: button 1 replaces the file.
int32 ReplaceIt(const BAlert &)
{
    return 1;
}

// Button 0 keeps the existing file.
int32 KeepIt(const BAlert &)
{
    return 0;
}

TEST_F(FilePanels, ASavePanelSendsFolderAndNameAndAsksBeforeReplacing)
{
    Make(B_SAVE_PANEL);
    panel->SetSaveText("new.txt");
    test_window::settle(window);
    test_window::key(window, "Return");
    std::vector<BMessage> got = inbox->WaitFor(2);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].what, (uint32)B_SAVE_REQUESTED);
    EXPECT_EQ(Refs(got[0], "directory"), std::vector<std::string>{dir});
    const char *name = nullptr;
    EXPECT_EQ(got[0].FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "new.txt");
    EXPECT_EQ(got[1].what, (uint32)B_CANCEL);

    // An existing name: the question first. Keeping the file sends nothing and stays open.
    alert_presenter old = set_alert_presenter(KeepIt);
    // The panel hid itself after the first save, so it has to be shown again.
    panel->Show();
    panel->SetSaveText("b.txt");
    test_window::settle(window);
    test_window::key(window, "Return");
    test_window::settle(window);
    // Waits until an alert naming the file is on record; otherwise the checks below could pass
    // before the question was even asked.
    test_window::wait_for(window, [&] {
        std::vector<alert_record> alerts = recent_alerts();
        return !alerts.empty() && alerts.back().text.find("b.txt") != std::string::npos;
    });
    test_window::settle(window);
    // The two messages are those of the first save.
    EXPECT_EQ(inbox->Now().size(), 2u);
    EXPECT_TRUE(panel->IsShowing());
    // Replacing sends the save.
    set_alert_presenter(ReplaceIt);
    test_window::key(window, "Return");
    // The inbox was never emptied, so the new save request is the third message, at index 2.
    got = inbox->WaitFor(3);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[2].what, (uint32)B_SAVE_REQUESTED);
    EXPECT_EQ(got[2].FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "b.txt");
    set_alert_presenter(old);
}

TEST_F(FilePanels, EscapeCancelsAndAVanishedFolderIsReported)
{
    Make(B_OPEN_PANEL);
    std::string gone = dir + "/Zeta";
    panel->SetPanelDirectory(gone.c_str());
    // Removing it works only because Zeta is empty. The panel already shows it, so Refresh() must
    // cope with a folder that is gone.
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    panel->Refresh();
    window->Lock();
    EXPECT_TRUE(window->Entries().empty());
    EXPECT_NE(window->Notice().find("No such file or directory"), std::string::npos)
        << window->Notice();
    window->Unlock();
    test_window::key(window, "Escape");
    std::vector<BMessage> got = inbox->WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, (uint32)B_CANCEL);
    EXPECT_FALSE(panel->IsShowing());
    entry_ref where;
    panel->GetPanelDirectory(&where);
    // The panel still names the vanished folder rather than moving to another one.
    EXPECT_EQ(where.Path(), gone);
}

// When the application's loop ends, the kit ends every window, a panel's among them, before the
// panel's owner deletes it: the panel neither reaches its ended window nor fails its owner.
TEST_F(FilePanels, APanelOutlivesItsWindowEndedByTheKit)
{
    Make(B_SAVE_PANEL);
    test_window::quit(window);
    // The window has ended, so the fixture's pointer must not be used again; the calls below go
    // through the panel alone.
    window = nullptr;
    EXPECT_FALSE(panel->IsShowing());
    panel->Show();
    panel->SetSaveText("after.txt");
    entry_ref ref;
    EXPECT_EQ(panel->GetNextSelectedRef(&ref), B_ENTRY_NOT_FOUND);
    delete panel;
    // Cleared so that TearDown() does not delete the panel twice.
    panel = nullptr;
    EXPECT_TRUE(inbox->Now().empty());
}

TEST(PanelEntries, SortFoldersFirstThenByNameWithoutCase)
{
    std::vector<PanelEntry> entries = {
        {"b", false, false, false}, {"A", false, false, false}, {"zdir", true, false, false},
        {"Bdir", true, false, false}, {"a", false, false, false}, {"_x", false, false, false}};
    kit_private::sort_panel_entries(entries);
    std::string order;
    for (const PanelEntry &e : entries)
        order += e.name + " ";
    // "_" sorts before "a" but after "A", so its place in front shows that names are compared in
    // lower case.
    EXPECT_EQ(order, "Bdir zdir _x A a b ");
}

}  // namespace
