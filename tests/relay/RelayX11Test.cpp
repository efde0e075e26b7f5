// The whole program: the real ondle on a real X server, and kroo in a pseudo-terminal typing
// into it. The relay reaches the editor only through its socket, so nothing here depends on
// the keyboard focus; what the editor did is read back from the files it saves.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/RelayFixture.h"
#include "tests/support/XProgram.h"

extern char **environ;

namespace {

using xprogram::Shell;

// The editor program on the files, its output thrown away.
class Ondle {
public:
    Ondle(const std::vector<std::string> &files, const std::string &folder)
    {
        std::vector<std::string> args = {"ondle"};
        args.insert(args.end(), files.begin(), files.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid, ONDLE_BINARY, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Ondle()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The X window with exactly that title, waiting a minute at most for it; "" when none.
    std::string Window(const std::string &title) const
    {
        std::string out = Shell("timeout 60 xdotool search --sync --all --pid " + std::to_string(pid) +
                                " --name '^" + title + "$' 2>/dev/null");
        return out.substr(0, out.find('\n'));
    }

    pid_t pid = -1;
};

// Waits (a minute at most) until the file holds exactly the bytes; answers what it holds last.
std::string WaitForContents(const std::string &folder, const std::string &path, const std::string &bytes)
{
    int fd = inotify_init1(IN_CLOEXEC);
    if (fd >= 0)
        inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string now = ReadFile(path);
    while (now != bytes && fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p = {fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
            break;
        char events[4096];
        if (read(fd, events, sizeof events) <= 0)
            break;
        now = ReadFile(path);
    }
    if (fd >= 0)
        close(fd);
    return now;
}

class RelayX11Test : public RelayFixture {
protected:
    void SetUp() override
    {
        if (getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
    }
    TempDir folder;
};

TEST_F(RelayX11Test, TypingSwitchingWindowsAndSavingThroughTheRelay)
{
    std::string a = folder.Write("a.txt", "abc\nSearch String\nend Search String\n");
    std::string b = folder.Write("b.txt", "bee\n");
    Ondle ondle({"a.txt", "b.txt"}, folder.Path());
    ASSERT_GT(ondle.pid, 0);
    std::string first = ondle.Window("ONDLE 1  -a.txt");
    ASSERT_FALSE(first.empty()) << "no window for the first file";

    // A second window on the same document, by the editor's New Window command.
    Shell("xdotool windowfocus --sync " + first + " key alt+n");
    ASSERT_FALSE(ondle.Window("ONDLE 2  -a.txt").empty()) << "no second window";

    auto relay = StartRelay();
    // Into the first window: typed text, the arrows and the keypad-number bytes ($ % :).
    relay->Type("hello");
    relay->Type("\033[C$%:");       // right, then three bytes that are keypad codes as keys
    relay->Type("\033[B\033[D|");   // down a line (same column), left, a mark
    relay->Type("\033[A\033[A^");   // up twice (stops at the first line), a mark
    // F3 finds "Search String" forward from the cursor. The window passes the find (and the
    // save) on through its own queue, so keys typed behind them wait for the save to show.
    relay->Type("\033OR\033s");
    std::string saved = "helloa$%:^bc\nSearch S|tring\nend Search String\n";
    ASSERT_EQ(WaitForContents(folder.Path(), a, saved), saved);
    relay->Type("!\033s");
    saved = "helloa$%:^bc\nSearch S|tring\nend !Search String\n";
    ASSERT_EQ(WaitForContents(folder.Path(), a, saved), saved);

    // Esc w 2: the second window goes on to the next document, which gets the next keys.
    relay->Type("\033w2\033=");
    ASSERT_FALSE(ondle.Window("ONDLE 2  -b.txt").empty()) << "the second window kept its document";
    relay->Type("world\033s");
    EXPECT_EQ(WaitForContents(folder.Path(), b, "worldbee\n"), "worldbee\n");
    // Esc w 1: the first window still shows the first document; Enter breaks the line.
    relay->Type("\033w1\n\033s");
    saved = "helloa$%:^bc\nSearch S|tring\nend !\nSearch String\n";
    EXPECT_EQ(WaitForContents(folder.Path(), a, saved), saved);
    EXPECT_EQ(ReadFile(b), "worldbee\n");

    relay->Type("\033q");
    EXPECT_EQ(relay->WaitForExit(), 0);
    EXPECT_EQ(relay->Output().find("Couldn't connect"), std::string::npos) << relay->Output();
}

}  // namespace
