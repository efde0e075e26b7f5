// The whole program on a real X server: ondle is started on a file, typed into with xdotool
// (through the X server's own input), saved with its shortcut, and quit with unsaved text,
// answering the quitting alert each way. The bytes on disk tell what happened.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/server/ServerTesting.h"
#include "support/AppHarness.h"

extern char **environ;

namespace {

// Runs a shell command line and answers what it wrote on standard output, with its status.
std::string Shell(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = pclose(pipe);
    if (status != nullptr)
        *status = rc;
    return out;
}

// The first of the program's X windows whose title is exactly title, waiting for one to appear
// for up to the given seconds; "" when none did. Windows are looked for among the program's own
// (tests may run side by side on one display). xdotool ends at the first X error, which a window
// destroyed while it looks at it raises (a closed alert, the window a quitting document leaves),
// so a search that ended without an answer before the time is up is made again.
std::string Search(pid_t pid, const std::string &title, int seconds)
{
    std::string pattern;
    for (char c : title) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return "";
        int status = 0;
        std::string out = Shell("timeout " + std::to_string(left / 1000.0) +
                                    " xdotool search --sync --all --pid " + std::to_string(pid) +
                                    " --name '^" + pattern + "$' 2>/dev/null",
                                &status);
        size_t end = out.find('\n');
        if (end != std::string::npos)
            return out.substr(0, end);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 124)
            return "";  // timed out: no such window
    }
}

// The X window whose title is exactly title, waiting for it to appear (a minute at most).
std::string FindWindow(pid_t pid, const std::string &title)
{
    return Search(pid, title, 60);
}

class Program {
public:
    explicit Program(const std::vector<std::string> &args, const std::string &folder = "")
    {
        std::vector<char *> argv;
        std::string binary = ONDLE_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copies = args;
        for (std::string &a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    ~Program()
    {
        if (!ended && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (pidfd >= 0)
            close(pidfd);
    }
    // Waits (a minute at most) for the program to end by itself; answers its exit status, or
    // -1 when it is still running.
    int WaitForExit()
    {
        pollfd p = {pidfd, POLLIN, 0};
        if (pidfd < 0 || poll(&p, 1, 60000) != 1)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Whether the program is still running after the X server has seen everything sent so far.
    bool Running()
    {
        pollfd p = {pidfd, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }

    pid_t pid = 0;
    int pidfd = -1;
    bool ended = false;
};

void Keys(const std::string &window, const std::string &keys)
{
    Shell("xdotool windowfocus --sync " + window + " key --delay 30 " + keys);
}

void Type(const std::string &window, const std::string &text)
{
    Shell("xdotool windowfocus --sync " + window + " type --delay 30 '" + text + "'");
}

// Waits (a minute at most) until a file of that name appears in the folder.
bool WaitForFile(const std::string &folder, const std::string &name)
{
    int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0)
        return false;
    inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    bool found = access((folder + "/" + name).c_str(), F_OK) == 0;
    while (!found) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 60000) != 1)
            break;
        char events[4096];
        if (read(fd, events, sizeof events) <= 0)
            break;
        found = access((folder + "/" + name).c_str(), F_OK) == 0;
    }
    close(fd);
    return found;
}

// Whether a window with exactly that title shows up within a few seconds.
bool ShowsSoon(pid_t pid, const std::string &title)
{
    return !Search(pid, title, 5).empty();
}

// An X server of the test's own, so that focus and typing cannot be disturbed by other tests
// running beside it on the shared display. Xvfb picks a free display and names it once ready.
class OwnDisplay {
public:
    OwnDisplay()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::string fd = std::to_string(3);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&fServer, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            fServer = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        while (fServer > 0 && poll(&p, 1, 30000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            const char *old = getenv("DISPLAY");
            fOld = old != nullptr ? old : "";
            fHadOld = old != nullptr;
            setenv("DISPLAY", (":" + number).c_str(), 1);
            fReady = true;
        }
    }
    ~OwnDisplay()
    {
        if (fHadOld)
            setenv("DISPLAY", fOld.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (fServer > 0) {
            kill(fServer, SIGTERM);
            waitpid(fServer, nullptr, 0);
        }
    }
    bool Ready() const { return fReady; }

private:
    pid_t fServer = 0;
    bool fReady = false;
    bool fHadOld = false;
    std::string fOld;
};

class OndleOnX : public testing::Test {
protected:
    void SetUp() override
    {
        if (getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        display = std::make_unique<OwnDisplay>();
        ASSERT_TRUE(display->Ready()) << "Xvfb did not start";
        // The programs journal into a state folder of the test's own, never the user's.
        setenv("XDG_STATE_HOME", (folder.Path() + "/state").c_str(), 1);
        path = folder.Write("hello.txt", "abc\n");
        typed = setxattr(path.c_str(), "user.mime_type", "text/x-source-code", 18, 0) == 0;
    }

    // Starts ondle on the file, types "xyz" in front of its text and saves with Alt+S.
    std::string StartTypeAndSave(Program &program)
    {
        std::string window = FindWindow(program.pid, "ONDLE 1  -hello.txt");
        EXPECT_FALSE(window.empty()) << "no window for the file";
        Type(window, "xyz");
        EXPECT_FALSE(FindWindow(program.pid, "ONDLE 1  +hello.txt").empty()) << "typing did not mark it";
        Keys(window, "alt+s");
        EXPECT_FALSE(FindWindow(program.pid, "ONDLE 1  -hello.txt").empty()) << "saving did not clear it";
        EXPECT_TRUE(program.Running());
        return window;
    }

    void TearDown() override { display.reset(); }

    std::unique_ptr<OwnDisplay> display;
    TempFolder folder;
    std::string path;
    bool typed = false;
};

TEST_F(OndleOnX, TypedTextIsSavedWithItsTypeAndDontSaveDropsTheRest)
{
    Program program({path});
    std::string window = StartTypeAndSave(program);
    EXPECT_EQ(TempFolder::Read(path), "xyzabc\n");
    if (typed) {
        char type[64] = {};
        ssize_t n = getxattr(path.c_str(), "user.mime_type", type, sizeof type - 1);
        EXPECT_EQ(std::string(type, n > 0 ? static_cast<size_t>(n) : 0), "text/x-source-code");
    }
    // Unsaved text, then the last window closes: the program asks before it ends.
    Type(window, "q");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  +hello.txt").empty());
    Keys(window, "alt+w");
    std::string alert = FindWindow(program.pid, "Quitting Alert");
    ASSERT_FALSE(alert.empty()) << "no quitting alert";
    Keys(alert, "alt+d");
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(TempFolder::Read(path), "xyzabc\n");
}

TEST_F(OndleOnX, SaveInTheQuittingAlertSavesAndKeepsRunningCancelKeepsTheText)
{
    Program program({path});
    std::string window = StartTypeAndSave(program);
    Type(window, "q");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  +hello.txt").empty());

    // Cancel: nothing is saved, and the document is shown again in a new window.
    Keys(window, "alt+w");
    std::string alert = FindWindow(program.pid, "Quitting Alert");
    ASSERT_FALSE(alert.empty());
    Keys(alert, "Escape");
    std::string second = FindWindow(program.pid, "ONDLE 2  +hello.txt");
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(TempFolder::Read(path), "xyzabc\n");

    // Save: the file is written and the program goes on.
    Keys(second, "alt+w");
    alert = FindWindow(program.pid, "Quitting Alert");
    ASSERT_FALSE(alert.empty());
    Keys(alert, "Return");
    std::string third = FindWindow(program.pid, "ONDLE 3  -hello.txt");
    ASSERT_FALSE(third.empty()) << "the saved document is not shown clean";
    EXPECT_EQ(TempFolder::Read(path), "xyzqabc\n");
    EXPECT_TRUE(program.Running());

    // Nothing unsaved: closing the last window ends the program without a question.
    Keys(third, "alt+w");
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(OndleOnX, HelpVersionAndUnknownOptionsAnswerWithoutAWindow)
{
    int status = 0;
    std::string help = Shell(std::string(ONDLE_BINARY) + " --help", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(help.find("Usage: ondle"), std::string::npos);
    std::string version = Shell(std::string(ONDLE_BINARY) + " --version", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(version.rfind("ondle ", 0), 0u);
    std::string error = Shell(std::string(ONDLE_BINARY) + " --bogus 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(error.find("unknown option '--bogus'"), std::string::npos);
}

TEST_F(OndleOnX, DroppedFileIsShownInTheWindow)
{
    std::string other = folder.Write("other.txt", "dropped\n");
    Program program({path});
    std::string window = FindWindow(program.pid, "ONDLE 1  -hello.txt");
    ASSERT_FALSE(window.empty());
    Shell("xdotool mousemove --window " + window + " 200 150");
    EXPECT_EQ(kit_private::testing::x11_drop_files(std::stoul(window), 200, 150, {other}), B_OK);
    EXPECT_FALSE(FindWindow(program.pid, "ONDLE 1  -other.txt").empty()) << "the dropped file is not shown";
    Keys(window, "alt+w");
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(OndleOnX, MakeThenNextErrorReachesTheLineOfTheError)
{
    // foo.c fails on its line 3; the run leaves a mark when it is over.
    folder.Write("foo.c", "int ok;\n\nint broken = ;\n");
    folder.Write("Makefile",
                 "all:\n"
                 "\t@cc -c foo.c -o foo.o 2>&1 || true\n"
                 "\t@touch made.mark\n");
    std::string bar = folder.Write("bar.c", "int fine;\n");
    Program program({bar}, folder.Path());
    std::string window = FindWindow(program.pid, "ONDLE 1  -bar.c");
    ASSERT_FALSE(window.empty());
    Keys(window, "alt+m");
    ASSERT_TRUE(WaitForFile(folder.Path(), "made.mark"));
    // The compiler's lines may still be on their way into the shell document: a Next Error
    // that finds nothing yet starts from the top the next time.
    bool opened = false;
    for (int i = 0; i < 10 && !opened; i++) {
        Keys(window, "F4");
        opened = ShowsSoon(program.pid, "ONDLE 1  -foo.c");
    }
    ASSERT_TRUE(opened) << "Next Error did not open foo.c";
    // The cursor stands at the start of line 3: what is typed lands there.
    Type(window, "Z");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  +foo.c").empty());
    Keys(window, "alt+s");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  -foo.c").empty());
    EXPECT_EQ(TempFolder::Read(folder.Path() + "/foo.c"), "int ok;\n\nZint broken = ;\n");
    Keys(window, "alt+w");
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(OndleOnX, EndingLeavesNoCommandRunning)
{
    // A shell command that would run for minutes is running when the program ends. (The
    // bracket in the patterns keeps pgrep's own shell from matching them.)
    folder.Write("Makefile", "all:\n\t@touch started.mark; sleep 297.25\n");
    Program program({path}, folder.Path());
    std::string window = FindWindow(program.pid, "ONDLE 1  -hello.txt");
    ASSERT_FALSE(window.empty());
    Keys(window, "alt+m");
    ASSERT_TRUE(WaitForFile(folder.Path(), "started.mark"));
    int status = 0;
    Shell("pgrep -f 'sleep 29[7][.]25' >/dev/null", &status);
    ASSERT_EQ(status, 0) << "the command did not start";
    Keys(window, "alt+w");
    EXPECT_EQ(program.WaitForExit(), 0);
    Shell("pgrep -f 'sleep 29[7][.]25' >/dev/null", &status);
    EXPECT_NE(status, 0) << "the command outlived the program";
}

TEST_F(OndleOnX, RemoteHandsFilesToTheRunningEditorAndPlainStartsStayApart)
{
    // Editors are found in a runtime folder of this test's own: no other editor of this user
    // may take the files.
    std::string runtime = folder.Path() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const char *oldRuntime = getenv("XDG_RUNTIME_DIR");
    std::string kept = oldRuntime != nullptr ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string lines = folder.Write("lines.c", "one\ntwo\nthree\nfour\n");

    // None runs yet: --remote becomes the editor.
    Program first({"--remote", path});
    std::string window = FindWindow(first.pid, "ONDLE 1  -hello.txt");
    ASSERT_FALSE(window.empty()) << "--remote without an editor did not start one";
    // Now it hands over and ends at once; the running editor opens the file at the line.
    Program hand({"--remote", "lines.c:3"}, folder.Path());
    EXPECT_EQ(hand.WaitForExit(), 0);
    std::string second = FindWindow(first.pid, "ONDLE 2  -lines.c");
    ASSERT_FALSE(second.empty()) << "the running editor did not open the handed file";
    Type(second, "Z");
    ASSERT_FALSE(FindWindow(first.pid, "ONDLE 2  +lines.c").empty());
    Keys(second, "alt+s");
    ASSERT_FALSE(FindWindow(first.pid, "ONDLE 2  -lines.c").empty());
    EXPECT_EQ(TempFolder::Read(lines), "one\ntwo\nZthree\nfour\n");

    // A plain start is an editor of its own, with its own first window.
    Program plain({});
    std::string own = FindWindow(plain.pid, "ONDLE 1  >(Shell 1)");
    EXPECT_FALSE(own.empty()) << "a plain start did not open its own window";
    if (!own.empty()) {
        Keys(own, "alt+w");
        EXPECT_EQ(plain.WaitForExit(), 0);
    }
    Keys(second, "alt+w");
    Keys(window, "alt+w");
    EXPECT_EQ(first.WaitForExit(), 0);
    if (oldRuntime != nullptr)
        setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(OndleOnX, FilesChangedOrDeletedOutsideAreFollowed)
{
    Program program({path});
    std::string window = FindWindow(program.pid, "ONDLE 1  -hello.txt");
    ASSERT_FALSE(window.empty());
    // Deleted outside: the title's mark says the document lost its file.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  !hello.txt").empty()) << "not marked lost";
    // Back with other text: the mark returns once the clean document has reloaded it, so what
    // is typed then lands in the new text.
    folder.Write("hello.txt.new", "first\nsecond\n");
    ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  -hello.txt").empty()) << "not found again";
    Type(window, "Z");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  +hello.txt").empty());
    Keys(window, "alt+s");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  -hello.txt").empty());
    EXPECT_EQ(TempFolder::Read(path), "Zfirst\nsecond\n");
    // Deleted again: a save writes it again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  !hello.txt").empty());
    Keys(window, "alt+s");
    ASSERT_TRUE(WaitForFile(folder.Path(), "hello.txt"));
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  -hello.txt").empty());
    EXPECT_EQ(TempFolder::Read(path), "Zfirst\nsecond\n");
    Keys(window, "alt+w");
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(OndleOnX, SelectionIsPrimaryAndTheMiddleButtonPastesIt)
{
    Program program({path});
    std::string window = FindWindow(program.pid, "ONDLE 1  -hello.txt");
    ASSERT_FALSE(window.empty());
    Shell("xclip -selection clipboard -i </dev/null >/dev/null 2>&1");
    // Shift+Right three times from the start selects "abc"; other programs read it as PRIMARY.
    Keys(window, "shift+Right shift+Right shift+Right");
    std::string offered;
    for (int i = 0; i < 100 && offered != "abc"; i++)
        offered = Shell("timeout 5 xclip -o -selection primary 2>/dev/null");
    EXPECT_EQ(offered, "abc");
    EXPECT_EQ(Shell("timeout 5 xclip -o -selection clipboard 2>/dev/null"), "") << "the clipboard moved";

    // Another program's PRIMARY, pasted with the middle button into the text.
    // xclip owns PRIMARY only some time after it starts: until then a click pastes the editor's
    // own selection. One read shows that it does; the second request is the editor's paste.
    Shell("printf XY | xclip -loops 2 -selection primary -i >/dev/null 2>&1 &");
    std::string other;
    for (int i = 0; i < 100 && other != "XY"; i++)
        other = Shell("timeout 5 xclip -o -selection primary 2>/dev/null");
    ASSERT_EQ(other, "XY");
    Shell("xdotool mousemove --window " + window + " 200 150 click 2");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  +hello.txt").empty()) << "nothing was pasted";
    Keys(window, "alt+s");
    ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  -hello.txt").empty());
    std::string saved = TempFolder::Read(path);
    EXPECT_NE(saved.find("XY"), std::string::npos) << saved;
    EXPECT_NE(saved.find("abc"), std::string::npos) << saved;
    EXPECT_EQ(saved.size(), 6u) << saved;
    Keys(window, "alt+w");
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(OndleOnX, TypingSurvivesAKillThroughTheJournal)
{
    std::string state = folder.Path() + "/state/ondle";
    std::string saved;
    {
        Program program({path});
        std::string window = FindWindow(program.pid, "ONDLE 1  -hello.txt");
        ASSERT_FALSE(window.empty());
        Type(window, "xyz");
        ASSERT_FALSE(FindWindow(program.pid, "ONDLE 1  +hello.txt").empty());
        // The journal of this editor's session holds the text a few seconds after typing stops.
        std::string session = Shell("ls -d " + state + "/session-" + std::to_string(program.pid) +
                                    "-* 2>/dev/null | head -1");
        while (!session.empty() && session.back() == '\n')
            session.pop_back();
        ASSERT_FALSE(session.empty()) << "no journal session";
        ASSERT_TRUE(WaitForFile(session, "1.text"));
        EXPECT_EQ(TempFolder::Read(session + "/1.text"), "xyzabc\n");
        kill(program.pid, SIGKILL);
        EXPECT_EQ(program.WaitForExit(), 128 + SIGKILL);
    }
    EXPECT_EQ(TempFolder::Read(path), "abc\n");
    // The next start offers it back; Enter recovers.
    Program next({});
    std::string alert = FindWindow(next.pid, "Recovery Alert");
    ASSERT_FALSE(alert.empty()) << "no recovery offered";
    Keys(alert, "Return");
    std::string window = FindWindow(next.pid, "ONDLE 1  +hello.txt");
    ASSERT_FALSE(window.empty()) << "the recovered document is not shown";
    Keys(window, "alt+s");
    ASSERT_FALSE(FindWindow(next.pid, "ONDLE 1  -hello.txt").empty());
    EXPECT_EQ(TempFolder::Read(path), "xyzabc\n");
    Keys(window, "alt+w");
    EXPECT_EQ(next.WaitForExit(), 0);
    // A clean end leaves no journal.
    EXPECT_EQ(Shell("ls " + state), "");
}

TEST_F(OndleOnX, FirstFrameTraceNamesTheFileWindowOnceAndEnds)
{
    // With ONDLE_FIRST_FRAME=exit the program reports its first whole frame, that of the file's
    // window, in one line, and ends there with success (what the start-up benchmark relies on).
    int status = 0;
    std::string out = Shell("ONDLE_FIRST_FRAME=exit timeout 60 " + std::string(ONDLE_BINARY) + " "
                                + path,
                            &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.rfind("first frame ONDLE 1  -hello.txt at ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
