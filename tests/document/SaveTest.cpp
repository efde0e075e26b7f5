// Saving safely: permissions, owners and attributes kept, links followed, the fallbacks to
// writing in place, and saves that fail part-way leaving the original intact.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "kit/interface/Alert.h"
#include "support/DocTest.h"
#include "tests/support/OtherUser.h"

using namespace docfixture;

// The modes with which replacement files of saves (their names hold ".ondle-") are created. This
// program's open() records them and then opens as the C library would.
namespace {
std::mutex gCreatedLock;
std::vector<int> gCreatedModes;

int OpenRecording(const char *path, int flags, int mode)
{
    if (path != nullptr && (flags & O_CREAT) != 0 && strstr(path, ".ondle-") != nullptr) {
        std::lock_guard<std::mutex> hold(gCreatedLock);
        gCreatedModes.push_back(mode);
    }
    return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

int ModeArgument(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}
}  // namespace

extern "C" int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    int mode = ModeArgument(flags, args);
    va_end(args);
    return OpenRecording(path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    int mode = ModeArgument(flags, args);
    va_end(args);
    return OpenRecording(path, flags, mode);
}

namespace {

TEST(Saving, SavedFileKeepsItsPermissionsAndAttributes)
{
    TempDir dir;
    std::string path = dir.Path("keep.c");
    DocPtr doc = NewDoc();
    Load(*doc, dir, "old", "keep.c");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    bool root = getuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);  // another user's file
    }
    bool attributes = setxattr(path.c_str(), "user.mime_type", "text/x-source-code", 18, 0) == 0;
    if (attributes)
        setxattr(path.c_str(), "user.other", "x", 1, 0);
    Type(*doc, "new ");
    ASSERT_EQ(doc->PutToEnt(), 1);
    EXPECT_EQ(ReadFile(path), "new old");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    if (attributes) {
        char type[64] = {0};
        EXPECT_EQ(getxattr(path.c_str(), "user.mime_type", type, sizeof(type)), 18);
        EXPECT_STREQ(type, "text/x-source-code");
        EXPECT_EQ(getxattr(path.c_str(), "user.other", type, sizeof(type)), 1);
    } else {
        std::cout << "the temporary folder keeps no user attributes: attribute copy not checked\n";
    }
    // Nothing but the file is left in the folder.
    int entries = 0;
    for (auto &entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 1);
}

TEST(Saving, TheReplacementOfAPrivateFileIsNeverOpenToOthers)
{
    // Until it has the original's permissions, the replacement must not be readable by others:
    // whoever opened it meanwhile would keep reading the text written to it afterwards.
    TempDir dir;
    std::string path = dir.Path("secret.txt");
    DocPtr doc = NewDoc();
    Load(*doc, dir, "old", "secret.txt");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    Type(*doc, "new ");
    {
        std::lock_guard<std::mutex> hold(gCreatedLock);
        gCreatedModes.clear();
    }
    ASSERT_EQ(doc->PutToEnt(), 1);
    EXPECT_EQ(ReadFile(path), "new old");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::lock_guard<std::mutex> hold(gCreatedLock);
    ASSERT_EQ(gCreatedModes.size(), 1u) << "the replacement was not seen being created";
    EXPECT_EQ(gCreatedModes[0] & 077, 0) << std::oct << gCreatedModes[0];
}

TEST(Saving, SavingThroughASymbolicLinkWritesItsTarget)
{
    struct Case {
        const char *name;
        bool targetExists;
    } cases[] = {{"a link to a file", true}, {"a dangling link", false}};
    for (const Case &c : cases) {
        TempDir dir;
        std::filesystem::create_directory(dir.Path("real"));
        std::string target = dir.Path("real/target.txt");
        if (c.targetExists)
            WriteFile(target, "old");
        std::string link = dir.Path("link.txt");
        ASSERT_EQ(symlink("real/target.txt", link.c_str()), 0);
        DocPtr doc = NewDoc();
        entry_ref ref = RefFor(link);
        if (c.targetExists) {
            ASSERT_EQ(doc->GetFromEnt(&ref), 1) << c.name;
        } else {
            doc->ref = ref;
            Type(*doc, "old");
            doc->MoveTo(Buff::kCursor, 1);
        }
        Type(*doc, "new ");
        ASSERT_EQ(doc->PutToEnt(), 1) << c.name;
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
        EXPECT_EQ(ReadFile(target), "new old") << c.name;
    }
}

TEST(Saving, ALinkThatLeadsNowhereIsRefusedAndStaysALink)
{
    // A loop of links, or a chain longer than the system follows, names no file: the save is
    // refused with the usual alert, and no link is ever replaced by a file.
    struct Case {
        const char *what;
        int chain;  // links in a chain ending at a real file; 0: a loop of two links
        bool saves;
    } cases[] = {{"a loop of two links", 0, false},
                 {"a chain of 41 links", 41, false},
                 {"a chain of 40 links", 40, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string start = dir.Path("link0");
        std::string real = dir.Path("real.txt");
        WriteFile(real, "old");
        if (c.chain == 0) {
            ASSERT_EQ(symlink("link1", start.c_str()), 0);
            ASSERT_EQ(symlink("link0", dir.Path("link1").c_str()), 0);
        } else {
            for (int i = 0; i < c.chain; i++) {
                std::string next = i + 1 < c.chain ? "link" + std::to_string(i + 1) : "real.txt";
                ASSERT_EQ(symlink(next.c_str(), dir.Path("link" + std::to_string(i)).c_str()), 0);
            }
        }
        DocPtr doc = NewDoc();
        doc->ref = RefFor(start);
        Type(*doc, "new");
        clear_recent_alerts();
        EXPECT_EQ(doc->PutToEnt(), c.saves ? 1 : 0);
        std::vector<alert_record> alerts = recent_alerts();
        if (c.saves) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(ReadFile(real), "new");
        } else {
            EXPECT_EQ(alerts.size(), 1u);
            for (const alert_record &alert : alerts)
                EXPECT_NE(alert.text.find("Couldn't open file for writing"), std::string::npos)
                    << alert.text;
            EXPECT_NE(doc->changed, 0);
            EXPECT_EQ(ReadFile(real), "old");
        }
        for (auto &entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().filename() != "real.txt") {
                EXPECT_TRUE(entry.is_symlink()) << entry.path().filename() << " is no longer a link";
            }
        }
    }
}

TEST(Saving, AFileWithHardLinksIsWrittenInPlace)
{
    TempDir dir;
    std::string path = dir.Path("one.txt");
    std::string other = dir.Path("two.txt");
    DocPtr doc = NewDoc();
    Load(*doc, dir, "old", "one.txt");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    Type(*doc, "new ");
    ASSERT_EQ(doc->PutToEnt(), 1);
    EXPECT_EQ(ReadFile(path), "new old");
    EXPECT_EQ(ReadFile(other), "new old");
}

TEST(Saving, AFolderThatRefusesNewFilesIsWrittenInPlace)
{
    // Run as an unprivileged user in a child process, so that the folder's permissions hold even
    // when the tests run as root.
    TempDir dir;
    std::string folder = dir.Path("locked");
    std::string path = folder + "/file.txt";
    std::filesystem::create_directory(folder);
    WriteFile(path, "old");
    uid_t user = getuid();
    gid_t group = getgid();
    if (user == 0) {
        user = 65534;
        group = 65534;
        ASSERT_EQ(chown(dir.Path().c_str(), user, group), 0);
        ASSERT_EQ(chown(folder.c_str(), user, group), 0);
        ASSERT_EQ(chown(path.c_str(), user, group), 0);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    const int result = RunAsUser(user, group, [&] {
        if (access(folder.c_str(), W_OK) == 0)
            return 11;  // the folder must refuse new files for this test to mean anything
        Buff *doc = new Buff();
        entry_ref ref = RefFor(path);
        if (doc->GetFromEnt(&ref) != 1)
            return 12;
        doc->AddChar(Buff::kCursor, "new ", 4, 0);
        int32 saved = doc->PutToEnt();
        delete doc;
        return saved == 1 ? 0 : 13;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "new old");
    chmod(folder.c_str(), 0755);
}

TEST(Saving, ANameThatIsNoPlainFileIsNeverReplaced)
{
    // The document's name now names a named pipe or a folder: a replacement file renamed over it
    // would destroy it. The save is refused as a file that cannot be opened for writing.
    struct Case {
        const char *what;
        bool pipe;
    } cases[] = {{"a named pipe", true}, {"a folder", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir.Path("file.txt");
        DocPtr doc = NewDoc();
        Load(*doc, dir, "old", "file.txt");
        Type(*doc, "new ");
        ASSERT_EQ(unlink(path.c_str()), 0);
        if (c.pipe) {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        }
        clear_recent_alerts();
        EXPECT_EQ(doc->PutToEnt(), 0);
        std::vector<alert_record> alerts = recent_alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].text.find("Couldn't open file for writing"), std::string::npos) << alerts[0].text;
        EXPECT_NE(doc->changed, 0);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(c.pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
        int entries = 0;
        for (auto &entry : std::filesystem::directory_iterator(dir.Path())) {
            (void)entry;
            entries++;
        }
        EXPECT_EQ(entries, 1) << "a replacement file was left behind";
    }
}

TEST(Saving, AFileWithTheLongestNameSaves)
{
    // The replacement's name adds to the file's; it must still fit a folder entry.
    TempDir dir;
    std::string leaf(250, 'n');
    DocPtr doc = NewDoc();
    Load(*doc, dir, "old", leaf.c_str());
    Type(*doc, "new ");
    clear_recent_alerts();
    ASSERT_EQ(doc->PutToEnt(), 1);
    EXPECT_TRUE(recent_alerts().empty());
    EXPECT_EQ(ReadFile(dir.Path(leaf)), "new old");
    EXPECT_EQ(doc->changed, 0);
}

TEST(Saving, AFileTheUserMayNotWriteIsLeftAlone)
{
    // The folder would let a replacement in, but the file itself is read-only for this user: the
    // save is refused as a file that cannot be opened for writing. Run as an unprivileged user in
    // a child process, as root may write anything.
    TempDir dir;
    std::string path = dir.Path("readonly.txt");
    WriteFile(path, "old");
    uid_t user = getuid();
    gid_t group = getgid();
    if (user == 0) {
        user = 65534;
        group = 65534;
        ASSERT_EQ(chown(dir.Path().c_str(), user, group), 0);
        ASSERT_EQ(chown(path.c_str(), user, group), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    const int result = RunAsUser(user, group, [&] {
        if (access(path.c_str(), W_OK) == 0 || access(dir.Path().c_str(), W_OK) != 0)
            return 11;  // the file must refuse writing and the folder allow new files
        Buff *doc = new Buff();
        strcpy(doc->shortname, "readonly.txt");
        entry_ref ref = RefFor(path);
        if (doc->GetFromEnt(&ref) != 1)
            return 12;
        doc->AddChar(Buff::kCursor, "new ", 4, 0);
        clear_recent_alerts();
        int32 saved = doc->PutToEnt();
        std::vector<alert_record> alerts = recent_alerts();
        bool alerted = alerts.size() == 1 &&
                       alerts[0].text == "readonly.txt: Couldn't open file for writing";
        bool modified = doc->changed != 0;
        delete doc;
        return saved == 0 && alerted && modified ? 0 : 13;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "old");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    int entries = 0;
    for (auto &entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 1);
}

TEST(Saving, AFileWhoseOwnerCannotBeKeptIsWrittenInPlace)
{
    // An unprivileged user may write another user's file through its group, but a replacement
    // file would belong to the wrong user: the file is written in place and keeps its owner.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    TempDir dir;
    std::string folder = dir.Path("shared");
    std::string path = folder + "/theirs.txt";
    std::filesystem::create_directory(folder);
    WriteFile(path, "old");
    ASSERT_EQ(chown(dir.Path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);  // new files may be made here
    ASSERT_EQ(chown(path.c_str(), 0, 65534), 0);        // root's file, writable by the group
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);

    const int result = RunAsUser(65534, 65534, [&] {
        Buff *doc = new Buff();
        entry_ref ref = RefFor(path);
        if (doc->GetFromEnt(&ref) != 1)
            return 12;
        doc->AddChar(Buff::kCursor, "new ", 4, 0);
        int32 saved = doc->PutToEnt();
        delete doc;
        return saved == 1 ? 0 : 13;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "new old");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    int entries = 0;
    for (auto &entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 1) << "the replacement that could not keep the owner was left behind";
}

// Saves a text larger than the file size limit: every write past it fails (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        fOldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &fOld);
        struct rlimit limit = fOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &fOld);
        signal(SIGXFSZ, fOldHandler);
    }

private:
    struct rlimit fOld;
    sighandler_t fOldHandler;
};

void ExpectFailedSaveKeptOriginal(Buff &doc, const TempDir &dir, const std::string &path,
                                  const std::string &original)
{
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_NE(doc.changed, 0);
    std::vector<alert_record> alerts = recent_alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, std::string(doc.shortname) + ": An error occured writing to the file");
    int entries = 0;
    for (auto &entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 1) << "a half-written replacement was left behind";
}

TEST(Saving, ASaveThatFailsPartWayLeavesTheOriginalIntact)
{
    TempDir dir;
    std::string original = Lines(300, "\n");
    DocPtr doc = NewDoc();
    Load(*doc, dir, original, "kept.c");
    strcpy(doc->shortname, "kept.c");
    std::string more = Lines(20000, "\n");
    doc->AddChar(Buff::kCursor, more.data(), (int32)more.size(), 0);
    clear_recent_alerts();
    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_EQ(doc->PutToEnt(), 0);
    }
    ExpectFailedSaveKeptOriginal(*doc, dir, dir.Path("kept.c"), original);

    // Once the disk has room again the same document saves.
    clear_recent_alerts();
    EXPECT_EQ(doc->PutToEnt(), 1);
    EXPECT_EQ(ReadFile(dir.Path("kept.c")), more + original);
    EXPECT_TRUE(recent_alerts().empty());
}

TEST(Saving, AfterAWriteInPlaceFailsNoUndoMarksTheDocumentClean)
{
    // A file with a second hard link is written in place; a write that fails there leaves the
    // file holding part of the text, so no state of the history matches the file any more.
    TempDir dir;
    std::string path = dir.Path("linked.c");
    DocPtr doc = NewDoc();
    Load(*doc, dir, "original", "linked.c");
    ASSERT_EQ(link(path.c_str(), dir.Path("other.c").c_str()), 0);
    std::string more = Lines(20000, "\n");
    Type(*doc, more);
    clear_recent_alerts();
    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_EQ(doc->PutToEnt(), 0);
    }
    EXPECT_EQ(recent_alerts().size(), 1u);
    EXPECT_NE(doc->changed, 0);
    UndoStep(*doc, nullptr, -1);
    EXPECT_EQ(Text(*doc), "original");
    EXPECT_NE(doc->changed, 0) << "the file no longer holds this text";
}

TEST(Saving, ASaveOntoAFullFileSystemLeavesTheOriginalIntact)
{
    TempDir dir;
    std::string mountPoint = dir.Path("small");
    std::filesystem::create_directory(mountPoint);
    if (mount("ondle-test", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (" << strerror(errno) << ")";
    struct Unmount {
        std::string point;
        ~Unmount() { umount(point.c_str()); }
    } unmount{mountPoint};
    {
        std::string path = mountPoint + "/full.txt";
        std::string original = Lines(2000, "\n");  // about 50 KiB
        WriteFile(path, original);
        DocPtr doc = NewDoc();
        entry_ref ref = RefFor(path);
        ASSERT_EQ(doc->GetFromEnt(&ref), 1);
        strcpy(doc->shortname, "full.txt");
        std::string more = Lines(10000, "\n");  // about 250 KiB more
        doc->AddChar(Buff::kCursor, more.data(), (int32)more.size(), 0);
        clear_recent_alerts();
        EXPECT_EQ(doc->PutToEnt(), 0);
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_NE(doc->changed, 0);
        std::vector<alert_record> alerts = recent_alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].text, "full.txt: An error occured writing to the file");
        int entries = 0;
        for (auto &entry : std::filesystem::directory_iterator(mountPoint)) {
            (void)entry;
            entries++;
        }
        EXPECT_EQ(entries, 1);
    }
}

}  // namespace
