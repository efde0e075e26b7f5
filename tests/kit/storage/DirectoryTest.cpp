// BDirectory on a temporary folder: listing order, counting, creating files, containment.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/storage/Directory.h"
#include "kit/storage/Entry.h"
#include "kit/storage/File.h"
#include "tests/support/TempDir.h"

namespace {

// The names in the order the OS lists them, "." and ".." left out.
std::vector<std::string> os_order(const std::string &path)
{
    std::vector<std::string> names;
    DIR *dir = opendir(path.c_str());
    // The order stays as readdir gives it, unsorted, because the tests compare whole sequences and
    // not just sets of names.
    while (struct dirent *item = readdir(dir)) {
        if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
            names.push_back(item->d_name);
    }
    closedir(dir);
    return names;
}

// Each test starts from six entries: four files, the empty folder "folder" and the symbolic link
// "link". The counts of 6 in the tests rest on this, so an entry added here changes them too.
class DirectoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"zeta", "alpha", "mid.txt", "b"})
            fDir.Write(name, name);
        ASSERT_EQ(mkdir((fDir / "folder").c_str(), 0755), 0);
        ASSERT_EQ(symlink("alpha", (fDir / "link").c_str()), 0);
    }
    TempDir fDir;
};

TEST_F(DirectoryTest, ListsInTheOrderTheOSGives)
{
    BDirectory dir(fDir.Path().c_str());
    ASSERT_EQ(dir.InitCheck(), B_OK);
    std::vector<std::string> expected = os_order(fDir.Path());
    // Four files, one folder and one link make 6. Checking the size first keeps two empty lists
    // from passing as equal further down.
    ASSERT_EQ(expected.size(), 6u);

    std::vector<std::string> refs, entries;
    entry_ref ref;
    while (dir.GetNextRef(&ref) == B_OK) {
        EXPECT_EQ(ref.directory, fDir.Path());
        refs.push_back(ref.name);
    }
    EXPECT_EQ(refs, expected);
    // The loop stops at any status but B_OK, so this further call also pins down which one marks
    // the end.
    EXPECT_EQ(dir.GetNextRef(&ref), B_ENTRY_NOT_FOUND) << "the end stays the end";

    ASSERT_EQ(dir.Rewind(), B_OK);
    BEntry entry;
    while (dir.GetNextEntry(&entry) == B_OK) {
        // GetName is given no length, so the buffer has to hold B_FILE_NAME_LENGTH bytes.
        char name[B_FILE_NAME_LENGTH];
        entry.GetName(name);
        entries.push_back(name);
    }
    EXPECT_EQ(entries, expected);
}

TEST_F(DirectoryTest, CountEntriesCountsFromTheStartAndRewinds)
{
    BDirectory dir(fDir.Path().c_str());
    entry_ref first, ref;
    ASSERT_EQ(dir.GetNextRef(&first), B_OK);
    ASSERT_EQ(dir.GetNextRef(&ref), B_OK);
    // Two of the six entries are already read, so a count from the current position would give 4.
    // The next ref has to be the first one again, which shows where counting leaves the listing.
    EXPECT_EQ(dir.CountEntries(), 6);
    ASSERT_EQ(dir.GetNextRef(&ref), B_OK);
    EXPECT_EQ(ref.name, first.name);
    EXPECT_EQ(BDirectory().CountEntries(), B_NO_INIT);
}

TEST_F(DirectoryTest, CreateFileAndContains)
{
    BDirectory dir(fDir.Path().c_str());
    BFile file;
    ASSERT_EQ(dir.CreateFile("new.txt", &file), B_OK);
    EXPECT_TRUE(file.IsWritable());
    EXPECT_EQ(file.Write("made", 4), 4);
    file.Unset();
    // An existing file is kept as it is, or refused when asked to.
    ASSERT_EQ(dir.CreateFile("new.txt", &file), B_OK);
    file.Unset();
    EXPECT_EQ(ReadFile(fDir / "new.txt"), "made");
    EXPECT_EQ(dir.CreateFile("new.txt", &file, true), B_FILE_EXISTS);
    EXPECT_EQ(dir.CreateFile("folder", &file), B_IS_A_DIRECTORY);
    // The parent folder has to exist already: "nowhere" is not made on the way.
    EXPECT_EQ(dir.CreateFile("nowhere/x", nullptr), B_ENTRY_NOT_FOUND);

    // The flags narrow the answer to one kind of node. A link counts as a link and not as the file
    // it leads to, and an absent name is not contained even under B_ANY_NODE.
    struct Case {
        const char *path;
        int32 flags;
        bool contained;
    } cases[] = {
        {"new.txt", B_ANY_NODE, true},      {"new.txt", B_FILE_NODE, true},
        {"new.txt", B_DIRECTORY_NODE, false}, {"folder", B_DIRECTORY_NODE, true},
        {"folder", B_FILE_NODE, false},     {"link", B_SYMLINK_NODE, true},
        {"link", B_FILE_NODE, false},       {"absent", B_ANY_NODE, false},
        {"", B_ANY_NODE, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dir.Contains(c.path, c.flags), c.contained);
    }
    BEntry inside((fDir / "folder").c_str()), outside("/etc");
    EXPECT_TRUE(dir.Contains(&inside));
    EXPECT_FALSE(dir.Contains(&outside));

    // An entry counts by its place below the folder, not by sharing the start of its path.
    ASSERT_EQ(mkdir((fDir / "folder/deep").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((fDir / "folder2").c_str(), 0755), 0);
    BDirectory folder((fDir / "folder").c_str());
    BEntry deep((fDir / "folder/deep").c_str()), sibling((fDir / "folder2").c_str());
    EXPECT_TRUE(folder.Contains(&deep)) << "at any depth";
    EXPECT_TRUE(folder.Contains(&deep, B_DIRECTORY_NODE));
    EXPECT_FALSE(folder.Contains(&deep, B_FILE_NODE));
    EXPECT_FALSE(folder.Contains(&sibling)) << "a sibling whose name begins with the folder's";
    EXPECT_FALSE(folder.Contains(&inside)) << "a folder does not contain itself";
    // The root's path already ends in a slash: a prefix check that adds one would look for "//"
    // and find nothing inside.
    EXPECT_TRUE(BDirectory("/").Contains(&inside));
}

TEST_F(DirectoryTest, OnlyFoldersOpen)
{
    EXPECT_EQ(BDirectory((fDir / "alpha").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
    EXPECT_EQ(BDirectory((fDir / "absent").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
    // An empty folder counts 0, so "." and ".." are not counted.
    EXPECT_EQ(BDirectory((fDir / "folder").c_str()).CountEntries(), 0);
}

}  // namespace
