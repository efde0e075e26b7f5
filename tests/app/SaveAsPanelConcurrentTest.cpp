// Save As through the document's save panel, with the real application and windows on the
// headless display: one panel per document, the chosen folder and name written, Escape
// clearing it, the quitting alert's "Save" on an untitled document, and the panel ending with
// its document or with the program.

#include "support/AppWindows.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include "kit/interface/FilePanelWindow.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/WindowHarness.h"

namespace {

using kit_private::FilePanelWindow;

class SaveAsPanel : public AppWindows {
protected:
    // Starts on the first shell document and opens an untitled document holding text, shown in
    // the one window.
    void SetUp() override
    {
        here = std::make_unique<InFolder>(folder.Path());
        Start();
        win = Win(0);
        Command(win, CMD_NEW_DOC);
        doc = Shows(win);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->shell, 0);
        Type(doc, "scratch\n");
    }
    void TearDown() override
    {
        AppWindows::TearDown();
        here.reset();
    }

    BFilePanel *Panel()
    {
        doc->Lock();
        BFilePanel *panel = doc->panel;
        doc->Unlock();
        return panel;
    }
    // The panel windows the kit knows of now.
    int32 PanelWindows()
    {
        int32 n = 0;
        for (int32 i = 0; i < App()->CountWindows(); i++) {
            if (dynamic_cast<FilePanelWindow *>(App()->WindowAt(i)) != nullptr)
                n++;
        }
        return n;
    }
    // Save As as the window's menu sends it, then the document's handling of it.
    BFilePanel *SaveAs()
    {
        Command(win, CMD_SAVE_AS);
        harness->Settle(doc);
        BFilePanel *panel = Panel();
        if (panel != nullptr) {
            EXPECT_TRUE(test_window::settle(panel->Window()));
        }
        return panel;
    }
    // Presses a key in the panel that makes it go away. The document deletes the panel when
    // it hears of it, so the panel's window is not touched again after the key is in.
    bool CloseWithKey(BFilePanel *panel, const char *key)
    {
        EXPECT_EQ(kit_private::testing::inject_key(panel->Window(), key), B_OK);
        bigtime_t giveUp = system_time() + 60000000;
        while (Panel() != nullptr) {
            if (system_time() > giveUp) {
                ADD_FAILURE() << "the document still holds its panel after " << key;
                return false;
            }
            // Each round waits for the document and the application to handle what came in.
            harness->Settle(doc);
        }
        harness->Settle(doc);
        return true;
    }
    // Chooses the folder and the name in the panel and saves.
    bool Choose(BFilePanel *panel, const std::string &where, const char *name)
    {
        panel->SetPanelDirectory(where.c_str());
        panel->SetSaveText(name);
        EXPECT_TRUE(test_window::settle(panel->Window()));
        return CloseWithKey(panel, "Return");
    }
    static std::string PanelTitle(BFilePanel *panel)
    {
        BWindow *window = panel->Window();
        window->Lock();
        std::string title = window->Title();
        window->Unlock();
        return title;
    }
    static std::string PanelFolder(BFilePanel *panel)
    {
        entry_ref where;
        panel->GetPanelDirectory(&where);
        return where.Path();
    }
    std::string Sub(const char *name)
    {
        std::string path = folder.Path() + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        return path;
    }

    std::unique_ptr<InFolder> here;
    OndleWindow *win = nullptr;
    Buff *doc = nullptr;
};

TEST_F(SaveAsPanel, OnePanelPerDocumentAndTheChosenFileIsWritten)
{
    BFilePanel *panel = SaveAs();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsShowing());
    EXPECT_EQ(panel->PanelMode(), B_SAVE_PANEL);
    EXPECT_EQ(PanelTitle(panel), "Save '+Untitled 1'");
    // An untitled document's panel starts in the working folder.
    EXPECT_EQ(PanelFolder(panel), folder.Path());

    // Asking again while it is open makes no second panel.
    EXPECT_EQ(SaveAs(), panel);
    EXPECT_EQ(PanelWindows(), 1);

    std::string sub = Sub("sub");
    ASSERT_TRUE(Choose(panel, sub, "chosen.txt"));
    EXPECT_EQ(TempFolder::Read(sub + "/chosen.txt"), "scratch\n");
    EXPECT_EQ(PanelWindows(), 0);
    doc->Lock();
    EXPECT_EQ(doc->ref.Path(), sub + "/chosen.txt");
    EXPECT_EQ(doc->changed, 0);
    doc->Unlock();
    EXPECT_THAT(Title(win), testing::EndsWith("  -chosen.txt"));

    // Once the document has a file, its panel starts in that file's folder with its name.
    Type(doc, "more ");
    panel = SaveAs();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PanelTitle(panel), "Save '+chosen.txt'");
    EXPECT_EQ(PanelFolder(panel), sub);
    FilePanelWindow *window = dynamic_cast<FilePanelWindow *>(panel->Window());
    ASSERT_NE(window, nullptr);
    window->Lock();
    BTextView *name = dynamic_cast<BTextView *>(window->FindView("name"));
    EXPECT_NE(name, nullptr);
    if (name != nullptr) {
        EXPECT_STREQ(name->Text(), "chosen.txt");
    }
    window->Unlock();
    // Saving under another name in another folder: the old file stays as it was.
    std::string other = Sub("other");
    ASSERT_TRUE(Choose(panel, other, "copy.txt"));
    EXPECT_EQ(TempFolder::Read(other + "/copy.txt"), "scratch\nmore ");
    EXPECT_EQ(TempFolder::Read(sub + "/chosen.txt"), "scratch\n");
    EXPECT_THAT(Title(win), testing::EndsWith("  -copy.txt"));
}

TEST_F(SaveAsPanel, EscapeClearsThePanelAndSavingAgainMakesANewOne)
{
    BFilePanel *panel = SaveAs();
    ASSERT_NE(panel, nullptr);
    BMessenger first(nullptr, panel->Window());
    ASSERT_TRUE(CloseWithKey(panel, "Escape"));
    // The panel went with its window; nothing was written and the text is still unsaved.
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(PanelWindows(), 0);
    doc->Lock();
    EXPECT_TRUE(doc->ref.IsEmpty());
    EXPECT_NE(doc->changed, 0);
    doc->Unlock();

    // Save on an untitled document says so and opens the panel again.
    Command(win, CMD_SAVE);
    harness->Settle(doc);
    EXPECT_EQ(Status(win), "Couldn't Open File");
    panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsShowing());
    EXPECT_EQ(PanelWindows(), 1);
}

TEST_F(SaveAsPanel, TheQuittingAlertsSaveGoesThroughThePanel)
{
    AlertAnswers::answer = 2;  // Save
    BMessage quit(B_QUIT_REQUESTED);
    harness->Post(&quit);
    EXPECT_EQ(AlertAnswers::asked, 1);
    harness->Settle(doc);
    BFilePanel *panel = Panel();
    ASSERT_NE(panel, nullptr) << "Save did not open the untitled document's panel";
    EXPECT_TRUE(test_window::settle(panel->Window()));
    EXPECT_TRUE(panel->IsShowing());
    // "Save" again while the panel is open asks nothing new of the document.
    harness->Post(&quit);
    EXPECT_EQ(AlertAnswers::asked, 2);
    harness->Settle(doc);
    EXPECT_EQ(Panel(), panel);
    EXPECT_EQ(PanelWindows(), 1);

    ASSERT_TRUE(Choose(panel, folder.Path(), "kept.txt"));
    EXPECT_EQ(TempFolder::Read(folder.Path() + "/kept.txt"), "scratch\n");
    // Nothing unsaved is left: the next request quits without a question.
    ASSERT_EQ(App()->PostMessage(&quit), B_OK);
    EXPECT_TRUE(harness->WaitForEnd());
    EXPECT_EQ(AlertAnswers::asked, 2);
}

TEST_F(SaveAsPanel, ThePanelEndsWithItsDocument)
{
    BFilePanel *panel = SaveAs();
    ASSERT_NE(panel, nullptr);
    BMessenger window(nullptr, panel->Window());
    thread_id loop = doc->Thread();
    harness->Run([&] { App()->Discard(doc); });
    status_t status;
    EXPECT_EQ(wait_for_thread(loop, &status), B_OK);
    EXPECT_FALSE(window.IsValid());
    EXPECT_EQ(PanelWindows(), 0);
}

TEST_F(SaveAsPanel, QuittingWithThePanelOpenEndsCleanly)
{
    // The kit ends the panel's window with the application's loop, before the document goes.
    ASSERT_NE(SaveAs(), nullptr);
    AlertAnswers::answer = 0;  // Don't Save
    BMessage quit(B_QUIT_REQUESTED);
    ASSERT_EQ(App()->PostMessage(&quit), B_OK);
    EXPECT_TRUE(harness->WaitForEnd());
    EXPECT_EQ(AlertAnswers::asked, 1);
}

}  // namespace
