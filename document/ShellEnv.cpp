/*
 * Prepares the environment of a hired terminal and words the outcome of a finished command.
 * TermHireEnvironment passes entries through, swapping in the PATH that evilpath caches under its
 * own mutex; ShellReport reduces a wait status to one number for ShellReportForCode.
 */
#include "document/ShellEnv.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const char kDotPath[] = "PATH=.:";

bool HasDotPath(const char *entry)
{
    // Without the - 1 the terminating zero would be compared too, and only a bare "PATH=.:" would
    // match.
    return strncmp(entry, kDotPath, sizeof kDotPath - 1) == 0;
}

}  // namespace

std::string StripDotFromPath(const std::string &entry)
{
    if (!HasDotPath(entry.c_str()))
        return entry;
    // "PATH=" followed by everything after ".:".
    return "PATH=" + entry.substr(sizeof kDotPath - 1);
}

const std::string &evilpath(const char *const *env)
{
    static std::mutex lock;
    static std::string value;
    std::lock_guard<std::mutex> guard(lock);
    // Empty means not computed yet: a stored value holds at least "PATH=", so later calls ignore
    // their env.
    if (value.empty() && env != nullptr) {
        for (const char *const *e = env; *e != nullptr; e++) {
            if (HasDotPath(*e)) {
                value = StripDotFromPath(*e);
                break;
            }
        }
    }
    return value;
}

std::vector<std::string> TermHireEnvironment(const char *const *env, const char *folder)
{
    std::vector<std::string> out;
    // A null env yields no entries, leaving at most FOLDER_PATH.
    for (const char *const *e = env; e != nullptr && *e != nullptr; e++) {
        if (HasDotPath(*e))
            out.push_back(evilpath(env));
        else
            out.emplace_back(*e);
    }
    if (folder != nullptr)
        out.push_back(std::string("FOLDER_PATH=") + folder);
    return out;
}

std::string ShellReport(int waitStatus, bool *failed)
{
    int code = 0;
    if (WIFEXITED(waitStatus))
        code = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus))
        code = 128 + WTERMSIG(waitStatus);
    return ShellReportForCode(code, failed);
}

std::string ShellReportForCode(int code, bool *failed)
{
    if (failed != nullptr)
        *failed = code != 0;
    if (code == 0)
        return "  Execution Complete.\n";
    char text[64];
    int n = snprintf(text, sizeof text, "  Return Code=%d", code);
    // Code 10 gives "Return Code=10(0xa)"; a negative code, being unsigned here, gets the hex part
    // as well.
    if (unsigned(code) > 9)
        snprintf(text + n, sizeof text - n, "(0x%x)", unsigned(code));
    return std::string(text) + "\n";
}
