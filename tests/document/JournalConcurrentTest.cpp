// The recovery journal beside running documents: what is journaled and when, entries following
// the documents' state, sessions that ended without a clean end, and typing going on while the
// journal's thread copies a document out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "document/Journal.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "messages/Messages.h"
#include "tests/support/TempDir.h"

namespace {

constexpr bigtime_t kNever = 3600LL * 1000000;  // a tick or quiet time no test reaches

class JournalTest : public testing::Test {
protected:
    Buff *NewDoc(const std::string &text, bool modified = true)
    {
        Buff *doc = new Buff();
        doc->Run();
        doc->Lock();
        doc->MoveTo(Buff::kCursor, 1);
        if (!text.empty())
            doc->AddChar(Buff::kCursor, text.data(), (int32)text.size(), 0);
        doc->Change(modified ? 1 : 0);
        snprintf(doc->name, sizeof doc->name, "Untitled 7");
        doc->Unlock();
        docs.push_back(doc);
        return doc;
    }
    void TearDown() override
    {
        for (Buff *doc : docs) {
            doc->Lock();
            doc->Quit();
        }
    }
    static std::string Text(const JournalEntry &entry) { return ReadFile(entry.textFile); }

    TempDir dir;
    std::string folder = dir.Path("state/ondle");
    std::vector<Buff *> docs;
};

TEST_F(JournalTest, ModifiedDocumentsAreJournaledOnceQuietAndFollowTheirState)
{
    Journal journal(folder, 0, kNever);
    ASSERT_EQ(journal.InitCheck(), B_OK);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Buff *modified = NewDoc("typed text\n");
    Buff *clean = NewDoc("", false);
    Buff *shell = NewDoc("$ ls\n");
    shell->Lock();
    shell->shell = 1;
    shell->Unlock();
    journal.SetDocuments({modified, clean, shell});
    EXPECT_EQ(journal.Pass(), 1);
    std::vector<JournalEntry> entries = Journal::ReadSession(journal.Session());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Text(entries[0]), "typed text\n");
    EXPECT_EQ(entries[0].path, "");
    EXPECT_EQ(entries[0].name, "Untitled 7");
    // Nothing new: nothing written again.
    EXPECT_EQ(journal.Pass(), 0);
    // Typing again: the entry follows.
    modified->Lock();
    modified->MoveTo(Buff::kCursor, 1);
    modified->AddChar(Buff::kCursor, "more ", 5, 0);
    modified->Change(1);
    modified->Unlock();
    EXPECT_EQ(journal.Pass(), 1);
    entries = Journal::ReadSession(journal.Session());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Text(entries[0]), "more typed text\n");
    // Clean again (saved): the entry goes.
    modified->Lock();
    modified->Change(0);
    modified->Unlock();
    journal.Pass();
    EXPECT_TRUE(Journal::ReadSession(journal.Session()).empty());
    // A document that leaves the list takes its entry along.
    Buff *other = NewDoc("other\n");
    journal.SetDocuments({modified, clean, shell, other});
    EXPECT_EQ(journal.Pass(), 1);
    EXPECT_EQ(Journal::ReadSession(journal.Session()).size(), 1u);
    journal.SetDocuments({modified, clean, shell});
    journal.Pass();
    EXPECT_TRUE(Journal::ReadSession(journal.Session()).empty());
}

TEST_F(JournalTest, NothingIsWrittenBeforeTheQuietTime)
{
    Journal journal(folder, kNever, kNever);
    ASSERT_EQ(journal.InitCheck(), B_OK);
    journal.SetDocuments({NewDoc("fresh\n")});
    EXPECT_EQ(journal.Pass(), 0);
    EXPECT_TRUE(Journal::ReadSession(journal.Session()).empty());
}

TEST_F(JournalTest, OnlySessionsWithoutTheirEditorAreDeadAndACleanEndLeavesNothing)
{
    std::string crashed;
    {
        // An editor that ends without a clean end (its lock is let go as by a kill).
        Journal journal(folder, 0, kNever);
        ASSERT_EQ(journal.InitCheck(), B_OK);
        journal.SetDocuments({NewDoc("unsaved work\n")});
        ASSERT_EQ(journal.Pass(), 1);
        crashed = journal.Session();
    }
    Journal live(folder, 0, kNever);
    ASSERT_EQ(live.InitCheck(), B_OK);
    live.SetDocuments({NewDoc("live work\n")});
    ASSERT_EQ(live.Pass(), 1);
    std::vector<std::string> dead = Journal::DeadSessions(folder);
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0], crashed);
    std::vector<JournalEntry> entries = Journal::ReadSession(crashed);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Text(entries[0]), "unsaved work\n");
    // Offered only to editors of the same desktop session.
    const std::string same = Journal::Desktop(), other = same + "/elsewhere";
    EXPECT_EQ(Journal::DeadSessions(folder, &same).size(), 1u);
    EXPECT_TRUE(Journal::DeadSessions(folder, &other).empty());
    Journal::RemoveSession(crashed);
    EXPECT_TRUE(Journal::DeadSessions(folder).empty());
    std::string session = live.Session();
    live.End();
    struct stat st;
    EXPECT_NE(stat(session.c_str(), &st), 0) << "a clean end left its journal";
    EXPECT_TRUE(Journal::DeadSessions(folder).empty());
}

TEST_F(JournalTest, UnusableFolderGivesNoJournal)
{
    std::string file = dir.Write("plain", "x");
    Journal journal(file + "/ondle", 0, kNever);
    EXPECT_NE(journal.InitCheck(), B_OK);
    EXPECT_EQ(journal.Pass(), 0);
    Journal none("", 0, kNever);
    EXPECT_NE(none.InitCheck(), B_OK);
}

TEST_F(JournalTest, TypingGoesOnWhileTheThreadCopiesAndTheLastTextIsJournaled)
{
    // A document larger than one slice, journaled by the thread every millisecond while
    // another thread types into it.
    std::string big(2 * Journal::kSlice + 123, 'x');
    for (size_t i = 80; i < big.size(); i += 81)
        big[i] = '\n';
    Buff *doc = NewDoc(big);
    Journal journal(folder, 0, 1000);
    ASSERT_EQ(journal.InitCheck(), B_OK);
    journal.SetDocuments({doc});
    std::thread typist([doc] {
        for (int i = 0; i < 100; i++) {
            doc->Lock();
            doc->MoveTo(Buff::kCursor, 1);
            doc->AddChar(Buff::kCursor, "k", 1, 0);
            doc->Change(1);
            doc->Unlock();
        }
    });
    typist.join();
    // Whatever the thread managed meanwhile, a pass now writes the final text.
    journal.Pass();
    std::vector<JournalEntry> entries = Journal::ReadSession(journal.Session());
    ASSERT_EQ(entries.size(), 1u);
    const std::string journaled = Text(entries[0]);
    EXPECT_EQ(journaled.size(), big.size() + 100);
    EXPECT_TRUE(journaled == std::string(100, 'k') + big) << "the journal holds another text";
    journal.End();
}

}  // namespace
