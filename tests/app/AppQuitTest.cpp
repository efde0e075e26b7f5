// Closing windows and quitting with and without unsaved work.

#include "support/AppWindows.h"

namespace {

TEST_F(AppWindows, ClosingTheLastWindowWithNothingUnsavedEndsTheProgram)
{
    Start({folder.Write("c.txt", "c")});
    BMessage closed(MSG_WINDOW_CLOSED);
    closed.AddPointer(FIELD_OWIN, Win(0));
    ASSERT_EQ(App()->PostMessage(&closed), B_OK);
    EXPECT_TRUE(harness->WaitForEnd());
    EXPECT_EQ(AlertAnswers::asked, 0);
}

TEST_F(AppWindows, ClosingTheLastWindowWithUnsavedWorkAsksAndCancelKeepsIt)
{
    std::string path = folder.Write("u.txt", "u\n");
    Start({path});
    OndleWindow *win = Win(0);
    Buff *doc = Shows(win);
    Type(doc, "typed ");
    AlertAnswers::answer = 1;  // Cancel
    Close(win);
    EXPECT_EQ(AlertAnswers::asked, 1);
    EXPECT_EQ(AlertAnswers::lastTitle, "Quitting Alert");
    // A window was opened on the unsaved document before asking, and it stays.
    ASSERT_EQ(Windows(), 1);
    EXPECT_EQ(Shows(Win(0)), doc);
    EXPECT_EQ(TempFolder::Read(path), "u\n");
}

TEST_F(AppWindows, QuitWithAnUnsavedFileAndNoWindowShowsItAndSaveKeepsRunning)
{
    std::string path = folder.Write("q.txt", "q\n");
    Start({path});
    Buff *doc = Shows(Win(0));
    Type(doc, "more ");
    AlertAnswers::answer = 2;  // Save
    harness->Run([&] {
        OndleWindow *win = App()->WinAt(0);
        App()->wins->RemIndex(0);
        win->Lock();
        win->Quit();
    });
    BMessage quit(B_QUIT_REQUESTED);
    harness->Post(&quit);
    EXPECT_EQ(AlertAnswers::asked, 1);
    ASSERT_EQ(Windows(), 1);
    EXPECT_EQ(Shows(Win(0)), doc);
    harness->Settle(doc);
    EXPECT_EQ(TempFolder::Read(path), "more q\n");
    // Saved: the next request quits without a question.
    ASSERT_EQ(App()->PostMessage(&quit), B_OK);
    EXPECT_TRUE(harness->WaitForEnd());
    EXPECT_EQ(AlertAnswers::asked, 1);
}

// Untitled documents and documents sharing their file used to quit without a question.
TEST_F(AppWindows, UntitledAndSharedFileWorkCountsAsUnsaved)
{
    std::string path = folder.Write("s.txt", "s\n");
    Start({path});
    OndleWindow *win = Win(0);
    Command(win, CMD_NEW_DOC);
    Buff *untitled = Shows(win);
    Type(untitled, "scratch");
    AlertAnswers::answer = 1;  // Cancel
    BMessage ask(B_QUIT_REQUESTED);
    harness->Post(&ask);
    EXPECT_EQ(AlertAnswers::asked, 1);
    EXPECT_EQ(Windows(), 1);

    // Two documents on one file, one of them modified.
    Buff *first = Open(path);
    Buff *twin = nullptr;
    harness->Run([&] {
        App()->Discard(untitled);
        twin = App()->NewBuff();
        twin->Lock();
        entry_ref ref = first->ref;
        twin->GetFromEnt(&ref);
        twin->retitle = 1;
        twin->Unlock();
        App()->MakePerfect();
    });
    Type(twin, "edit ");
    harness->Run([&] { App()->MakePerfect(); });
    BMessage quit(B_QUIT_REQUESTED);
    harness->Post(&quit);
    EXPECT_EQ(AlertAnswers::asked, 2);
    // "Don't Save" is the only way out with that work.
    AlertAnswers::answer = 0;
    ASSERT_EQ(App()->PostMessage(&quit), B_OK);
    EXPECT_TRUE(harness->WaitForEnd());
    EXPECT_EQ(TempFolder::Read(path), "s\n");
}

}  // namespace
