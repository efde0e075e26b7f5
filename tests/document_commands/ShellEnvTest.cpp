// The hired terminal's environment and the completion report of a shell command.

#include "document/ShellEnv.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>

#include "kit/kernel/ChildReaper.h"

namespace {

TEST(ShellEnvTest, StripDotFromPath)
{
    struct Case { const char *in, *want; } cases[] = {
        {"PATH=.:/usr/bin:/bin", "PATH=/usr/bin:/bin"},  // no empty first element is left
        {"PATH=.:", "PATH="},
        {"PATH=/usr/bin:.", "PATH=/usr/bin:."},          // only a leading "." element is named
        {"PATH=./bin:/usr/bin", "PATH=./bin:/usr/bin"},
        {"HOME=.:x", "HOME=.:x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StripDotFromPath(c.in), c.want) << c.in;
}

TEST(ShellEnvTest, TermHireEnvironment)
{
    const char *env[] = {"HOME=/home/u", "PATH=.:/usr/bin", "LANG=C", "PATH=.:/other", nullptr};
    std::vector<std::string> out = TermHireEnvironment(env, "/src/project dir");
    // Every "PATH=.:" entry becomes the rewrite of the first one; the folder comes last.
    std::vector<std::string> want = {"HOME=/home/u", "PATH=/usr/bin", "LANG=C", "PATH=/usr/bin",
                                     "FOLDER_PATH=/src/project dir"};
    EXPECT_EQ(out, want);

    // A document without a file gives no FOLDER_PATH entry; the rewrite is kept for the run.
    const char *later[] = {"PATH=.:/changed", nullptr};
    std::vector<std::string> again = TermHireEnvironment(later, nullptr);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], "PATH=/usr/bin");
}

TEST(ShellEnvTest, ShellReportFromWaitStatus)
{
    // Real wait statuses from real children, so the decoding is checked against the system's.
    auto statusOf = [](auto body) {
        kit_private::child_forking();  // a reaper started by other tests leaves it alone
        pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        kit_private::child_owned(pid);
        int status = 0;
        waitpid(pid, &status, 0);
        kit_private::child_collected(pid);
        return status;
    };
    struct Case { int status; const char *want; bool failed; } cases[] = {
        {statusOf([] { _exit(0); }), "  Execution Complete.\n", false},
        {statusOf([] { _exit(2); }), "  Return Code=2\n", true},
        {statusOf([] { _exit(9); }), "  Return Code=9\n", true},
        {statusOf([] { _exit(10); }), "  Return Code=10(0xa)\n", true},
        {statusOf([] { signal(SIGTERM, SIG_DFL); raise(SIGTERM); }), "  Return Code=143(0x8f)\n", true},
    };
    for (const Case &c : cases) {
        bool failed = !c.failed;
        EXPECT_EQ(ShellReport(c.status, &failed), c.want);
        EXPECT_EQ(failed, c.failed) << c.want;
    }
}

}  // namespace
