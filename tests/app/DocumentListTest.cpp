// The application's document list with the real application loop and real documents: making,
// finding, naming, marking, sorting, shifting, discarding and saving documents. No window is
// opened here beyond the one the start-up opens on its file (seed.txt, "Untitled 1" before it
// was loaded).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/AppHarness.h"
#include "app/OndleApplication.h"
#include "document/BufList.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/storage/Entry.h"
#include "messages/Messages.h"
#include "store/zr_list.h"

namespace {

// A harness whose start-up loaded one file, so that no shell document is made at start.
class DocumentList : public testing::Test {
protected:
    void SetUp() override
    {
        seed = folder.Write("seed.txt", "seed\n");
        harness = std::make_unique<AppHarness>(std::vector<std::string>{seed});
    }
    void TearDown() override { harness.reset(); }

    Buff *Open(const std::string &path)
    {
        Buff *doc = nullptr;
        harness->Run([&] { doc = harness->app->GetBuff(path.c_str()); });
        return doc;
    }
    void Perfect()
    {
        harness->Run([&] { harness->app->MakePerfect(); });
    }
    std::string Label(Buff *doc)
    {
        std::string label;
        harness->Run([&] {
            doc->Lock();
            label = std::string(1, doc->mark) + doc->shortname;
            doc->Unlock();
        });
        return label;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        harness->Run([&] {
            for (int32 i = 0; i < harness->app->CountItems(); i++)
                names.push_back(harness->app->BuffAt(i)->name);
        });
        return names;
    }
    void Type(Buff *doc, const char *text)
    {
        BMessage insert(MSG_INSERT_TEXT);
        insert.AddString(FIELD_TEXT, text);
        doc->PostMessage(&insert);
        harness->Settle(doc);
    }

    TempFolder folder;
    std::string seed;
    std::unique_ptr<AppHarness> harness;
};

TEST_F(DocumentList, NewDocumentsAreNumberedAndMarked)
{
    Buff *a = nullptr, *b = nullptr, *s1 = nullptr, *s2 = nullptr, *first = nullptr;
    harness->Run([&] {
        a = harness->app->NewBuff();
        b = harness->app->NewBuff();
        first = harness->app->FirstShell();  // none yet: makes one
        s1 = harness->app->FirstShell();     // the same again
        s2 = harness->app->NewShell();
    });
    EXPECT_STREQ(a->name, "Untitled 2");
    EXPECT_STREQ(b->name, "Untitled 3");
    EXPECT_EQ(first, s1);
    EXPECT_STREQ(s1->name, "(Shell 1)");
    EXPECT_STREQ(s2->name, "(Shell 2)");
    EXPECT_TRUE(s1->shell);
    EXPECT_FALSE(a->shell);
    EXPECT_EQ(Label(a), "!Untitled 2");
    EXPECT_EQ(Label(s2), ">(Shell 2)");
    Perfect();
    EXPECT_EQ(Label(a), "!Untitled 2");
    EXPECT_EQ(Label(s1), ">(Shell 1)");
    // Shells sort before letters, upper case before lower case.
    Buff *lower = Open(folder.Write("alpha.c", "x"));
    Buff *upper = Open(folder.Write("Beta.c", "y"));
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    Perfect();
    EXPECT_EQ(Names(), (std::vector<std::string>{"(Shell 1)", "(Shell 2)", "Beta.c", "Untitled 2",
                                                 "Untitled 3", "alpha.c", "seed.txt"}));
    // The registry holds the same list with the labels.
    harness->Run([&] {
        ASSERT_NE(gb, nullptr);
        gb->Lock();
        ASSERT_EQ(gb->count, 7);
        EXPECT_EQ(gb->BuffAt(2), upper);
        EXPECT_STREQ(gb->NameAt(2), "-Beta.c");
        EXPECT_STREQ(gb->NameAt(0), ">(Shell 1)");
        gb->Unlock();
    });
}

TEST_F(DocumentList, OpeningAFileTwiceGivesTheSameDocument)
{
    std::string path = folder.Write("main.cpp", "int main() {}\n");
    Buff *doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Perfect();
    EXPECT_STREQ(doc->name, "main.cpp");
    EXPECT_EQ(Label(doc), "-main.cpp");
    // By the same path, and by another spelling of it.
    EXPECT_EQ(Open(path), doc);
    EXPECT_EQ(Open(folder.Path() + "/./main.cpp"), doc);
    // Loading took an untitled number: numbers of untitled documents have gaps.
    Buff *fresh = nullptr;
    harness->Run([&] { fresh = harness->app->NewBuff(); });
    EXPECT_STREQ(fresh->name, "Untitled 3");
}

TEST_F(DocumentList, MissingFolderAndUnreadablePathsGiveNoDocument)
{
    int32 before = 0;
    harness->Run([&] { before = harness->app->CountItems(); });
    testing::internal::CaptureStdout();
    Buff *missing = Open(folder.Path() + "/nothing.c");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing, nullptr);
    // Other threads of the starting application may print meanwhile: the line must be there,
    // whole, on a line of its own.
    const std::string line = "Ondle:<sniff> Couldn't open '" + folder.Path() + "/nothing.c'\n";
    const size_t at = out.find(line);
    EXPECT_TRUE(at != std::string::npos && (at == 0 || out[at - 1] == '\n')) << out;

    EXPECT_EQ(Open(folder.Path()), nullptr);
    // A named pipe would block the opening for good; a link to a file is that file.
    std::string pipe = folder.Path() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Open(pipe), nullptr);
    std::string target = folder.Write("target.c", "t");
    ASSERT_EQ(symlink(target.c_str(), (folder.Path() + "/link.c").c_str()), 0);
    Buff *linked = Open(folder.Path() + "/link.c");
    EXPECT_NE(linked, nullptr);
    harness->Run([&] { harness->app->Discard(linked); });
    if (geteuid() != 0) {
        std::string locked = folder.Write("locked.c", "secret");
        chmod(locked.c_str(), 0);
        EXPECT_EQ(Open(locked), nullptr);
    }
    int32 after = 0;
    harness->Run([&] { after = harness->app->CountItems(); });
    EXPECT_EQ(after, before);
}

TEST_F(DocumentList, ModifiedThenSavedAndSharedFilesAreMarked)
{
    std::string path = folder.Write("notes.txt", "one\n");
    Buff *doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Perfect();
    EXPECT_EQ(Label(doc), "-notes.txt");
    Type(doc, "x");
    EXPECT_EQ(Label(doc), "+notes.txt");
    doc->Lock();
    ASSERT_EQ(doc->PutToEnt(), 1);
    doc->Unlock();
    harness->Settle(doc);
    EXPECT_EQ(Label(doc), "-notes.txt");

    // A second document on the same file (as after saving one under the other's name).
    Buff *twin = nullptr;
    harness->Run([&] {
        twin = harness->app->NewBuff();
        twin->Lock();
        entry_ref ref = doc->ref;
        twin->GetFromEnt(&ref);
        twin->retitle = 1;
        twin->Unlock();
        harness->app->MakePerfect();
    });
    EXPECT_EQ(Label(doc), "?notes.txt");
    EXPECT_EQ(Label(twin), "?notes.txt");
    // Once the twin is gone the first one is alone again.
    harness->Run([&] { harness->app->Discard(twin); });
    harness->Sync();
    EXPECT_EQ(Label(doc), "-notes.txt");
}

TEST_F(DocumentList, LongNamesAreCutInTheLabelOnly)
{
    Buff *doc = Open(folder.Write("seventeen_bytes.c", "x"));
    ASSERT_NE(doc, nullptr);
    Perfect();
    EXPECT_STREQ(doc->name, "seventeen_bytes.c");
    EXPECT_EQ(Label(doc), "-seventeen_bytes\xE2\x80\xA6");
    harness->Run([&] {
        gb->Lock();
        bool listed = false;
        for (int32 i = 0; i < gb->count; i++)
            listed |= strcmp(gb->NameAt(i), "-seventeen_bytes\xE2\x80\xA6") == 0;
        gb->Unlock();
        EXPECT_TRUE(listed);
    });
}

TEST_F(DocumentList, ShiftWrapsAtBothEnds)
{
    Buff *a = Open(folder.Write("a.c", "a"));
    Buff *b = Open(folder.Write("b.c", "b"));
    Buff *c = Open(folder.Write("c.c", "c"));
    Perfect();
    harness->Run([&] {
        OndleApplication *app = harness->app;
        Buff *last = app->BuffAt(app->CountItems() - 1);
        EXPECT_EQ(app->Shift(a, 1), b);
        EXPECT_EQ(app->Shift(b, 1), c);
        EXPECT_EQ(app->Shift(last, 1), app->BuffAt(0));
        EXPECT_EQ(app->Shift(app->BuffAt(0), -1), last);
        EXPECT_EQ(app->Shift(b, -1), a);
        EXPECT_EQ(app->Shift(b, app->CountItems()), b);
        EXPECT_EQ(app->Shift(b, -3 * app->CountItems() - 1), a);
    });
}

TEST_F(DocumentList, DiscardingTheOnlyDocumentLeavesAnUntitledOne)
{
    harness->Run([&] {
        OndleApplication *app = harness->app;
        while (app->CountItems() > 1)
            app->Discard(app->BuffAt(0));
        app->Discard(app->BuffAt(0));
        ASSERT_EQ(app->CountItems(), 1);
        EXPECT_EQ(strncmp(app->BuffAt(0)->name, "Untitled ", 9), 0);
    });
    testing::internal::CaptureStdout();
    harness->Run([&] { harness->app->Discard(nullptr); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "discard got bad args\n");
}

TEST_F(DocumentList, SaveAllRewritesEveryOwnFileSaveChangedOnlyTheModified)
{
    std::string cleanPath = folder.Write("clean.txt", "clean\n");
    std::string dirtyPath = folder.Write("dirty.txt", "dirty\n");
    Buff *clean = Open(cleanPath);
    Buff *dirty = Open(dirtyPath);
    Buff *untitled = nullptr;
    harness->Run([&] { untitled = harness->app->NewBuff(); });
    ASSERT_NE(clean, nullptr);
    ASSERT_NE(dirty, nullptr);
    Type(dirty, "+");
    Type(untitled, "scratch");
    Perfect();
    // A save writes a new file and renames it over the old one, so a rewrite shows as a new
    // inode. (Changing the file behind the editor's back would make the clean document reload
    // itself from it.)
    auto inode = [](const std::string &path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? (ino_t)st.st_ino : (ino_t)0;
    };
    ino_t cleanBefore = inode(cleanPath);
    ASSERT_NE(cleanBefore, (ino_t)0);

    harness->Run([&] { harness->app->MySave(CMD_SAVE_CHANGED); });
    EXPECT_EQ(inode(cleanPath), cleanBefore) << "Save Changed rewrote a clean document";
    EXPECT_EQ(TempFolder::Read(dirtyPath), "+dirty\n");

    harness->Run([&] { harness->app->MySave(CMD_SAVE_ALL); });
    EXPECT_NE(inode(cleanPath), cleanBefore) << "Save All left a clean document's file alone";
    EXPECT_EQ(TempFolder::Read(cleanPath), "clean\n");
    // The untitled document is never saved by either, and stays modified.
    EXPECT_NE(untitled->changed, 0);
}

}  // namespace
