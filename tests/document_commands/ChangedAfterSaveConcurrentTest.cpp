// Another program deleting or replacing a file in the moment between a save's rename and the
// document's note of what it wrote: the change is that program's, and the document tells it as
// any other. This program's rename() renames and then, once, runs the step a test has armed, so
// the other program always acts exactly in that moment.

#include "support/DocHarness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "messages/Messages.h"
#include "kit/storage/Entry.h"
#include "tests/support/TempDir.h"

namespace {

std::mutex gStepLock;
std::function<void(const std::string &renamedTo)> gAfterRename;

void ArmAfterRename(std::function<void(const std::string &)> step)
{
    std::lock_guard<std::mutex> hold(gStepLock);
    gAfterRename = std::move(step);
}

int RenameThenStep(const char *from, const char *to)
{
    const int r = int(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
    if (r != 0)
        return r;
    std::function<void(const std::string &)> step;
    {
        std::lock_guard<std::mutex> hold(gStepLock);
        step.swap(gAfterRename);
    }
    if (step)
        step(to);
    return r;
}

}  // namespace

extern "C" int rename(const char *from, const char *to)
{
    return RenameThenStep(from, to);
}

namespace {

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// What the other program does to the saved file right after the rename.
void Delete(const std::string &path)
{
    ASSERT_EQ(unlink(path.c_str()), 0);
}

void Replace(const std::string &path)
{
    const std::string aside = path + ".theirs";
    std::ofstream(aside) << "theirs\n";
    ASSERT_EQ(int(syscall(SYS_renameat2, AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), 0)), 0);
}

class ChangedAfterSaveConcurrentTest : public testing::Test {
protected:
    void TearDown() override { ArmAfterRename(nullptr); }
    TempDir dir;
    const std::string folder = dir.Path();
};

TEST_F(ChangedAfterSaveConcurrentTest, ChangeRightAfterTheRenameIsTold)
{
    struct Case {
        const char *name;
        void (*step)(const std::string &);
        const char *status;
        bool exists;       // the file afterwards
        const char *text;  // the document afterwards
    } cases[] = {
        {"deleted", Delete, "File Deleted Outside", false, "mine old\n"},
        // The document is clean after its save: the other program's file is read in.
        {"replaced", Replace, "File Changed Outside, Reloaded", true, "theirs\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".c";
        std::ofstream(path) << "old\n";
        DocHarness h;
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
        h.doc->Lock();
        ASSERT_EQ(h.doc->GetFromEnt(&ref), 1);
        h.doc->Unlock();
        h.Send(Msg(MSG_INSERT_TEXT).Str("Text", "mine "));
        ArmAfterRename(c.step);
        h.Send(CMD_SAVE);
        ASSERT_TRUE(h.window->WaitForStatus(c.status)) << "not told; statuses: "
                                                        << ::testing::PrintToString(h.window->Statuses());
        h.Sync();
        EXPECT_EQ(Exists(path), c.exists);
        EXPECT_EQ(h.Text(), c.text);
    }
}

TEST_F(ChangedAfterSaveConcurrentTest, DeletionBeforeANewNameIsWatchedIsTold)
{
    // Saving under a new name starts the watch of that name only after the save: a deletion in
    // between is never reported by the watch, and is found all the same.
    DocHarness h("fresh text");
    entry_ref to;
    ASSERT_EQ(get_ref_for_path(folder.c_str(), &to), B_OK);
    BMessage save(MSG_SAVE_TO);
    save.AddRef(FIELD_DIRECTORY, &to);
    save.AddString(FIELD_NAME, "named.txt");
    ArmAfterRename(Delete);
    h.Send(save);
    ASSERT_TRUE(h.window->WaitForStatus("File Deleted Outside"))
        << "not told; statuses: " << ::testing::PrintToString(h.window->Statuses());
    EXPECT_FALSE(Exists(folder + "/named.txt"));
    EXPECT_EQ(h.Text(), "fresh text");
}

TEST_F(ChangedAfterSaveConcurrentTest, OwnSaveIsNoNews)
{
    // The stamp taken from the written file matches the file under its name: after a save that
    // nobody disturbs, the watcher's report of the rename says nothing.
    const std::string path = folder + "/quiet.c";
    std::ofstream(path) << "old\n";
    DocHarness h;
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    h.doc->Lock();
    ASSERT_EQ(h.doc->GetFromEnt(&ref), 1);
    h.doc->Unlock();
    h.Send(Msg(MSG_INSERT_TEXT).Str("Text", "mine "));
    h.Send(CMD_SAVE);
    // The watcher's own report of the rename reaches the document like any other; a change of
    // another program's made afterwards is the event waited on, and must be the only news.
    h.doc->Lock();
    const DiskStamp seen = h.doc->diskwatch.Seen();
    h.doc->Unlock();
    EXPECT_EQ(seen, DiskStamp::Of(path));
    Replace(path);
    ASSERT_TRUE(h.window->WaitForStatus("File Changed Outside, Reloaded"));
    h.Sync();
    EXPECT_EQ(h.window->Statuses(),
              (std::vector<std::string>{"Saving..", "Saved", "File Changed Outside, Reloaded"}));
}

}  // namespace
