// Shell mode with the real /bin/sh: commands run from "$" lines, their output streams into the
// document through the reader thread while the document goes on taking messages.

#include "support/DocHarness.h"
#include "support/ShellWatch.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "messages/Messages.h"
#include "kit/app/Beep.h"

namespace {

using namespace shellwatch;

TEST(ShellConcurrentTest, EchoLandsBelowTheLine)
{
    DocHarness h("$ echo hi\nnext", 3);
    h.ShellMode();
    EXPECT_EQ(RunLine(h), std::string("$ echo hi\nhi\n") + kDone + "next");
    std::vector<std::string> statuses = h.window->Statuses();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], "Executing");
    EXPECT_EQ(statuses[1], kDone);
}

TEST(ShellConcurrentTest, CommandOnTheLastLineGetsALineEnd)
{
    DocHarness h("$ echo hi", 3);
    h.ShellMode();
    EXPECT_EQ(RunLine(h), std::string("$ echo hi\nhi\n") + kDone);
}

TEST(ShellConcurrentTest, LinesThatRunNothing)
{
    struct Case { const char *name, *text, *want; } cases[] = {
        {"a plain line gets its line end", "ls", "ls\n"},
        {"a lone dollar runs nothing and inserts nothing", "$", "$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h(c.text, int32(strlen(c.text)) + 1);
        h.ShellMode();
        h.Send(MSG_NEWLINE);
        EXPECT_EQ(h.Text(), c.want);
        EXPECT_EQ(h.window->Statuses(), std::vector<std::string>{"Executing"});
        EXPECT_EQ(RunningPid(h), 0);
    }
}

TEST(ShellConcurrentTest, OnlyThe200ByteLineRuns)
{
    // "$echo " then 300 letters: the command is the first 199 bytes after the '$'.
    const std::string line = "$echo " + std::string(300, 'a');
    DocHarness h(line + "\n", 2);
    h.ShellMode();
    const std::string text = RunLine(h);
    EXPECT_EQ(text, line + "\n" + std::string(194, 'a') + "\n" + kDone);
}

TEST(ShellConcurrentTest, ExitStatusIsReported)
{
    struct Case { const char *command, *report; } cases[] = {
        {"$ exit 3", "  Return Code=3\n"},
        {"$ exit 12", "  Return Code=12(0xc)\n"},
        {"$ kill -TERM $$", "  Return Code=143(0x8f)\n"},
        {"$ false; true", kDone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        DocHarness h(c.command, 3);
        h.ShellMode();
        const int32 beeps = beep_count();
        const std::string text = RunLine(h);
        EXPECT_EQ(text, std::string(c.command) + "\n" + c.report);
        EXPECT_EQ(beep_count() - beeps, strcmp(c.report, kDone) == 0 ? 0 : 1);
    }
}

TEST(ShellConcurrentTest, TypingWhileTenMegabytesArrive)
{
    const int kLines = 1500000;  // seq prints about 10.9 MB
    const std::string line = "$ seq 1 " + std::to_string(kLines);
    DocHarness h(line, 3);
    h.ShellMode();
    h.Send(MSG_NEWLINE);
    // Type at the top of the document while the output streams in below.
    std::string typed;
    for (int i = 0; i < 200; i++) {
        h.SetPlace(Buff::kCursor, int32(typed.size()) + 1);
        const char key[2] = {char('a' + i % 26), 0};
        h.Send(Msg(MSG_INSERT_TEXT).Str("Text", key));
        typed += key;
    }
    ASSERT_TRUE(h.window->WaitForStatus("  ", 120000));
    std::string want = typed + line + "\n";
    for (int i = 1; i <= kLines; i++) {
        want += std::to_string(i);
        want += '\n';
    }
    want += kDone;
    const std::string text = h.Text();
    EXPECT_EQ(text.size(), want.size());
    EXPECT_TRUE(text == want) << "typed keys or output lost or out of order";
}

TEST(ShellConcurrentTest, InterruptEndsTheWholePipeline)
{
    DocHarness h("$ echo ready; sleep 100 | cat", 3);
    h.ShellMode();
    h.Send(MSG_NEWLINE);
    ASSERT_TRUE(WaitForText(h, kReady));
    const int32 pid = RunningPid(h);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(LiveMembers(pid).empty());
    h.Send(MSG_INTERRUPT);
    ASSERT_TRUE(h.window->WaitForStatus("  Return Code="));
    EXPECT_TRUE(GroupGone(pid)) << "a process of the pipeline survived";
    EXPECT_TRUE(Reaped(pid)) << "the shell was left a zombie";
    EXPECT_EQ(RunningPid(h), 0);
}

TEST(ShellConcurrentTest, TerminateEndsTheCommand)
{
    DocHarness h("$ echo ready; sleep 100", 3);
    h.ShellMode();
    h.Send(MSG_NEWLINE);
    ASSERT_TRUE(WaitForText(h, kReady));
    const int32 pid = RunningPid(h);
    ASSERT_GT(pid, 0);
    h.Send(MSG_TERMINATE);
    ASSERT_TRUE(h.window->WaitForStatus("  Return Code=143"));
    EXPECT_TRUE(GroupGone(pid));
}

TEST(ShellConcurrentTest, OneCommandPerDocumentButDocumentsRunTogether)
{
    DocHarness first("$ echo ready; exec sleep 100\n$ echo again\n$", 3);
    first.ShellMode();
    first.Send(MSG_NEWLINE);
    ASSERT_TRUE(WaitForText(first, kReady));
    const int32 pid = RunningPid(first);
    ASSERT_GT(pid, 0);
    // A second command in the same document is refused.
    first.SetPlace(Buff::kCursor, int32(first.Text().find("$ echo again")) + 3);
    first.Send(MSG_NEWLINE);
    EXPECT_TRUE(first.window->WaitForStatus("Shell already in use"));
    EXPECT_EQ(RunningPid(first), pid);
    // The refused line changed nothing: the running command's output point stayed put.
    const int32 outputPoint = int32(first.Text().find("$ echo again")) + 1;
    EXPECT_EQ(first.Pos(Buff::kShellPoint), outputPoint);
    // Nor does a line holding only "$", which runs nothing.
    const std::string before = first.Text();
    first.SetPlace(Buff::kCursor, int32(before.size()) + 1);
    first.Send(MSG_NEWLINE);
    EXPECT_EQ(first.Text(), before);
    EXPECT_EQ(first.Pos(Buff::kShellPoint), outputPoint);

    // Another shell document runs its command meanwhile.
    DocHarness second("$ echo two", 3);
    second.ShellMode();
    EXPECT_EQ(RunLine(second), std::string("$ echo two\ntwo\n") + kDone);
    EXPECT_EQ(RunningPid(first), pid);

    first.Send(MSG_INTERRUPT);
    ASSERT_TRUE(first.window->WaitForStatus("  Return Code="));
}

TEST(ShellConcurrentTest, NoZombieAfterARun)
{
    DocHarness h("$ echo z", 3);
    h.ShellMode();
    h.Send(MSG_NEWLINE);
    const int32 pid = RunningPid(h);
    ASSERT_TRUE(h.window->WaitForStatus("  "));
    if (pid > 0) {
        EXPECT_TRUE(Reaped(pid));
    }
    // The reader closed the pipe; the document keeps no descriptor to close a second time.
    h.doc->Lock();
    EXPECT_EQ(h.doc->pipe[0], 0);
    EXPECT_EQ(h.doc->pipe[1], 0);
    h.doc->Unlock();
    // The document can run again once the report is in.
    h.SetPlace(Buff::kCursor, 3);
    h.window->Clear();
    h.Send(MSG_NEWLINE);
    EXPECT_TRUE(h.window->WaitForStatus("  "));
}

TEST(ShellConcurrentTest, ReportForAClosedWindowIsDropped)
{
    // "exec": /bin/sh (dash) loses an interrupt that reaches it while it starts a simple command
    // through vfork, so a command that is interrupted at a moment the test cannot choose replaces
    // the shell instead of being started by it.
    DocHarness h("$ echo ready; exec sleep 100", 3);
    h.ShellMode();
    // The command is started from a window that is not registered, which then closes.
    StandInWindow *starter = new StandInWindow;
    starter->Run();
    BMessage enter(MSG_NEWLINE);
    enter.AddPointer(FIELD_OWIN, starter);
    ASSERT_EQ(h.doc->PostMessage(&enter), B_OK);
    h.Sync();
    ASSERT_TRUE(WaitForText(h, kReady));
    const int32 pid = RunningPid(h);
    ASSERT_GT(pid, 0);
    starter->Quit();
    h.Send(MSG_INTERRUPT);
    // The report still lands in the text; nothing is posted to the closed window.
    ASSERT_TRUE(WaitForText(h, "Return Code"));
    EXPECT_NE(h.Text().find("  Return Code=130(0x82)\n"), std::string::npos);
    EXPECT_TRUE(GroupGone(pid));
}

TEST(ShellConcurrentTest, DocumentDestroyedWhileItsCommandRuns)
{
    DocHarness h("$ sleep 100 | cat", 3);
    h.ShellMode();
    h.Send(MSG_NEWLINE);
    const int32 pid = RunningPid(h);
    ASSERT_GT(pid, 0);
    h.QuitDocument();
    EXPECT_TRUE(GroupGone(pid)) << "the command outlived its document";
    EXPECT_TRUE(Reaped(pid));
}

TEST(ShellConcurrentTest, NoPipeLeavesTheEditorRunning)
{
    DocHarness h("$ echo never", 3);
    h.ShellMode();
    // Use up every descriptor so that no pipe can be made.
    testing::internal::CaptureStdout();
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fill;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fill.push_back(fd);
    const int32 beeps = beep_count();
    h.Send(MSG_NEWLINE);
    const std::string out = testing::internal::GetCapturedStdout();
    for (int fd : fill)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_NE(out.find("NO PIPE!\n"), std::string::npos);
    EXPECT_EQ(beep_count() - beeps, 1);
    EXPECT_TRUE(h.window->WaitForStatus("Couldn't start the command"));
    EXPECT_EQ(RunningPid(h), 0);
    // The document is idle and still works.
    EXPECT_EQ(RunLine(h), std::string("$ echo never\nnever\n") + kDone);
}

}  // namespace
