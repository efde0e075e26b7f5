/*
 * Runs programs as child processes and collects their exit status. A launch resolves the program
 * path and builds its arguments before fork, then learns through a close-on-exec pipe whether exec
 * worked. Each fork is bracketed by child_forking and child_owned, which keeps the reaper thread
 * away from the child. That ownership lasts until waitpid has succeeded or given up, in the failed
 * launch itself, in wait_for_image or in the thread release_image starts, and child_collected then
 * ends it.
 */
#include "kit/kernel/Image.h"

#include "kit/kernel/ChildReaper.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char **environ;

namespace {

// Directories usually carry execute permission too, so the regular-file test is what rejects them.
bool executable_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A PATH entry in envp wins even when it is empty; find_program then falls back to its built-in
// list. Without such an entry the caller's PATH is used.
const char *path_of(const char **envp)
{
    if (envp == nullptr)
        return getenv("PATH");
    for (const char **entry = envp; *entry != nullptr; entry++) {
        if (strncmp(*entry, "PATH=", 5) == 0)
            return *entry + 5;
    }
    return getenv("PATH");
}

status_t launch_status(int err)
{
    switch (err) {
    case ENOENT: case ENOTDIR: return B_ENTRY_NOT_FOUND;
    case EACCES: case EPERM: return B_PERMISSION_DENIED;
    default: return B_LAUNCH_FAILED;
    }
}

// Follows the shell convention: a child ended by signal 9 gives 128 + 9 = 137.
int32 exit_code(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string find_program(const char *name, const char *path)
{
    if (name == nullptr || name[0] == '\0')
        return "";
    if (strchr(name, '/') != nullptr)
        return executable_file(name) ? std::string(name) : std::string();
    std::string list = path != nullptr ? path : (getenv("PATH") != nullptr ? getenv("PATH") : "");
    if (list.empty())
        list = "/usr/local/bin:/usr/bin:/bin";
    // With "/usr/bin::/bin", start takes the values 0, 9 and 10. The empty element at 9 is
    // skipped, and start = 15 then passes the size of 14 and ends the loop.
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = folder + "/" + name;
        if (executable_file(candidate))
            return candidate;
    }
    return "";
}

thread_id load_image(int32 argc, const char **argv, const char **envp)
{
    if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0')
        return B_BAD_VALUE;
    // execve stops at the first null pointer, so a null inside argc would silently cut the
    // arguments short.
    for (int32 i = 0; i < argc; i++) {
        if (argv[i] == nullptr)
            return B_BAD_VALUE;
    }
    std::string program = find_program(argv[0], path_of(envp));
    if (program.empty())
        return B_ENTRY_NOT_FOUND;

    // Everything the child needs is prepared before fork: after it, the child may only make
    // async-signal-safe calls.
    std::vector<char *> args;
    for (int32 i = 0; i < argc; i++)
        args.push_back(const_cast<char *>(argv[i]));
    args.push_back(nullptr);
    char **env = envp != nullptr ? const_cast<char **>(envp) : environ;
    struct rlimit files;
    int maxFd = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                    ? static_cast<int>(files.rlim_cur < 65536 ? files.rlim_cur : 65536)
                    : 65536;

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return B_LAUNCH_FAILED;
    // Must come before fork: a child that ends at once could otherwise be reaped before its pid is
    // registered. The parent calls child_owned on failure too, because the -1 still has to end the
    // fork count.
    kit_private::child_forking();
    pid_t child = fork();
    if (child != 0)
        kit_private::child_owned(child);
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return B_LAUNCH_FAILED;
    }
    if (child == 0) {
        setsid();
        sigset_t none;
        sigemptyset(&none);
        // The signal mask and ignored signals survive exec, so both are reset here. sigaction
        // refuses SIGKILL and SIGSTOP, and those failures do not matter.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard;
        memset(&standard, 0, sizeof standard);
        standard.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; sig++)
            sigaction(sig, &standard, nullptr);
        // Every descriptor above 2 closes on exec (the report pipe included).
        if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
            // Fallback when close_range fails. Descriptors are marked rather than closed, so the
            // report pipe stays writable until exec succeeds.
            for (int fd = 3; fd < maxFd; fd++)
                fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        execve(program.c_str(), args.data(), env);
        int err = errno;
        // Reached only when execve failed. A write this small to a pipe is atomic, so the parent
        // reads a whole errno or nothing.
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent held its own write end, the read below would never see end of file after a
    // successful exec.
    close(report[1]);
    int err = 0;
    ssize_t got;
    do {
        got = read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // A full int means exec failed and the child is exiting, so this wait is short. End of file
    // gives 0 bytes, and the running child is left to the caller.
    if (got == static_cast<ssize_t>(sizeof err)) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        kit_private::child_collected(child);
        return launch_status(err);
    }
    return static_cast<thread_id>(child);
}

status_t wait_for_image(team_id team, int32 *exitStatus, bigtime_t timeout)
{
    if (team <= 0)
        return B_BAD_TEAM_ID;
    int status = 0;
    // This branch only watches for the end without collecting, so a timeout leaves the exit status
    // available.
    if (timeout != B_INFINITE_TIMEOUT) {
        // A process descriptor becomes readable when the child ends.
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, team, 0));
        if (pidfd < 0)
            return errno == ESRCH ? B_BAD_TEAM_ID : B_ERROR;
        struct pollfd item = {pidfd, POLLIN, 0};
        // 1500 microseconds become 1 + 1 = 2 ms, so the wait is never cut below the request. Zero
        // or a negative timeout checks once without waiting.
        bigtime_t rounded = timeout / 1000 + (timeout % 1000 != 0);  // up, without overflow
        int ms = timeout <= 0 ? 0 : static_cast<int>(min_c<bigtime_t>(rounded, INT32_MAX));
        int ready;
        do {
            ready = poll(&item, 1, ms);
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
        if (ready == 0)
            return B_TIMED_OUT;
    }
    pid_t done;
    do {
        done = waitpid(team, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        return errno == ECHILD ? B_BAD_TEAM_ID : B_ERROR;
    // Ownership ends only after waitpid succeeded; earlier, the reaper could take the status. A
    // pid left registered would shield a later child that reuses the number.
    kit_private::child_collected(team);
    if (exitStatus != nullptr)
        *exitStatus = exit_code(status);
    return B_OK;
}

// Returns at once, without checking that team is a child. The child stays owned while the thread
// blocks in waitpid, so the reaper leaves it alone.
status_t release_image(team_id team)
{
    if (team <= 0)
        return B_BAD_TEAM_ID;
    // One small thread per released child: waitpid(-1) would steal children that other code
    // waits for.
    std::thread([team] {
        int status;
        while (waitpid(team, &status, 0) < 0 && errno == EINTR) {
        }
        kit_private::child_collected(team);
    }).detach();
    return B_OK;
}
