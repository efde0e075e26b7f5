// entry_ref equality, get_ref_for_path, BEntry and BPath on a temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "kit/storage/Directory.h"
#include "kit/storage/Entry.h"
#include "kit/storage/Path.h"
#include "tests/support/TempDir.h"

namespace {

// Runs with the working directory in a fresh folder holding sub/ (with file.txt) and a link to
// sub named alias.
class EntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The working directory belongs to the whole process, so the old one is saved before chdir
        // and TearDown goes back to it; otherwise later tests would start in this folder.
        ASSERT_NE(getcwd(fOldCwd, sizeof fOldCwd), nullptr);
        ASSERT_EQ(mkdir((fDir / "sub").c_str(), 0755), 0);
        fDir.Write("sub/file.txt", "text");
        ASSERT_EQ(symlink("sub", (fDir / "alias").c_str()), 0);
        ASSERT_EQ(chdir(fDir.Path().c_str()), 0);
    }
    // TearDown runs before the fixture's members are destroyed, so the process has left the folder
    // by the time fDir goes away.
    void TearDown() override { ASSERT_EQ(chdir(fOldCwd), 0); }

    TempDir fDir;
    char fOldCwd[PATH_MAX];
};

TEST_F(EntryTest, RefsNamingTheSameEntryAreEqual)
{
    const std::string d = fDir.Path();
    // Both refs of a pair are built from absolute folders. The folder part is compared with its
    // links resolved, the name is not: "alias" with the name "." is the folder sub itself, while
    // the name "alias" inside the parent is the link. In the same way sub with ".." and the parent
    // with "." both come down to the parent.
    struct Case {
        entry_ref a, b;
        bool equal;
    } cases[] = {
        {entry_ref((d + "/sub").c_str(), "file.txt"), entry_ref((d + "/sub").c_str(), "file.txt"), true},
        {entry_ref((d + "/sub").c_str(), "file.txt"), entry_ref((d + "/sub/").c_str(), "file.txt"), true},
        {entry_ref((d + "/sub").c_str(), "file.txt"), entry_ref((d + "/./sub//").c_str(), "file.txt"), true},
        {entry_ref((d + "/sub").c_str(), "file.txt"), entry_ref((d + "/alias").c_str(), "file.txt"), true},
        {entry_ref((d + "/sub").c_str(), "file.txt"), entry_ref((d + "/sub/../sub").c_str(), "file.txt"), true},
        // The ref of a folder as the editor forms it: the folder with the name ".".
        {entry_ref((d + "/sub").c_str(), "."), entry_ref(d.c_str(), "sub"), true},
        {entry_ref((d + "/alias").c_str(), "."), entry_ref(d.c_str(), "sub"), true},
        {entry_ref((d + "/sub").c_str(), ".."), entry_ref(d.c_str(), "."), true},
        // Folders that do not exist compare after lexical folding.
        {entry_ref((d + "/none/x/..").c_str(), "f"), entry_ref((d + "/none").c_str(), "f"), true},
        {entry_ref((d + "/none").c_str(), "f"), entry_ref((d + "/other").c_str(), "f"), false},
        // A link is an entry of its own: the leaf is not resolved.
        {entry_ref(d.c_str(), "alias"), entry_ref(d.c_str(), "sub"), false},
        {entry_ref((d + "/sub").c_str(), "file.txt"), entry_ref((d + "/sub").c_str(), "File.txt"), false},
        {entry_ref(), entry_ref(), true},
        {entry_ref(), entry_ref(d.c_str(), "sub"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.directory + " | " + c.a.name + "  vs  " + c.b.directory + " | " + c.b.name);
        // Equality has to hold in both directions, and != has to be its exact opposite, so each
        // pair is checked three ways.
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST_F(EntryTest, RefsForRelativeAndAbsolutePaths)
{
    const std::string d = fDir.Path();
    // The directory is expected with its links resolved and the name as the last part left after
    // folding. With a folder /tmp/x, "." gives "/tmp" and "x". "sub/file.txt/.." gives sub,
    // although the OS would not walk through a plain file, so this folding works on the text. The
    // root has no parent to be named in and keeps the name ".".
    struct Case {
        const char *path;
        std::string directory, name;
    } cases[] = {
        {"sub/file.txt", d + "/sub", "file.txt"},
        {"./sub/../sub/file.txt", d + "/sub", "file.txt"},
        {"alias/file.txt", d + "/sub", "file.txt"},
        {"sub/new.txt", d + "/sub", "new.txt"},
        {"file", d, "file"},
        {"sub/", d, "sub"},
        {".", d.substr(0, d.rfind('/')), d.substr(d.rfind('/') + 1)},
        {"sub/..", d.substr(0, d.rfind('/')), d.substr(d.rfind('/') + 1)},
        {"sub/file.txt/..", d, "sub"},
        {"alias", d, "alias"},
        {"/", "/", "."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(c.path, &ref), B_OK);
        EXPECT_EQ(ref.directory, c.directory);
        EXPECT_EQ(ref.name, c.name);
        entry_ref absolute;
        ASSERT_EQ(get_ref_for_path((d + "/" + c.path).c_str(), &absolute), B_OK);
        // Joined to the folder, "/" no longer means the root but the temporary folder itself, so
        // the two refs differ by design. The call above still has to succeed for it.
        if (std::string(c.path) != "/") {
            EXPECT_TRUE(ref == absolute);
        }
    }
    entry_ref ref;
    // An empty path is an error and does not stand for the working directory.
    EXPECT_EQ(get_ref_for_path("", &ref), B_BAD_VALUE);
    EXPECT_EQ(get_ref_for_path(nullptr, &ref), B_BAD_VALUE);
}

TEST_F(EntryTest, EntriesOfFilesFoldersAndMissingNames)
{
    // A valid entry need not exist: a missing name in an existing folder gives B_OK with exists
    // false, while a missing folder on the way is an error. A null name here means that GetName
    // has to fail as well.
    struct Case {
        const char *path;
        status_t init;
        bool exists, file, directory, link;
        const char *name;
    } cases[] = {
        {"sub/file.txt", B_OK, true, true, false, false, "file.txt"},
        {"sub", B_OK, true, false, true, false, "sub"},
        {"alias", B_OK, true, false, false, true, "alias"},
        {"sub/missing", B_OK, false, false, false, false, "missing"},
        {"gone/missing", B_ENTRY_NOT_FOUND, false, false, false, false, nullptr},
        {"sub/file.txt/x", B_NOT_A_DIRECTORY, false, false, false, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        BEntry entry(c.path);
        EXPECT_EQ(entry.InitCheck(), c.init);
        EXPECT_EQ(entry.Exists(), c.exists);
        EXPECT_EQ(entry.IsFile(), c.file);
        EXPECT_EQ(entry.IsDirectory(), c.directory);
        EXPECT_EQ(entry.IsSymLink(), c.link);
        char name[B_FILE_NAME_LENGTH];
        if (c.name != nullptr) {
            ASSERT_EQ(entry.GetName(name), B_OK);
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_NE(entry.GetName(name), B_OK);
        }
    }
    // With true the link is followed, so the entry becomes sub. The ref comparison below proves
    // it, since a ref naming the link is not equal to one naming its target.
    BEntry traversed("alias", true);
    EXPECT_TRUE(traversed.IsDirectory());
    entry_ref ref;
    ASSERT_EQ(traversed.GetRef(&ref), B_OK);
    EXPECT_EQ(ref, entry_ref(fDir.Path().c_str(), "sub"));
    entry_ref empty;
    EXPECT_EQ(BEntry(&empty).InitCheck(), B_BAD_VALUE);
}

TEST_F(EntryTest, FolderRefWorksWithEntryPathAndDirectory)
{
    entry_ref folder((fDir.Path() + "/sub").c_str(), ".");
    BEntry entry(&folder);
    ASSERT_EQ(entry.InitCheck(), B_OK);
    EXPECT_TRUE(entry.IsDirectory());
    BPath path;
    // The path has to come out as sub without a trailing "/.", the same as from a BPath made
    // straight from the ref.
    ASSERT_EQ(entry.GetPath(&path), B_OK);
    EXPECT_EQ(std::string(path.Path()), fDir / "sub");
    EXPECT_STREQ(BPath(&folder).Path(), (fDir / "sub").c_str());
    BDirectory dir(&folder);
    EXPECT_EQ(dir.InitCheck(), B_OK);
    EXPECT_TRUE(dir.Contains("file.txt"));

    BEntry parent;
    // Cutting only the last part off "sub/." would give sub again; the parent has to be the folder
    // above it.
    ASSERT_EQ(entry.GetParent(&parent), B_OK);
    ASSERT_EQ(parent.GetPath(&path), B_OK);
    EXPECT_EQ(std::string(path.Path()), fDir.Path());
    BEntry root("/");
    EXPECT_TRUE(root.IsDirectory());
    // The root answers an error and not itself, so a loop that climbs through GetParent comes to
    // an end.
    EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST_F(EntryTest, RenameAndRemove)
{
    BEntry entry("sub/file.txt");
    fDir.Write("sub/other.txt", "other");
    // Without the second argument a taken name is refused, and the file that holds it keeps its
    // text.
    EXPECT_EQ(entry.Rename("other.txt"), B_FILE_EXISTS);
    EXPECT_EQ(ReadFile(fDir / "sub/other.txt"), "other");
    ASSERT_EQ(entry.Rename("renamed.txt"), B_OK);
    char name[B_FILE_NAME_LENGTH];
    // The entry follows its file to the new name, which is what lets the next Rename start from
    // renamed.txt.
    entry.GetName(name);
    EXPECT_STREQ(name, "renamed.txt");
    EXPECT_EQ(ReadFile(fDir / "sub/renamed.txt"), "text");
    ASSERT_EQ(entry.Rename("other.txt", true), B_OK);
    // The text of the renamed file now stands under other.txt, so the old file there was replaced.
    EXPECT_EQ(ReadFile(fDir / "sub/other.txt"), "text");
    ASSERT_EQ(entry.Remove(), B_OK);
    EXPECT_FALSE(entry.Exists());
    // The object outlives its file: Exists answers false and a second Remove fails.
    EXPECT_NE(entry.Remove(), B_OK);

    // A folder is removed when it is empty, and only then.
    fDir.Write("sub/left.txt", "left");
    // The other files of sub are renamed or removed by now, so left.txt alone keeps the folder
    // from being removed. The same BEntry succeeds once it is gone.
    BEntry folder("sub");
    EXPECT_NE(folder.Remove(), B_OK);
    EXPECT_TRUE(folder.Exists());
    ASSERT_EQ(BEntry((fDir / "sub/left.txt").c_str()).Remove(), B_OK);
    EXPECT_EQ(folder.Remove(), B_OK);
    EXPECT_FALSE(folder.Exists());
}

TEST_F(EntryTest, PathsAreAbsoluteAndFolded)
{
    const std::string d = fDir.Path();
    // A leaf that is not null is appended before folding. In "/a//b/./c/../d" the double slash
    // shrinks to one, "." drops out and "c/.." cancels, leaving "/a/b/d". Nothing lies above the
    // root, so "/.." stays "/", and its leaf is empty. Relative paths start from the working
    // directory, and links keep their own names.
    struct Case {
        const char *path, *leaf;
        std::string expected, leafPart;
    } cases[] = {
        {"/a//b/./c/../d", nullptr, "/a/b/d", "d"},
        {"/a/b", "c/d", "/a/b/c/d", "d"},
        {"/", nullptr, "/", ""},
        {"/..", nullptr, "/", ""},
        {"sub/file.txt", nullptr, d + "/sub/file.txt", "file.txt"},
        {"alias", nullptr, d + "/alias", "alias"},
        {"alias/.", nullptr, d + "/alias", "alias"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        BPath path(c.path, c.leaf);
        ASSERT_EQ(path.InitCheck(), B_OK);
        EXPECT_EQ(std::string(path.Path()), c.expected);
        EXPECT_EQ(std::string(path.Leaf()), c.leafPart);
    }
    // The third argument resolves the link, where the same path above stayed alias.
    EXPECT_EQ(std::string(BPath("alias", nullptr, true).Path()), d + "/sub");

    BPath path("/a/b");
    // "/a/b/c/../e" folds to "/a/b/e", so Append folds just as the constructor does.
    ASSERT_EQ(path.Append("c/../e"), B_OK);
    EXPECT_STREQ(path.Path(), "/a/b/e");
    EXPECT_EQ(path.Append("/abs"), B_BAD_VALUE);
    BPath parent;
    // The refused Append must leave the path usable, since GetParent works on it right after.
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/a/b");
    EXPECT_EQ(BPath("/").GetParent(&parent), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(BPath("/top").GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/") << "the parent of a top-level entry is the root";
    EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE) << "a leaf may not be absolute";
    EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);
    // A path never set gives a null pointer and not an empty string, so it must not be used as
    // text unchecked.
    EXPECT_EQ(BPath().Path(), nullptr);
}

}  // namespace
