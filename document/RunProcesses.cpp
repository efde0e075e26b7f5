// The processes of shell runs, found through /proc.

#include "document/RunProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "kit/kernel/ChildReaper.h"
#include "kit/kernel/OS.h"

namespace {

struct Proc {
    pid_t pid;
    pid_t ppid;
    pid_t pgrp;
    bool zombie;  // ended, not yet collected by its parent
};

// Every process of the system, as /proc lists it now.
std::vector<Proc> AllProcesses()
{
    std::vector<Proc> all;
    DIR *dir = opendir("/proc");
    if (dir == nullptr)
        return all;
    while (struct dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != 0)
            continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[1024];
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0)
            continue;
        text[n] = 0;
        // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
        const char *close = strrchr(text, ')');
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (close == nullptr || sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
            continue;
        all.push_back({pid_t(pid), pid_t(ppid), pid_t(pgrp), state == 'Z'});
    }
    closedir(dir);
    return all;
}

// Whether the process's environment holds exactly the entry.
bool HasEntry(pid_t pid, const std::string &entry)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/environ", int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string env;
    char chunk[8192];
    ssize_t n;
    while (env.size() < (1u << 20) && (n = read(fd, chunk, sizeof chunk)) > 0)
        env.append(chunk, size_t(n));
    close(fd);
    for (size_t at = 0; at < env.size();) {
        const size_t end = env.find('\0', at);
        const size_t length = (end == std::string::npos ? env.size() : end) - at;
        if (length == entry.size() && env.compare(at, length, entry) == 0)
            return true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

// Processes the editor inherited from runs, collected once they end.
std::mutex sOrphansLock;
std::set<pid_t> sOrphans;

}  // namespace

void BecomeSubreaper()
{
    static std::once_flag once;
    // Orphans from outside any run (the grandchild of a program the roster launched) are
    // collected by the kit's reaper; those of runs are collected here too.
    std::call_once(once, [] { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); });
    kit_private::start_child_reaper();
}

std::string NewRunMark()
{
    static std::atomic<uint32> serial{0};
    return std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1) + 1);
}

std::vector<pid_t> RunMembers(pid_t shell, const std::string &mark, bool living)
{
    const std::vector<Proc> all = AllProcesses();
    std::multimap<pid_t, const Proc *> children;
    for (const Proc &p : all)
        children.emplace(p.ppid, &p);
    const std::string entry = std::string(kRunMark) + "=" + mark;
    std::vector<pid_t> members;
    // Walk everything below the editor; the shell is a child of the editor.
    std::vector<std::pair<pid_t, bool>> todo = {{getpid(), false}};
    while (!todo.empty()) {
        const auto [parent, underShell] = todo.back();
        todo.pop_back();
        auto range = children.equal_range(parent);
        for (auto c = range.first; c != range.second; ++c) {
            const Proc &p = *c->second;
            const bool under = underShell || p.pid == shell;
            const bool member = under || p.pgrp == shell || HasEntry(p.pid, entry);
            // A zombie whose parent is not the editor goes when its parent collects it.
            if (member && !(living && p.zombie && p.ppid != getpid()))
                members.push_back(p.pid);
            // Noted for collection: once its parent has gone the editor inherits it, and an
            // ended process no longer shows the mark.
            if (member && p.pid != shell) {
                std::lock_guard<std::mutex> hold(sOrphansLock);
                sOrphans.insert(p.pid);
            }
            todo.push_back({p.pid, under});
        }
    }
    return members;
}

int SignalRun(pid_t shell, const std::string &mark, int sig)
{
    kill(-shell, sig);
    int others = 0;
    for (pid_t pid : RunMembers(shell, mark)) {
        kill(pid, sig);
        if (pid != shell)
            others++;
    }
    if (sig == SIGTERM || sig == SIGINT)
        kill(-shell, SIGCONT);
    return others;
}

void EndRun(pid_t shell, const std::string &mark, int graceMs)
{
    SignalRun(shell, mark, SIGTERM);
    const bigtime_t deadline = system_time() + bigtime_t(graceMs) * 1000;
    for (int round = 0;; round++) {
        std::vector<pid_t> left;
        for (pid_t pid : RunMembers(shell, mark, true)) {
            if (pid == shell)
                continue;
            // An inherited process that has ended is collected here; one still running stays.
            const pid_t collected = waitpid(pid, nullptr, WNOHANG);
            if (collected == pid)
                continue;
            left.push_back(pid);
        }
        if (left.empty())
            break;
        const bool late = system_time() >= deadline;
        for (pid_t pid : left) {
            kill(pid, late ? SIGKILL : SIGTERM);
            if (!late)
                kill(pid, SIGCONT);
        }
        if (late)
            kill(-shell, SIGKILL);
        // Give them a moment to go: wait on the first one's end, briefly.
        const int fd = int(syscall(SYS_pidfd_open, left.front(), 0));
        if (fd >= 0) {
            struct pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, late ? 10 : 50);
            close(fd);
        }
        if (round > 10000)
            break;  // processes that cannot be ended (in the kernel for good): give up
    }
    KeepOrphans(shell, mark);
}

void KeepOrphans(pid_t shell, const std::string &mark)
{
    RunMembers(shell, mark);  // notes every process of the run
}

void CollectOrphans()
{
    std::lock_guard<std::mutex> hold(sOrphansLock);
    for (auto it = sOrphans.begin(); it != sOrphans.end();) {
        // One that is not (yet) the editor's child stays noted while it exists.
        const pid_t r = waitpid(*it, nullptr, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD && kill(*it, 0) != 0 && errno == ESRCH))
            it = sOrphans.erase(it);
        else
            ++it;
    }
}
