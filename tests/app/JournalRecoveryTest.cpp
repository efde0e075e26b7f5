// Recovery at start: what an editor that ended without quitting had journaled is offered, and
// "Recover" brings it back as modified documents (a file's own text one undo away), "Discard"
// drops it; a clean end leaves no journal behind.

#include <dirent.h>

#include "document/Journal.h"
#include "support/AppWindows.h"

namespace {

constexpr bigtime_t kNever = 3600LL * 1000000;

class JournalRecovery : public AppWindows {
protected:
    void SetUp() override
    {
        journalFolder = folder.Path() + "/state/ondle";
        file = folder.Write("a.c", "original\n");
    }
    // A journal left by an editor that was killed: a changed file and an untitled document.
    void LeaveCrashedSession()
    {
        Journal journal(journalFolder, 0, kNever);
        ASSERT_EQ(journal.InitCheck(), B_OK);
        Buff *changed = new Buff();
        changed->Run();
        changed->Lock();
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
        ASSERT_EQ(changed->GetFromEnt(&ref), 1);
        snprintf(changed->name, sizeof changed->name, "a.c");
        changed->Remove(1, changed->Size() - 1);
        changed->MoveTo(Buff::kCursor, 1);
        changed->AddChar(Buff::kCursor, "recovered text\n", 15, 0);
        changed->Change(1);
        changed->Unlock();
        Buff *untitled = new Buff();
        untitled->Run();
        untitled->Lock();
        untitled->MoveTo(Buff::kCursor, 1);
        untitled->AddChar(Buff::kCursor, "untitled work\n", 14, 0);
        untitled->Change(1);
        untitled->Unlock();
        journal.SetDocuments({changed, untitled});
        ASSERT_EQ(journal.Pass(), 2);
        for (Buff *doc : {changed, untitled}) {
            doc->Lock();
            doc->Quit();
        }
    }
    void StartJournal(int32 answer)
    {
        Start();
        AlertAnswers::answer = answer;
        harness->Run([&] {
            App()->EnableJournal(journalFolder);
            App()->StartJournal();
        });
    }
    Buff *Named(const std::string &prefix)
    {
        Buff *found = nullptr;
        harness->Run([&] {
            for (int32 i = 0; i < App()->CountItems(); i++) {
                if (std::string(App()->BuffAt(i)->name).rfind(prefix, 0) == 0)
                    found = App()->BuffAt(i);
            }
        });
        return found;
    }
    int32 Sessions()
    {
        int32 n = 0;
        DIR *dir = opendir(journalFolder.c_str());
        if (dir == nullptr)
            return 0;
        while (dirent *entry = readdir(dir))
            n += std::string(entry->d_name).rfind("session-", 0) == 0;
        closedir(dir);
        return n;
    }

    std::string journalFolder, file;
};

TEST_F(JournalRecovery, RecoverBringsBackModifiedDocumentsAndACleanEndLeavesNoJournal)
{
    LeaveCrashedSession();
    StartJournal(1);
    EXPECT_EQ(AlertAnswers::lastTitle, "Recovery Alert");
    Buff *changed = Named("a.c");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(Text(changed), "recovered text\n");
    EXPECT_EQ(changed->ref.Path(), file);
    changed->Lock();
    EXPECT_NE(changed->changed, 0);
    changed->Unlock();
    Buff *untitled = nullptr;
    harness->Run([&] {
        for (int32 i = 0; i < App()->CountItems(); i++) {
            Buff *doc = App()->BuffAt(i);
            if (doc != changed && !doc->shell)
                untitled = doc;
        }
    });
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(Text(untitled), "untitled work\n");
    // Only this editor's own session is left, and the file's text is one undo away.
    EXPECT_TRUE(Journal::DeadSessions(journalFolder).empty());
    EXPECT_EQ(Sessions(), 1);
    OndleWindow *win = Win(0);
    harness->Run([&] { App()->ShowIn(win, changed); });
    Command(win, CMD_UNDO);
    harness->Settle(changed);
    EXPECT_EQ(Text(changed), "original\n");
    EXPECT_EQ(TempFolder::Read(file), "original\n");
    harness.reset();
    EXPECT_EQ(Sessions(), 0) << "a clean end left its journal";
}

TEST_F(JournalRecovery, DiscardDropsTheJournalAndNothingToRecoverAsksNothing)
{
    LeaveCrashedSession();
    StartJournal(0);
    EXPECT_EQ(AlertAnswers::asked, 1);
    EXPECT_EQ(Named("a.c"), nullptr);
    EXPECT_TRUE(Journal::DeadSessions(journalFolder).empty());
    harness.reset();
    // Nothing was left this time: no question.
    StartJournal(1);
    EXPECT_EQ(AlertAnswers::asked, 0);
}

}  // namespace
