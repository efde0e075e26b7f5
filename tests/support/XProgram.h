#pragma once
// Whole programs on an X server, for tests that drive a real binary from outside: an Xvfb of
// the test's own, a child program started in a folder (optionally with a file size limit), the
// X windows it shows found by their titles, and other X clients (xdotool, xclip) run with
// their arguments as they are, never through a shell's quoting.
//
// Every wait has a deadline and answers false (or an empty id) past it: the caller fails loudly.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace xprogram {

// Runs argv (looked up on PATH) with its output captured; answers the output, and the exit
// status in *status (-1 when it could not start).
std::string Run(const std::vector<std::string> &argv, int *status = nullptr);
// Runs a command line under /bin/sh in folder (the current one when empty).
std::string Shell(const std::string &command, int *status = nullptr, const std::string &folder = "");

// Polls condition every 20 ms until it holds or the deadline passes; answers whether it held.
bool Eventually(const std::function<bool()> &condition,
                std::chrono::milliseconds deadline = std::chrono::seconds(20));

// An Xvfb of the caller's own on a free display, exported as DISPLAY for its life (the old
// value comes back afterwards).
class OwnDisplay {
public:
    OwnDisplay();
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;
    bool Ready() const { return fReady; }
    const std::string &Name() const { return fName; }

private:
    pid_t fServer = 0;
    bool fReady = false;
    bool fHadOld = false;
    std::string fOld;
    std::string fName;
};

struct Launch {
    std::vector<std::string> argv;  // argv[0] is the binary's path
    std::string folder;             // working folder; inherited when empty
    long long fileSizeLimit = -1;   // soft RLIMIT_FSIZE in bytes (SIGXFSZ ignored) when >= 0
    std::string output;             // file that receives stdout and stderr; /dev/null when empty
};

// A running child program; killed (SIGKILL) and reaped when the object goes, unless it ended.
class Program {
public:
    explicit Program(const Launch &launch);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool Started() const { return fPid > 0; }
    pid_t Pid() const { return fPid; }
    // Waits for the program to end by itself; answers its exit status (128 + signal when a
    // signal ended it), or -1 when it is still running at the deadline.
    int WaitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Whether it is still running.
    bool Running();
    void Signal(int signal);

private:
    pid_t fPid = 0;
    int fPidFd = -1;
    bool fEnded = false;
    int fStatus = -1;
};

// The X window of process pid (any process when pid is 0) whose title is exactly title;
// waits for it up to the deadline; "" when none showed.
std::string FindWindow(pid_t pid, const std::string &title,
                       std::chrono::milliseconds deadline = std::chrono::seconds(20));
// Whether no window of pid has exactly that title, waiting up to the deadline for it to go.
bool WindowGone(pid_t pid, const std::string &title,
                std::chrono::milliseconds deadline = std::chrono::seconds(20));
// The titles of every window of pid that is mapped (viewable).
std::vector<std::string> WindowTitles(pid_t pid);

// Focuses window and sends keys (xdotool key names) / types text through the X server.
void Keys(const std::string &window, const std::vector<std::string> &keys);
void Type(const std::string &window, const std::string &text);
// A click with button at window-relative x, y.
void Click(const std::string &window, int x, int y, int button = 1);

}  // namespace xprogram
