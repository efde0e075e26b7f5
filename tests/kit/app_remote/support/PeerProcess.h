#pragma once
// A helper program run as a child of the test, its standard output read line by line with a
// timeout; and a fixture folder for the runtime folder and small scripts.

#include <sys/types.h>

#include <string>
#include <vector>

// Long enough for a loaded machine; a wait that runs out fails the test loudly.
inline constexpr int kPeerTimeoutMs = 30000;

class PeerProcess {
public:
    // Runs the helper program with the arguments, standard output to a pipe.
    explicit PeerProcess(const std::vector<std::string> &args);
    ~PeerProcess();  // kills a child still running

    pid_t Pid() const { return fPid; }
    // The next line without its newline; "<timeout>" or "<eof>" when none comes.
    std::string ReadLine(int timeoutMs = kPeerTimeoutMs);
    // Waits for the child to end: its exit code, or -1 on timeout.
    int Wait(int timeoutMs = kPeerTimeoutMs);

private:
    pid_t fPid = -1;
    int fOutput = -1;
    std::string fBuffer;
};

// A private folder (mode 0700) removed at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string &Path() const { return fPath; }
    std::string operator/(const std::string &leaf) const { return fPath + "/" + leaf; }
    // A small executable script below the folder; answers its path.
    std::string Script(const std::string &leaf, const std::string &body) const;

private:
    std::string fPath;
};

// Sets an environment variable for a scope, restoring the old value (or its absence) after.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);  // value NULL: unset
    ~ScopedEnv();

private:
    std::string fName, fOld;
    bool fHad;
};

// A line from a FIFO or pipe descriptor, with a timeout: "<timeout>" when none comes.
std::string read_line_from(int fd, std::string &buffer, int timeoutMs = kPeerTimeoutMs);
