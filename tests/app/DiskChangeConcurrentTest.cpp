// Files changed by other programs while they are open: a clean document reloads keeping its
// cursors' lines, a modified one asks, a deleted file marks its document lost and a save writes
// it again, and the document's own saves are no news. Every wait is on an event: the test
// watches the file too, and its hook is called right after the document's (one watcher thread,
// watches called in the order they were made), so once it has been called the document only
// has to handle what is queued for it.

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kit/storage/FileWatcher.h"
#include "support/AppWindows.h"

namespace {

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A watch of the test's own on a file, counting the calls.
class Witness {
public:
    explicit Witness(const std::string &path)
    {
        fId = watch_file(path.c_str(), [this](int32) {
            std::lock_guard<std::mutex> hold(fLock);
            fCalls++;
            fCalled.notify_all();
            return true;
        });
        EXPECT_GT(fId, 0);
    }
    ~Witness() { stop_watching_file(fId); }
    int32 Calls()
    {
        std::lock_guard<std::mutex> hold(fLock);
        return fCalls;
    }
    // Waits until the watcher has called after call number seen.
    bool After(int32 seen)
    {
        std::unique_lock<std::mutex> hold(fLock);
        return fCalled.wait_for(hold, std::chrono::seconds(60), [&] { return fCalls > seen; });
    }

private:
    std::mutex fLock;
    std::condition_variable fCalled;
    int32 fCalls = 0;
    int32 fId = 0;
};

class DiskChange : public AppWindows {
protected:
    void Open(const std::string &text)
    {
        path = folder.Write("watched.c", text);
        Start({path});
        win = Win(0);
        doc = Shows(win);
        ASSERT_NE(doc, nullptr);
        witness = std::make_unique<Witness>(path);
    }
    void TearDown() override
    {
        witness.reset();
        AppWindows::TearDown();
    }
    // Changes the file as another program would (a new file renamed over it, unless in place),
    // then waits until the document has seen it.
    void ChangeOutside(const std::string &text, bool inPlace = false)
    {
        int32 seen = witness->Calls();
        if (inPlace) {
            FILE *file = fopen(path.c_str(), "w");
            ASSERT_NE(file, nullptr);
            fputs(text.c_str(), file);
            fclose(file);
        } else {
            folder.Write("watched.c.new", text);
            ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
        }
        Seen(seen);
    }
    void Seen(int32 seen)
    {
        ASSERT_TRUE(witness->After(seen)) << "the watcher never told";
        harness->Settle(doc);
        harness->WindowSync(win);
    }
    int32 Line(int32 place)
    {
        harness->Settle(doc);
        doc->Lock();
        int32 at = doc->Pos(place);
        int32 line = doc->Count(10, 0, at) + 1;
        doc->Unlock();
        return line;
    }
    void GoTo(int32 line)
    {
        BMessage go(MSG_GOTO_LINE_NUMBER);
        go.AddPointer(FIELD_OWIN, win);
        go.AddInt32(FIELD_POS, line);
        doc->PostMessage(&go);
        harness->Settle(doc);
    }

    // The answer the next alert gets. The alert asks on a thread of its own, started by the
    // document: the answer is set, then the document is synced with, which orders the two.
    void Answer(int32 which)
    {
        AlertAnswers::answer = which;
        harness->Settle(doc);
    }
    // Waits until the document has the alert's answer (the answer travels from the alert's
    // thread as a message to the document).
    void WaitForAnswer()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            harness->Settle(doc);
            doc->Lock();
            bool asking = doc->diskwatch.Asking();
            doc->Unlock();
            if (!asking)
                return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the alert was never answered";
        }
    }

    std::string path;
    OndleWindow *win = nullptr;
    Buff *doc = nullptr;
    std::unique_ptr<Witness> witness;
};

TEST_F(DiskChange, CleanDocumentReloadsKeepingTheCursorsLine)
{
    Open("one\ntwo\nthree\nfour\nfive\n");
    GoTo(4);
    ChangeOutside("zero\none\ntwo\nTHREE\nfour\nfive\nsix\n");
    EXPECT_EQ(Text(doc), "zero\none\ntwo\nTHREE\nfour\nfive\nsix\n");
    EXPECT_EQ(Line(win->cursorPlace), 4);
    EXPECT_EQ(Status(win), "File Changed Outside, Reloaded");
    doc->Lock();
    EXPECT_EQ(doc->changed, 0);
    doc->Unlock();
    EXPECT_TRUE(EndsWith(Title(win), "  -watched.c")) << Title(win);
    // Written in place, and shorter than the cursor's line: the cursor goes to the last line.
    ChangeOutside("a\nb\n", true);
    EXPECT_EQ(Text(doc), "a\nb\n");
    EXPECT_EQ(Line(win->cursorPlace), 3);
}

TEST_F(DiskChange, ModifiedDocumentAsksAndKeepMineKeepsIt)
{
    Open("base\n");
    Type(doc, "mine ");
    Answer(1);  // Keep Mine
    ChangeOutside("theirs\n");
    WaitForAnswer();
    EXPECT_EQ(AlertAnswers::asked, 1);
    EXPECT_EQ(Text(doc), "mine base\n");
    doc->Lock();
    EXPECT_NE(doc->changed, 0);
    doc->Unlock();
    EXPECT_EQ(Status(win), "File Changed Outside");

    // Asked again on the next change; Reload takes the file and the document is clean.
    Answer(0);
    ChangeOutside("theirs again\n");
    WaitForAnswer();
    EXPECT_EQ(AlertAnswers::asked, 2);
    EXPECT_EQ(Text(doc), "theirs again\n");
    EXPECT_EQ(Status(win), "Reloaded");
    doc->Lock();
    EXPECT_EQ(doc->changed, 0);
    doc->Unlock();
    harness->Settle(doc);
    EXPECT_TRUE(EndsWith(Title(win), "  -watched.c")) << Title(win);
    // The cursor kept its line and column through the reload; back to the start, then saving
    // after Keep Mine writes the document's text over the other program's.
    GoTo(1);
    Type(doc, "last ");
    Answer(1);
    ChangeOutside("third\n");
    WaitForAnswer();
    int32 seen = witness->Calls();
    Command(win, CMD_SAVE);
    Seen(seen);
    EXPECT_EQ(TempFolder::Read(path), "last theirs again\n");
}

TEST_F(DiskChange, DeletedFileMarksTheDocumentLostAndSaveWritesItAgain)
{
    Open("keep me\n");
    int32 seen = witness->Calls();
    ASSERT_EQ(unlink(path.c_str()), 0);
    Seen(seen);
    EXPECT_EQ(Status(win), "File Deleted Outside");
    EXPECT_EQ(Text(doc), "keep me\n");
    harness->Settle(doc);
    EXPECT_TRUE(EndsWith(Title(win), "  !watched.c")) << Title(win);
    // A save writes it again, and that save of our own is no news.
    seen = witness->Calls();
    Command(win, CMD_SAVE);
    Seen(seen);
    EXPECT_EQ(TempFolder::Read(path), "keep me\n");
    EXPECT_EQ(Status(win), "Saved");
    harness->Settle(doc);
    EXPECT_TRUE(EndsWith(Title(win), "  -watched.c")) << Title(win);
}

TEST_F(DiskChange, OwnSavesAreNoNews)
{
    Open("text\n");
    Type(doc, "more ");
    int32 seen = witness->Calls();
    int32 asked = AlertAnswers::asked;
    Command(win, CMD_SAVE);
    Seen(seen);
    harness->Settle(doc);
    EXPECT_EQ(AlertAnswers::asked, asked);
    EXPECT_EQ(Status(win), "Saved");
    EXPECT_EQ(Text(doc), "more text\n");
}

}  // namespace
