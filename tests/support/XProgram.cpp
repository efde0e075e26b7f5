/*
 * Starts programs on an X display for tests and drives their windows through xdotool. Run is the
 * base: it forks, reads the child's output to the end and reaps it. The window helpers are
 * commands sent through Run, and those that wait repeat their search with Eventually. OwnDisplay
 * changes DISPLAY for this process, so it has to be set up before the programs and commands that
 * are to use it.
 */
#include "tests/support/XProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char **environ;

namespace xprogram {

namespace {

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// null at the end is what the exec calls need to find the end of the list.
std::vector<char *> Pointers(std::vector<std::string> &strings)
{
    std::vector<char *> out;
    for (std::string &s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::string DrainAndWait(int fd, pid_t pid, int *status)
{
    std::string out;
    char buffer[4096];
    ssize_t n;
    // The output is read to its end before the wait: a child blocked on a full pipe would
    // otherwise never exit.
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
    close(fd);
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // An end by signal is reported as a shell does, so SIGKILL (9) gives 137.
    if (status != nullptr)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return out;
}

// An extended regular expression matching exactly text.
std::string Anchored(const std::string &text)
{
    std::string pattern = "^";
    for (char c : text) {
        // Characters with a meaning in the expression are escaped, so the title "a.c" becomes
        // "^a\.c$" and does not match "abc".
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty lines are dropped, and a last line without a newline is kept.
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> Search(pid_t pid, const std::string &regex)
{
    std::vector<std::string> argv = {"xdotool", "search", "--all", "--onlyvisible"};
    // A pid of 0 or less leaves the filter out, so windows of all programs are searched.
    if (pid > 0) {
        argv.push_back("--pid");
        argv.push_back(std::to_string(pid));
    }
    argv.push_back("--name");
    argv.push_back(regex);
    return Lines(Run(argv));
}

}  // namespace

std::string Run(const std::vector<std::string> &argv, int *status)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (status != nullptr)
            *status = -1;
        return "";
    }
    // The argument list is built before the fork, leaving the child only simple system calls
    // before exec.
    std::vector<std::string> copies = argv;
    std::vector<char *> pointers = Pointers(copies);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        execvp(pointers[0], pointers.data());
        // _exit skips the exit handlers and buffered output the child inherited from the test.
        _exit(127);
    }
    // While this process held the write end open, the read in DrainAndWait would never see the end
    // of the output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        if (status != nullptr)
            *status = -1;
        return "";
    }
    return DrainAndWait(fds[0], pid, status);
}

std::string Shell(const std::string &command, int *status, const std::string &folder)
{
    // With && the command does not run when the folder cannot be entered.
    std::string line = folder.empty() ? command : "cd '" + folder + "' && " + command;
    return Run({"/bin/sh", "-c", line}, status);
}

bool Eventually(const std::function<bool()> &condition, std::chrono::milliseconds deadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // The condition is tested before the clock, so it runs at least once even with a deadline
        // of zero.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

OwnDisplay::OwnDisplay()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char *> argv = Pointers(args);
    fServer = fork();
    if (fServer == 0) {
        // The arguments tell the server to write its display number to descriptor 3.
        dup2(fds[1], 3);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    // The 30 seconds apply to each byte, not to the whole number. A newline, a closed pipe or a
    // timeout ends the loop; "99" and a newline give the display ":99".
    while (fServer > 0 && poll(&p, 1, 30000) == 1) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    // Without a number DISPLAY is left alone and fReady is not set here; the destructor still
    // stops a server that was forked.
    if (number.empty())
        return;
    const char *old = getenv("DISPLAY");
    // The old value is copied before setenv can invalidate the pointer, and a flag tells an unset
    // variable from an empty one.
    fOld = old != nullptr ? old : "";
    fHadOld = old != nullptr;
    fName = ":" + number;
    setenv("DISPLAY", fName.c_str(), 1);
    fReady = true;
}

OwnDisplay::~OwnDisplay()
{
    if (fReady) {
        if (fHadOld)
            setenv("DISPLAY", fOld.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    if (fServer > 0) {
        kill(fServer, SIGTERM);
        waitpid(fServer, nullptr, 0);
    }
}

Program::Program(const Launch &launch)
{
    std::vector<std::string> copies = launch.argv;
    std::vector<char *> argv = Pointers(copies);
    std::string output = launch.output.empty() ? "/dev/null" : launch.output;
    fPid = fork();
    if (fPid == 0) {
        // Appending keeps the output of earlier launches that used the same file.
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        // The output file is opened before the change of folder, so its relative path starts from
        // the test's folder, while a relative program path starts from the new one.
        if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0)
            _exit(126);
        if (launch.fileSizeLimit >= 0) {
            // A write past the limit fails with EFBIG instead of ending the program. Only the
            // soft limit is set, so that the test may lift it again (prlimit) without privilege.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit = {static_cast<rlim_t>(launch.fileSizeLimit), RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The descriptor becomes readable when the program ends, which lets poll wait for the end with
    // a timeout.
    if (fPid > 0)
        fPidFd = static_cast<int>(syscall(SYS_pidfd_open, fPid, 0));
}

Program::~Program()
{
    // After the program is reaped its pid may be given to another process, so it is signalled only
    // while fEnded is false.
    if (!fEnded && fPid > 0) {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
    if (fPidFd >= 0)
        close(fPidFd);
}

int Program::WaitForExit(std::chrono::milliseconds deadline)
{
    if (fEnded)
        return fStatus;
    pollfd p = {fPidFd, POLLIN, 0};
    // On a timeout the program is left running and the call can be repeated.
    if (fPidFd < 0 || poll(&p, 1, static_cast<int>(deadline.count())) != 1)
        return -1;
    int status = 0;
    waitpid(fPid, &status, 0);
    // The status can be collected only once, so it is kept for later calls.
    fEnded = true;
    fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return fStatus;
}

bool Program::Running()
{
    if (fEnded)
        return false;
    pollfd p = {fPidFd, POLLIN, 0};
    // A zero timeout only looks and does not reap, so WaitForExit can still collect the status.
    return poll(&p, 1, 0) == 0;
}

void Program::Signal(int signal)
{
    if (!fEnded && fPid > 0)
        kill(fPid, signal);
}

std::string FindWindow(pid_t pid, const std::string &title, std::chrono::milliseconds deadline)
{
    std::string found;
    Eventually(
        [&] {
            std::vector<std::string> ids = Search(pid, Anchored(title));
            // When several windows match, the first one listed is taken; none by the deadline
            // gives "".
            if (!ids.empty())
                found = ids.front();
            return !found.empty();
        },
        deadline);
    return found;
}

bool WindowGone(pid_t pid, const std::string &title, std::chrono::milliseconds deadline)
{
    // Also true at once when no such window was ever there.
    return Eventually([&] { return Search(pid, Anchored(title)).empty(); }, deadline);
}

std::vector<std::string> WindowTitles(pid_t pid)
{
    std::vector<std::string> titles;
    for (const std::string &id : Search(pid, ".*")) {
        std::string name = Run({"xdotool", "getwindowname", id});
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        titles.push_back(name);
    }
    return titles;
}

void Keys(const std::string &window, const std::vector<std::string> &keys)
{
    // Focus and keys go in one command, and --sync holds the keys back until the window has the
    // focus.
    std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", window, "key", "--delay", "30"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
}

void Type(const std::string &window, const std::string &text)
{
    // The -- keeps a text that starts with a dash from being read as an option.
    Run({"xdotool", "windowfocus", "--sync", window, "type", "--delay", "30", "--", text});
}

void Click(const std::string &window, int x, int y, int button)
{
    // The coordinates count from the window's own corner, not the screen's.
    Run({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y), "click",
         std::to_string(button)});
}

}  // namespace xprogram
