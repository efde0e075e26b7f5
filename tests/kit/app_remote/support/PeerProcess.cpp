/*
 * Starts the helper program with its standard output on a pipe and hands that output to the test a
 * line at a time. The constructor spawns the child, ReadLine takes lines through a buffer that
 * lives as long as the object, and Wait collects the exit code; the destructor kills and reaps a
 * child that Wait has not collected. The other two classes tie a temporary folder and an
 * environment variable to a scope, undoing their work in the destructor.
 */
#include "support/PeerProcess.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kit/kernel/Image.h"

extern char **environ;

PeerProcess::PeerProcess(const std::vector<std::string> &args)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as descriptor
    // 1 does not inherit the flag and stays open there.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char *> argv;
    std::string program = REMOTE_PEER;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string &arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int err = posix_spawn(&fPid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the pipe would never report its end after the child
    // exits.
    close(out[1]);
    if (err != 0) {
        // A constructor that throws gets no destructor call, so the read end is closed here.
        close(out[0]);
        throw std::runtime_error("posix_spawn");
    }
    fOutput = out[0];
}

PeerProcess::~PeerProcess()
{
    if (fPid > 0) {
        kill(fPid, SIGKILL);
        int status;
        waitpid(fPid, &status, 0);
    }
    if (fOutput >= 0)
        close(fOutput);
}

// One read may bring several lines: from "ready 12\nbye\n" the first call returns "ready 12" and
// leaves "bye\n" for the next. The caller must therefore pass the same buffer each time. The time
// limit applies to each wait for data, not to the whole line.
std::string read_line_from(int fd, std::string &buffer, int timeoutMs)
{
    for (;;) {
        size_t newline = buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return line;
        }
        struct pollfd item = {fd, POLLIN, 0};
        int ready = poll(&item, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return "<timeout>";
        char chunk[4096];
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return "<eof>";
        buffer.append(chunk, static_cast<size_t>(got));
    }
}

std::string PeerProcess::ReadLine(int timeoutMs)
{
    return read_line_from(fOutput, fBuffer, timeoutMs);
}

int PeerProcess::Wait(int timeoutMs)
{
    int32 code = -1;
    if (fPid <= 0 || wait_for_image(fPid, &code, bigtime_t(timeoutMs) * 1000) != B_OK)
        return -1;
    // Forgets the finished child, so the destructor doesn't signal an id the system may have given
    // to another process. After a timeout the id stays, and the destructor kills the child.
    fPid = -1;
    return code;
}

ScratchDir::ScratchDir()
{
    std::string pattern = "/tmp/ondle-remote-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp");
    char resolved[PATH_MAX];
    fPath = realpath(pattern.c_str(), resolved) != nullptr ? resolved : pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}

std::string ScratchDir::Script(const std::string &leaf, const std::string &body) const
{
    std::string path = *this / leaf;
    // The temporary stream closes the file at the end of this statement, so the script is complete
    // before it is made executable.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : fName(name)
{
    const char *old = getenv(name);
    fHad = old != nullptr;
    if (fHad)
        fOld = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (fHad)
        setenv(fName.c_str(), fOld.c_str(), 1);
    else
        unsetenv(fName.c_str());
}
