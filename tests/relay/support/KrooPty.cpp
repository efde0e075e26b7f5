/*
 * Forks the relay onto the slave side of a new pseudo-terminal and drives it from the master side.
 * Printed text is collected in fOutput only while WaitFor, Output or WaitForExit runs, through
 * Drain; nothing reads in the background. A descriptor of -1 stands for one that is closed or was
 * never opened. Once WaitForExit has reaped the process, fEnded keeps the destructor and Signal
 * from using a process id that may belong to another process by then.
 */
#include "support/KrooPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "kit/app/Messenger.h"
#include "kit/app/RemoteSocket.h"

extern char **environ;

KrooPty::KrooPty(const Options &options)
{
    if (openpty(&fMaster, &fSlave, nullptr, nullptr, nullptr) != 0)
        return;
    // The relay must not inherit the master side, or closing it here would not hang up the
    // terminal. The dup2 copies in the child don't carry the flag, so descriptors 0 to 2 survive
    // the exec.
    fcntl(fMaster, F_SETFD, FD_CLOEXEC);
    fcntl(fSlave, F_SETFD, FD_CLOEXEC);
    termios settings;
    tcgetattr(fSlave, &settings);
    settings.c_iflag &= ~options.clearInput;
    tcsetattr(fSlave, TCSANOW, &settings);
    tcgetattr(fSlave, &fBefore);

    int out[2] = {-1, -1};
    if (options.outputToPipe && pipe2(out, O_CLOEXEC) != 0)
        return;
    const char *binary = KROO_BINARY;
    char *const argv[] = {const_cast<char *>("kroo"), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (options.controlling) {
            // Only a session leader without a controlling terminal can take one, and setsid makes
            // the child that.
            setsid();
            ioctl(fSlave, TIOCSCTTY, 0);
        }
        dup2(fSlave, 0);
        dup2(options.outputToPipe ? out[1] : fSlave, 1);
        dup2(options.outputToPipe ? out[1] : fSlave, 2);
        execve(binary, argv, environ);
        _exit(127);
    }
    // As long as this process held a writing end, the pipe would never report its end.
    if (out[1] >= 0)
        close(out[1]);
    fPipe = out[0];
    if (pid < 0)
        return;
    fPid = pid;
    fPidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

KrooPty::~KrooPty()
{
    if (fPid > 0 && !fEnded) {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
    for (int fd : {fPidFd, fMaster, fSlave, fPipe}) {
        if (fd >= 0)
            close(fd);
    }
}

void KrooPty::Type(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size() && fMaster >= 0) {
        ssize_t put = write(fMaster, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return;
        done += static_cast<size_t>(put);
    }
}

void KrooPty::Drain(int timeoutMs)
{
    int from = fPipe >= 0 ? fPipe : fMaster;
    if (from < 0)
        return;
    pollfd p = {from, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1 || !(p.revents & (POLLIN | POLLHUP)))
        return;
    char buffer[4096];
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0 && from == fPipe) {
        close(fPipe);  // every writer has gone
        fPipe = -1;
    }
    // A CR LF pair split between two reads is still joined, since the CR is already the last
    // character of fOutput: "a\r" and then "\nb" give "a\nb". A failed read gives -1 and adds
    // nothing.
    for (ssize_t i = 0; i < got; i++) {
        if (buffer[i] == '\n' && !fOutput.empty() && fOutput.back() == '\r')
            fOutput.back() = '\n';
        else
            fOutput += buffer[i];
    }
}

bool KrooPty::WaitFor(const std::string &text, size_t from, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (fOutput.size() >= from && fOutput.find(text, from) != std::string::npos)
            return true;
        if (fPipe < 0 && fMaster < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        Drain(static_cast<int>(left.count()));
    }
}

bool KrooPty::WaitListening(int timeoutMs)
{
    std::string folder;
    if (fPid <= 0 || kit_private::remote_runtime_folder(&folder) != B_OK)
        return false;
    // A listener renames its socket into the folder once it listens.
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0)
        return false;
    // The watch is set before the first check, so a socket that appears between the check and the
    // poll still leaves an event to wake it.
    inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CREATE);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool listening = false;
    for (;;) {
        listening = BMessenger("application/x-vnd.mivo-KROO", fPid).IsValid();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p = {watch, POLLIN, 0};
        if (listening || left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
            break;
        char events[4096];
        if (read(watch, events, sizeof events) <= 0)
            break;
    }
    close(watch);
    return listening;
}

std::string KrooPty::Output()
{
    Drain(0);
    return fOutput;
}

termios KrooPty::Settings() const
{
    termios settings{};
    tcgetattr(fSlave, &settings);
    return settings;
}

int KrooPty::WaitForExit(int timeoutMs)
{
    if (fEnded)
        return fStatus;
    if (fPid <= 0 || fPidFd < 0)
        return -1;
    pollfd p = {fPidFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1)
        return -1;
    int status = 0;
    waitpid(fPid, &status, 0);
    fEnded = true;
    // An exit status of 3 stays 3; a death by SIGKILL, signal 9, gives 137.
    fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // What it printed last.
    for (int i = 0; i < 64; i++) {
        // A round reads at most 4096 bytes, so 64 rounds limit this to 262144; a round that leaves
        // the size as it was ends it sooner.
        size_t before = fOutput.size();
        Drain(0);
        if (fOutput.size() == before)
            break;
    }
    return fStatus;
}

bool KrooPty::Running()
{
    // poll passes over a negative descriptor and would answer 0, as for a running process, hence
    // the test of fPidFd before it.
    pollfd p = {fPidFd, POLLIN, 0};
    return !fEnded && fPidFd >= 0 && poll(&p, 1, 0) == 0;
}

void KrooPty::Signal(int signal)
{
    if (fPid > 0 && !fEnded)
        kill(fPid, signal);
}

void KrooPty::CloseTerminal()
{
    if (fMaster >= 0)
        close(fMaster);
    fMaster = -1;
}

void KrooPty::CloseOutput()
{
    if (fPipe >= 0)
        close(fPipe);
    fPipe = -1;
}
