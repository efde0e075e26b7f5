// The child reaper in a subreaper process: an orphan that ends is collected, while the exit status
// of a child its starter waits for still reaches the starter.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "kit/kernel/ChildReaper.h"
#include "kit/kernel/Image.h"

namespace {

// The state letter of a process in /proc ('Z' for a zombie), or 0 once it is gone.
char StateOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// Waits (a generous deadline that fails loudly) until pid is gone, zombie included.
bool Gone(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (StateOf(pid) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class ChildReaper : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
        kit_private::start_child_reaper();
        char name[] = "/tmp/reaper-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        pidFile = name;
    }
    void TearDown() override { unlink(pidFile.c_str()); }

    // Runs a shell that leaves a child of its own behind and ends with code; answers the status
    // wait_for_image reported and the orphan's pid.
    void RunLeavingOrphan(const std::string &orphan, int code, int32 *status, pid_t *left)
    {
        std::string script = "sh -c '" + orphan + "' & echo $! > " + pidFile + "; exit " +
                             std::to_string(code);
        const char *argv[] = {"/bin/sh", "-c", script.c_str()};
        thread_id team = load_image(3, argv, nullptr);
        ASSERT_GT(team, 0);
        ASSERT_EQ(wait_for_image(team, status), B_OK);
        std::ifstream in(pidFile);
        ASSERT_TRUE(in >> *left);
    }

    std::string pidFile;
};

TEST_F(ChildReaper, AnOrphanThatEndsIsCollectedAndTheStartersStatusIsKept)
{
    // Orphans that end before and after the shell that left them; each time the shell's own
    // status reaches wait_for_image, not the reaper.
    for (const char *orphan : {"exit 0", "read x < /dev/null; exit 4"}) {
        for (int code : {0, 7, 42}) {
            int32 status = -1;
            pid_t left = -1;
            RunLeavingOrphan(orphan, code, &status, &left);
            EXPECT_EQ(status, code) << orphan;
            EXPECT_TRUE(Gone(left)) << orphan << ": pid " << left << " is in state "
                                    << StateOf(left);
        }
    }
}

TEST_F(ChildReaper, AnOrphanThatEndsLongAfterItsShellIsCollected)
{
    // Still running when its shell has gone (so it is this process's child by then), then ended.
    int32 status = -1;
    pid_t left = -1;
    RunLeavingOrphan("exec sleep 600", 0, &status, &left);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(kill(left, SIGTERM), 0);
    EXPECT_TRUE(Gone(left)) << "pid " << left << " is in state " << StateOf(left);
}

}  // namespace
