// The memory the program may still take, from /proc, the control group and the limits.

#include "document/MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string &path)
{
    // A file that cannot be opened gives an empty text, which the parsers below turn into "no
    // bound" rather than an error.
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A decimal number and nothing but white space after it; -1 otherwise.
int64 Number(const char *text)
{
    char *end = nullptr;
    errno = 0;
    const long long v = strtoll(text, &end, 10);
    // A control group without a limit has the word "max" in memory.max; no digit is read, so it
    // ends here as -1.
    if (end == text || errno != 0 || v < 0)
        return -1;
    while (*end == ' ' || *end == '\n' || *end == '\t')
        end++;
    return *end == 0 ? int64(v) : -1;
}

// The folder of the program's own control group (v2), or "" when there is none.
std::string GroupFolder()
{
    std::istringstream lines(ReadText("/proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line)) {
        // The line "0::/user.slice" gives "/sys/fs/cgroup/user.slice".
        if (line.rfind("0::", 0) == 0)
            return "/sys/fs/cgroup" + line.substr(3);
    }
    return "";
}

}  // namespace

int64 GroupRoom(const char *max, const char *current)
{
    const int64 limit = Number(max);
    const int64 used = Number(current);
    if (limit < 0 || used < 0)
        return -1;
    // 0 is a real answer, a group already at its limit, while -1 means that no bound is known.
    return limit > used ? limit - used : 0;
}

int64 AvailableFromMeminfo(const char *meminfo)
{
    const char *at = strstr(meminfo, "MemAvailable:");
    if (at == nullptr)
        return -1;
    long long kb = 0;
    // 13 is the length of "MemAvailable:". The figure is in kB, so 2048 becomes 2097152 bytes.
    if (sscanf(at + 13, " %lld", &kb) != 1 || kb < 0)
        return -1;
    return int64(kb) * 1024;
}

int64 MemoryLeft()
{
    // The answer when no source gives a bound; a quarter of the range leaves callers room for sums
    // without overflow.
    int64 left = INT64_MAX / 4;
    auto least = [&](int64 v) {
        if (v >= 0 && v < left)
            left = v;
    };
    least(AvailableFromMeminfo(ReadText("/proc/meminfo").c_str()));
    const std::string group = GroupFolder();
    if (!group.empty()) {
        least(GroupRoom(ReadText(group + "/memory.max").c_str(),
                        ReadText(group + "/memory.current").c_str()));
    }
    // statm: total program size and data, in pages.
    long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    const std::string statm = ReadText("/proc/self/statm");
    const long page = sysconf(_SC_PAGESIZE);
    // The data size is the sixth field, so all six must be read before either limit is applied.
    if (sscanf(statm.c_str(), "%lld %lld %lld %lld %lld %lld", &size, &resident, &shared, &text,
               &lib, &data) == 6 && page > 0) {
        struct rlimit limit;
        // What counts against this limit is the whole address space: 1000 pages of 4096 bytes
        // under a limit of 10000000 leave 5904000. A program already past its limit has 0 left,
        // not a negative number that least would ignore.
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            least(int64(limit.rlim_cur) > size * page ? int64(limit.rlim_cur) - size * page : 0);
        if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            least(int64(limit.rlim_cur) > data * page ? int64(limit.rlim_cur) - data * page : 0);
    }
    return left;
}
