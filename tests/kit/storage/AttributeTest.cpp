// Attributes on extended attributes, and the MIME type in user.mime_type; the error path runs on
// a file system made for the purpose that keeps no user attributes (a ramfs mount).

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kit/storage/File.h"
#include "kit/storage/Node.h"
#include "kit/storage/NodeInfo.h"
#include "tests/support/TempDir.h"

namespace {

bool has_user_xattrs(const std::string &path)
{
    return setxattr(path.c_str(), "user.ondle_probe", "1", 1, 0) == 0 &&
           removexattr(path.c_str(), "user.ondle_probe") == 0;
}

class AttributeTest : public testing::Test {
protected:
    void SetUp() override
    {
        fFile = fDir->Write("doc.cpp", "int main() {}\n");
        if (!has_user_xattrs(fFile)) {
            // A temporary folder without user attributes (tmpfs before Linux 6.6): the working
            // folder (the build tree) is tried instead.
            fDir = std::make_unique<TempDir>(".");
            fFile = fDir->Write("doc.cpp", "int main() {}\n");
        }
        ASSERT_TRUE(has_user_xattrs(fFile)) << "neither the temporary nor the working folder "
                                               "keeps user attributes";
    }
    std::unique_ptr<TempDir> fDir = std::make_unique<TempDir>();
    std::string fFile;
};

TEST_F(AttributeTest, MimeTypeRoundTripOnUserMimeType)
{
    BNode node(fFile.c_str());
    ASSERT_EQ(node.InitCheck(), B_OK);
    BNodeInfo info(&node);
    ASSERT_EQ(info.InitCheck(), B_OK);
    char type[B_MIME_TYPE_LENGTH] = "junk";
    EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);
    EXPECT_STREQ(type, "") << "a failed read leaves no old text behind";

    for (const char *mime : {"text/x-source-code", "text/html", "text/x-ondle-text"}) {
        ASSERT_EQ(info.SetType(mime), B_OK);
        ASSERT_EQ(info.GetType(type), B_OK);
        EXPECT_STREQ(type, mime);
        // Other programs see the same attribute, without a NUL.
        char raw[64] = {};
        EXPECT_EQ(getxattr(fFile.c_str(), "user.mime_type", raw, sizeof raw),
                  static_cast<ssize_t>(strlen(mime)));
        EXPECT_STREQ(raw, mime);
    }
    // The empty type removes the attribute; removing it twice is fine.
    ASSERT_EQ(info.SetType(""), B_OK);
    EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(info.SetType(nullptr), B_OK);
    EXPECT_EQ(ReadFile(fFile), "int main() {}\n");
}

TEST_F(AttributeTest, TypesWrittenByOthersAreCheckedOnReading)
{
    BNode node(fFile.c_str());
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH];
    // With a terminating NUL, as some programs store it.
    ASSERT_EQ(setxattr(fFile.c_str(), "user.mime_type", "text/plain", 11, 0), 0);
    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, "text/plain");
    std::string tooLong(B_MIME_TYPE_LENGTH, 'x');
    ASSERT_EQ(setxattr(fFile.c_str(), "user.mime_type", tooLong.data(), tooLong.size(), 0), 0);
    EXPECT_EQ(info.GetType(type), B_BAD_DATA);
    EXPECT_STREQ(type, "");
    ASSERT_EQ(setxattr(fFile.c_str(), "user.mime_type", "te\0xt", 5, 0), 0);
    EXPECT_EQ(info.GetType(type), B_BAD_DATA);
    EXPECT_EQ(info.SetType(tooLong.c_str()), B_BAD_VALUE);
}

TEST_F(AttributeTest, ReadAndWriteAtOffsets)
{
    BFile file(fFile.c_str(), B_READ_WRITE);
    ASSERT_EQ(file.WriteAttr("note", B_STRING_TYPE, 0, "hello", 5), 5);
    ASSERT_EQ(file.WriteAttr("note", B_STRING_TYPE, 3, "p!", 2), 2);
    char buffer[16] = {};
    EXPECT_EQ(file.ReadAttr("note", B_STRING_TYPE, 0, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "help!");
    EXPECT_EQ(file.ReadAttr("note", B_STRING_TYPE, 2, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "lp");
    EXPECT_EQ(file.ReadAttr("note", B_STRING_TYPE, 9, buffer, 2), 0);
    attr_info info;
    ASSERT_EQ(file.GetAttrInfo("note", &info), B_OK);
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(file.RemoveAttr("note"), B_OK);
    EXPECT_EQ(file.RemoveAttr("note"), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(file.GetAttrInfo("note", &info), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(file.ReadAttr("", B_STRING_TYPE, 0, buffer, 1), B_BAD_VALUE);
    // Past the most an attribute can hold: refused, and the attribute is not created.
    EXPECT_EQ(file.WriteAttr("far", B_STRING_TYPE, INT64_MAX - 1, "x", 1), B_BAD_VALUE);
    EXPECT_EQ(file.WriteAttr("far", B_STRING_TYPE, 1 << 20, "x", 1), B_BAD_VALUE);
    EXPECT_EQ(file.GetAttrInfo("far", &info), B_ENTRY_NOT_FOUND);
    BNode none;
    EXPECT_EQ(none.ReadAttr("note", B_STRING_TYPE, 0, buffer, 1), B_NO_INIT);

    // Writing at an offset into an attribute that does not exist yet fills the gap with NULs.
    ASSERT_EQ(file.WriteAttr("gap", B_RAW_TYPE, 2, "x", 1), 1);
    EXPECT_EQ(file.ReadAttr("gap", B_RAW_TYPE, 0, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), std::string("\0\0x", 3));
}

TEST_F(AttributeTest, NamesUpToTheLongestTheOSKeepsAreTaken)
{
    // The OS keeps 255 bytes of name, "user." included.
    BFile file(fFile.c_str(), B_READ_WRITE);
    const std::string longest(250, 'n'), tooLong(251, 'n');
    EXPECT_EQ(file.WriteAttr(longest.c_str(), B_RAW_TYPE, 0, "x", 1), 1);
    attr_info info;
    EXPECT_EQ(file.GetAttrInfo(longest.c_str(), &info), B_OK);
    EXPECT_EQ(file.WriteAttr(tooLong.c_str(), B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
    EXPECT_EQ(file.GetAttrInfo(tooLong.c_str(), &info), B_BAD_VALUE);
    EXPECT_EQ(file.RemoveAttr(tooLong.c_str()), B_BAD_VALUE);
    EXPECT_EQ(file.WriteAttrString(tooLong.c_str(), "x"), B_BAD_VALUE);
}

// Every attribute call on a file in a folder without user attributes fails cleanly and leaves
// the file alone. Answers 0 when all is well; other codes name the failed step.
int check_without_user_attributes(const std::string &folder)
{
    std::string path = folder + "/doc.txt";
    std::ofstream(path) << "contents";
    if (has_user_xattrs(path))
        return 93;
    BNode node(path.c_str());
    if (node.InitCheck() != B_OK)
        return 1;
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH] = "junk";
    if (info.SetType("text/plain") != B_UNSUPPORTED_ATTRIBUTES)
        return 2;
    if (info.GetType(type) != B_UNSUPPORTED_ATTRIBUTES || type[0] != '\0')
        return 3;
    if (node.WriteAttr("note", B_STRING_TYPE, 0, "x", 1) != B_UNSUPPORTED_ATTRIBUTES)
        return 4;
    attr_info attr;
    if (node.GetAttrInfo("note", &attr) != B_UNSUPPORTED_ATTRIBUTES)
        return 5;
    if (ReadFile(path) != "contents")
        return 6;
    // The file itself is as usable as ever.
    BFile file(path.c_str(), B_READ_WRITE | B_OPEN_AT_END);
    if (file.InitCheck() != B_OK || file.Write("!", 1) != 1 || ReadFile(path) != "contents!")
        return 7;
    return 0;
}

// In a child process: mounts a ramfs (which keeps no extended attributes) in a private mount
// namespace, as the super-user or inside a user namespace, and runs the checks there. Codes 90
// to 92: no such file system could be made.
int check_on_a_fresh_ramfs(const std::string &mountPoint)
{
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() != 0) {
            uid_t uid = geteuid();
            gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                _exit(90);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        } else if (unshare(CLONE_NEWNS) != 0) {
            _exit(90);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(91);
        if (mount("ondle-test", mountPoint.c_str(), "ramfs", 0, nullptr) != 0)
            _exit(92);
        _exit(check_without_user_attributes(mountPoint));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(AttributeFileSystemTest, NoUserAttributesAnswersAnErrorAndTouchesNothing)
{
    // A folder of this machine that already lacks user attributes serves as it is.
    const char *candidates[] = {"/dev/shm", getenv("TMPDIR")};
    for (const char *candidate : candidates) {
        if (candidate == nullptr || access(candidate, W_OK) != 0)
            continue;
        TempDir probe(candidate);
        if (!has_user_xattrs(probe.Write("probe", ""))) {
            EXPECT_EQ(check_without_user_attributes(probe.Path()), 0) << "in " << candidate;
            return;
        }
    }
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "mnt").c_str(), 0755), 0);
    int code = check_on_a_fresh_ramfs(dir / "mnt");
    if (code >= 90 && code <= 92)
        GTEST_SKIP() << "NOT TESTED: this machine has no file system without user attributes and "
                        "lets the test make none (needs the super-user or user namespaces)";
    EXPECT_EQ(code, 0) << "1 to 7: a check failed; 93: ramfs kept user attributes";
}

}  // namespace
