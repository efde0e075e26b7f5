// BFile on a temporary folder: open modes, positioned reads and writes, sizes, and the nodes
// that must not open as a document file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <string>

#include "kit/storage/Entry.h"
#include "kit/storage/File.h"
#include "tests/support/TempDir.h"

namespace {

std::string read_all(BFile &file)
{
    std::string text(4096, '\0');
    ssize_t got = file.ReadAt(0, text.data(), text.size());
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

TEST(FileTest, WritesReadsAtOffsetsAndChangesSize)
{
    TempDir dir;
    BFile file((dir / "f").c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    EXPECT_TRUE(file.IsReadable());
    EXPECT_TRUE(file.IsWritable());

    EXPECT_EQ(file.Write("hello world", 11), 11);
    EXPECT_EQ(file.Position(), 11);
    off_t size = -1;
    ASSERT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 11);

    char word[6] = {};
    EXPECT_EQ(file.ReadAt(6, word, 5), 5);
    EXPECT_STREQ(word, "world");
    EXPECT_EQ(file.Position(), 11) << "ReadAt moved the position";

    EXPECT_EQ(file.WriteAt(0, "J", 1), 1);
    EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
    char all[12] = {};
    EXPECT_EQ(file.Read(all, sizeof all), 11) << "a read stops at the end of the file";
    EXPECT_STREQ(all, "Jello world");
    EXPECT_EQ(file.Read(all, sizeof all), 0);

    EXPECT_EQ(file.Seek(-5, SEEK_END), 6);
    EXPECT_EQ(file.Seek(2, SEEK_CUR), 8);

    ASSERT_EQ(file.SetSize(5), B_OK);
    EXPECT_EQ(read_all(file), "Jello");
    ASSERT_EQ(file.SetSize(7), B_OK);
    EXPECT_EQ(read_all(file), std::string("Jello\0\0", 7));
    EXPECT_EQ(file.Sync(), B_OK);
    EXPECT_EQ(ReadFile(dir / "f"), std::string("Jello\0\0", 7));

    // Writing past the end leaves a hole of zeros.
    EXPECT_EQ(file.WriteAt(9, "!", 1), 1);
    EXPECT_EQ(read_all(file), std::string("Jello\0\0\0\0!", 10));
}

TEST(FileTest, OpenModes)
{
    struct Case {
        const char *what;
        bool exists;
        uint32 mode;
        status_t status;
        bool readable, writable;
        const char *write;      // written after opening, when not null
        const char *contents;   // the file afterwards (null: no file)
    } cases[] = {
        {"read a missing file", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, false, false, nullptr, nullptr},
        {"create a missing file", false, B_WRITE_ONLY | B_CREATE_FILE, B_OK, false, true, "new", "new"},
        {"read-only keeps the bytes", true, B_READ_ONLY, B_OK, true, false, nullptr, "old text"},
        {"write over the start", true, B_WRITE_ONLY, B_OK, false, true, "NEW", "NEW text"},
        {"erase on open", true, B_WRITE_ONLY | B_ERASE_FILE, B_OK, false, true, "x", "x"},
        {"append at the end", true, B_WRITE_ONLY | B_OPEN_AT_END, B_OK, false, true, "!", "old text!"},
        {"fail if it exists", true, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS,
         false, false, nullptr, "old text"},
        {"fail if exists, missing", false, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK, true,
         true, "made", "made"},
        {"unknown mode bits", true, B_READ_ONLY | 0x40000000u, B_BAD_VALUE, false, false, nullptr,
         "old text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir / "f";
        if (c.exists)
            dir.Write("f", "old text");
        BFile file(path.c_str(), c.mode);
        EXPECT_EQ(file.InitCheck(), c.status);
        EXPECT_EQ(file.IsReadable(), c.readable);
        EXPECT_EQ(file.IsWritable(), c.writable);
        if (c.write != nullptr) {
            EXPECT_EQ(file.Write(c.write, strlen(c.write)), static_cast<ssize_t>(strlen(c.write)));
        }
        file.Unset();
        if (c.contents != nullptr) {
            EXPECT_EQ(ReadFile(path), c.contents);
        } else {
            EXPECT_NE(access(path.c_str(), F_OK), 0);
        }
    }
}

TEST(FileTest, ReadingAWriteOnlyFileAndWritingAReadOnlyOneFail)
{
    TempDir dir;
    dir.Write("f", "abc");
    char byte;
    BFile writer((dir / "f").c_str(), B_WRITE_ONLY);
    EXPECT_LT(writer.Read(&byte, 1), 0);
    BFile reader((dir / "f").c_str(), B_READ_ONLY);
    EXPECT_LT(reader.Write("z", 1), 0);
    EXPECT_EQ(ReadFile(dir / "f"), "abc");
    BFile none;
    EXPECT_EQ(none.InitCheck(), B_NO_INIT);
    EXPECT_EQ(none.Read(&byte, 1), B_NO_INIT);
}

// Folders, FIFOs and devices must not open as a file to read as a document, and must not hang.
TEST(FileTest, NodesThatAreNotRegularFilesAreRefused)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        uint32 mode;
        status_t status;
    } cases[] = {
        {dir / "sub", B_READ_ONLY, B_IS_A_DIRECTORY},
        {dir.Path() + "/sub/.", B_READ_ONLY, B_IS_A_DIRECTORY},
        {dir / "fifo", B_READ_ONLY, B_BAD_TYPE},
        {dir / "fifo", B_READ_WRITE, B_BAD_TYPE},
        {"/dev/null", B_READ_ONLY, B_BAD_TYPE},
        {"/dev/zero", B_READ_ONLY, B_BAD_TYPE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        BFile file(c.path.c_str(), c.mode);
        EXPECT_EQ(file.InitCheck(), c.status);
        EXPECT_FALSE(file.IsReadable());
        char byte;
        EXPECT_LT(file.Read(&byte, 1), 0);
    }
    // A FIFO opened for writing without a reader is refused too, by the OS, at once.
    BFile writer((dir / "fifo").c_str(), B_WRITE_ONLY);
    EXPECT_NE(writer.InitCheck(), B_OK);
}

// Counts the opens of one node at a time (inotify reports every open).
class OpenWatch {
public:
    OpenWatch() : fFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (fFd >= 0)
            close(fFd);
    }
    bool Ready() const { return fFd >= 0; }
    // Starts watching path (and stops watching the node before it).
    bool Watch(const std::string &path)
    {
        if (fWatch >= 0)
            inotify_rm_watch(fFd, fWatch);
        Opens();
        fWatch = inotify_add_watch(fFd, path.c_str(), IN_OPEN);
        return fWatch >= 0;
    }
    // The opens of the watched node since the last call.
    int Opens()
    {
        int opens = 0;
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            ssize_t got = read(fFd, buffer, sizeof buffer);
            if (got <= 0)
                return opens;
            for (ssize_t at = 0; at < got;) {
                auto *event = reinterpret_cast<struct inotify_event *>(buffer + at);
                if ((event->mask & IN_OPEN) != 0 && event->wd == fWatch)
                    opens++;
                at += static_cast<ssize_t>(sizeof *event + event->len);
            }
        }
    }

private:
    int fFd;
    int fWatch = -1;
};

// Opening a device can act on it by itself (a serial line resets what hangs on it, a tape
// rewinds): a node that is not a regular file is refused without being opened at all.
TEST(FileTest, NodesThatAreNotRegularFilesAreNeverOpened)
{
    OpenWatch watch;
    if (!watch.Ready())
        GTEST_SKIP() << "NOT TESTED: no inotify instance to be had on this machine";
    TempDir dir;
    std::string plain = dir.Write("plain", "x");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    {
        ASSERT_TRUE(watch.Watch(plain));
        BFile file(plain.c_str(), B_READ_ONLY);
        ASSERT_EQ(file.InitCheck(), B_OK);
        ASSERT_EQ(watch.Opens(), 1) << "the watch does not see opens";
    }
    struct Case {
        std::string path;
        uint32 mode;
        status_t status;
    } cases[] = {
        {dir / "fifo", B_READ_ONLY, B_BAD_TYPE},
        {dir / "fifo", B_WRITE_ONLY | B_ERASE_FILE, B_BAD_TYPE},
        {dir / "fifo", B_READ_WRITE | B_CREATE_FILE, B_BAD_TYPE},
        {dir / "sub", B_READ_ONLY, B_IS_A_DIRECTORY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.mode));
        ASSERT_TRUE(watch.Watch(c.path));
        BFile file(c.path.c_str(), c.mode);
        EXPECT_EQ(file.InitCheck(), c.status);
        EXPECT_EQ(watch.Opens(), 0) << "the node was opened";
    }
    // Creating exclusively never opens an existing node either; it stays "exists".
    BFile exclusive((dir / "fifo").c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    EXPECT_EQ(exclusive.InitCheck(), B_FILE_EXISTS);
}

// A program started in a session of its own (as the kit starts programs) has no controlling
// terminal; opening a terminal's device as a node or a file must not make it one, or the
// program would be hung up with that terminal. Run in a child: 0 when all is well.
int open_a_terminal_in_a_new_session(const char *terminal)
{
    if (setsid() < 0)
        return 10;
    {
        BNode node(terminal);
        if (node.InitCheck() != B_OK)
            return 11;
        BFile file(terminal, B_READ_WRITE);
        if (file.InitCheck() != B_BAD_TYPE)
            return 12;
    }
    int tty = open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (tty >= 0)
        return 13;  // the terminal became the controlling terminal
    return 0;
}

TEST(FileTest, ATerminalNeverBecomesTheControllingTerminal)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
        if (master >= 0)
            close(master);
        GTEST_SKIP() << "NOT TESTED: this machine gives no pseudo-terminal";
    }
    std::string terminal = ptsname(master);
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
        _exit(open_a_terminal_in_a_new_session(terminal.c_str()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no session; 11, 12: the opens failed; 13: the "
                                         "terminal became the controlling terminal";
}

TEST(FileTest, UnreachableFiles)
{
    TempDir dir;
    dir.Write("plain", "x");
    struct Case {
        std::string path;
        status_t status;
    } cases[] = {
        {dir / "missing/f", B_ENTRY_NOT_FOUND},
        {dir / "plain/f", B_NOT_A_DIRECTORY},
        {"", B_BAD_VALUE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        BFile file(c.path.c_str(), B_READ_ONLY);
        EXPECT_EQ(file.InitCheck(), c.status);
    }
    if (geteuid() != 0) {
        // Permissions bind only ordinary users.
        std::string locked = dir.Write("locked", "secret");
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        BFile file(locked.c_str(), B_READ_ONLY);
        EXPECT_EQ(file.InitCheck(), B_PERMISSION_DENIED);
        EXPECT_FALSE(file.IsReadable());
    }
}

TEST(FileTest, OpensByRefAndEntry)
{
    TempDir dir;
    dir.Write("doc.txt", "by ref");
    entry_ref ref(dir.Path().c_str(), "doc.txt");
    BFile byRef(&ref, B_READ_ONLY);
    ASSERT_EQ(byRef.InitCheck(), B_OK);
    EXPECT_EQ(read_all(byRef), "by ref");
    BEntry entry(&ref);
    BFile byEntry(&entry, B_READ_ONLY);
    ASSERT_EQ(byEntry.InitCheck(), B_OK);
    EXPECT_EQ(read_all(byEntry), "by ref");
    entry_ref empty;
    BFile none(&empty, B_READ_ONLY);
    EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
}

// In a child limited to 10-byte files: a write that stops early answers what it wrote, the next
// one an error, and the file keeps the bytes written.
[[noreturn]] void write_into_a_full_file(const std::string &path)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(90);
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    if (file.InitCheck() != B_OK)
        _exit(1);
    if (file.Write("0123456789abcdef", 16) != 10)
        _exit(2);
    if (file.Write("x", 1) >= 0)
        _exit(3);
    if (file.WriteAt(8, "ABCD", 4) != 2)
        _exit(4);
    if (ReadFile(path) != "01234567AB")
        _exit(5);
    _exit(0);
}

TEST(FileFullTest, ShortWritesAnswerTheBytesWritten)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    EXPECT_EXIT(write_into_a_full_file(dir / "f"), testing::ExitedWithCode(0), "");
}

}  // namespace
