// Another program deleting or replacing a file in the moment after the document has written or
// read it and before the document notes what it wrote or read: the change is that program's, and
// the document tells it as any other. Two calls of this program's own bring the other program in
// exactly at that moment, once, when a test has armed them: rename() (the save's last step) and
// the reading of the file's type (which a load and a revert do after reading the text).

#include "support/DocHarness.h"

#include <fcntl.h>
#include <string.h>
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

using Step = std::function<void()>;
std::mutex gStepLock;
Step gAfterRename;
Step gBeforeType;

void Arm(Step *slot, Step step)
{
    std::lock_guard<std::mutex> hold(gStepLock);
    *slot = std::move(step);
}

void RunOnce(Step *slot)
{
    Step step;
    {
        std::lock_guard<std::mutex> hold(gStepLock);
        step.swap(*slot);
    }
    if (step)
        step();
}

bool IsTypeAttribute(const char *name)
{
    return name != nullptr && strcmp(name, "user.mime_type") == 0;
}

}  // namespace

extern "C" int rename(const char *from, const char *to)
{
    const int r = int(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
    if (r == 0)
        RunOnce(&gAfterRename);
    return r;
}

extern "C" ssize_t getxattr(const char *path, const char *name, void *value, size_t size)
{
    if (IsTypeAttribute(name))
        RunOnce(&gBeforeType);
    return ssize_t(syscall(SYS_getxattr, path, name, value, size));
}

extern "C" ssize_t fgetxattr(int fd, const char *name, void *value, size_t size)
{
    if (IsTypeAttribute(name))
        RunOnce(&gBeforeType);
    return ssize_t(syscall(SYS_fgetxattr, fd, name, value, size));
}

namespace {

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// What the other program does to the file.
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

class ChangedOutsideMomentConcurrentTest : public testing::Test {
protected:
    void TearDown() override
    {
        Arm(&gAfterRename, nullptr);
        Arm(&gBeforeType, nullptr);
    }
    // A running document with the file loaded.
    void Load(DocHarness &h, const std::string &path)
    {
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
        h.doc->Lock();
        ASSERT_EQ(h.doc->GetFromEnt(&ref), 1);
        h.doc->Unlock();
    }
    TempDir dir;
    const std::string folder = dir.Path();
};

TEST_F(ChangedOutsideMomentConcurrentTest, ChangeRightAfterTheRenameIsTold)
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
        Load(h, path);
        h.Send(Msg(MSG_INSERT_TEXT).Str("Text", "mine "));
        Arm(&gAfterRename, [&] { c.step(path); });
        h.Send(CMD_SAVE);
        ASSERT_TRUE(h.window->WaitForStatus(c.status)) << "not told; statuses: "
                                                        << ::testing::PrintToString(h.window->Statuses());
        h.Sync();
        EXPECT_EQ(Exists(path), c.exists);
        EXPECT_EQ(h.Text(), c.text);
    }
}

TEST_F(ChangedOutsideMomentConcurrentTest, DeletionBeforeANewNameIsWatchedIsTold)
{
    // Saving under a new name starts the watch of that name only after the save: a deletion in
    // between is never reported by the watch, and is found all the same.
    DocHarness h("fresh text");
    entry_ref to;
    ASSERT_EQ(get_ref_for_path(folder.c_str(), &to), B_OK);
    BMessage save(MSG_SAVE_TO);
    save.AddRef(FIELD_DIRECTORY, &to);
    save.AddString(FIELD_NAME, "named.txt");
    Arm(&gAfterRename, [&] { Delete(folder + "/named.txt"); });
    h.Send(save);
    ASSERT_TRUE(h.window->WaitForStatus("File Deleted Outside"))
        << "not told; statuses: " << ::testing::PrintToString(h.window->Statuses());
    EXPECT_FALSE(Exists(folder + "/named.txt"));
    EXPECT_EQ(h.Text(), "fresh text");
}

TEST_F(ChangedOutsideMomentConcurrentTest, OwnSaveIsNoNews)
{
    // The stamp taken from the written file matches the file under its name: after a save that
    // nobody disturbs, the watcher's report of the rename says nothing.
    const std::string path = folder + "/quiet.c";
    std::ofstream(path) << "old\n";
    DocHarness h;
    Load(h, path);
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

TEST_F(ChangedOutsideMomentConcurrentTest, ReplacedRightAfterReadingIsTold)
{
    // The file is replaced after its text was read, before the document noted what it read:
    // the document is clean, so the other program's file is read in.
    struct Case {
        const char *name;
        bool revert;  // read by Revert, else by opening
    } cases[] = {{"opened", false}, {"reverted", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".c";
        std::ofstream(path) << "old\n";
        DocHarness h;
        if (c.revert)
            Load(h, path);
        Arm(&gBeforeType, [&] { Replace(path); });
        if (c.revert)
            h.Send(CMD_REVERT);
        else
            Load(h, path);
        ASSERT_TRUE(h.window->WaitForStatus("File Changed Outside, Reloaded"))
            << "not told; statuses: " << ::testing::PrintToString(h.window->Statuses());
        h.Sync();
        EXPECT_EQ(h.Text(), "theirs\n");
    }
}

}  // namespace
