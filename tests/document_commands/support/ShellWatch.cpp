#include "support/ShellWatch.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/Messages.h"

namespace shellwatch {

// Runs the "$" line the cursor stands on and waits for its report.
std::string RunLine(DocHarness &h, const std::string &reportPrefix)
{
    h.Send(MSG_NEWLINE);
    EXPECT_TRUE(h.window->WaitForStatus(reportPrefix)) << "no report";
    return h.Text();
}

// Waits, on the view's notifications, until the text holds what; false after 30 s without any.
bool WaitForText(DocHarness &h, const std::string &what)
{
    while (h.Text().find(what) == std::string::npos) {
        int32 code;
        int32 body[3];
        if (read_port_etc(h.port, &code, body, sizeof body, B_RELATIVE_TIMEOUT, 30000000) < 0)
            return false;
    }
    return true;
}

int32 RunningPid(DocHarness &h)
{
    h.doc->Lock();
    const int32 pid = h.doc->pid;
    h.doc->Unlock();
    return pid;
}

// The live (not yet ended) processes of a process group, from /proc.
std::vector<pid_t> LiveMembers(int32 pgid)
{
    std::vector<pid_t> out;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return out;
    while (struct dirent *entry = readdir(proc)) {
        const pid_t p = pid_t(atoi(entry->d_name));
        if (p <= 0)
            continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%d/stat", int(p));
        FILE *f = fopen(path, "r");
        if (f == nullptr)
            continue;
        char line[1024];
        const size_t n = fread(line, 1, sizeof line - 1, f);
        fclose(f);
        line[n] = 0;
        const char *close = strrchr(line, ')');
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (close != nullptr && sscanf(close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 &&
            pgrp == pgid && state != 'Z' && state != 'X')
            out.push_back(p);
    }
    closedir(proc);
    return out;
}

// Whether every process of the group has ended within the timeout. Processes that took a signal
// may need a moment to go: each is waited for on its pidfd, never by sleeping.
bool GroupGone(int32 pgid, int timeoutMs)
{
    for (pid_t p : LiveMembers(pgid)) {
        const int fd = int(syscall(SYS_pidfd_open, p, 0));
        if (fd < 0)
            continue;  // already gone
        struct pollfd wait = {fd, POLLIN, 0};
        const int r = poll(&wait, 1, timeoutMs);
        close(fd);
        if (r <= 0)
            return false;
    }
    return LiveMembers(pgid).empty();
}

bool Reaped(int32 pid)
{
    return waitpid(pid_t(pid), nullptr, WNOHANG) == -1 && errno == ECHILD;
}

bool Ended(pid_t pid, int timeoutMs)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return true;  // already collected
    struct pollfd wait = {fd, POLLIN, 0};
    const int r = poll(&wait, 1, timeoutMs);
    close(fd);
    return r > 0;
}

bool Gone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

pid_t NumberAfter(const std::string &text, const std::string &key)
{
    const size_t at = text.find("\n" + key + "=");
    return at == std::string::npos ? 0 : pid_t(atoi(text.c_str() + at + key.size() + 2));
}

}  // namespace shellwatch
