// The relay's terminal: raw while it runs, put back as it was on every way out, and the texts
// and exit status of each way.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "kit/app/AppDefs.h"
#include "kit/app/Messenger.h"
#include "relay/TApp.h"
#include "support/RelayFixture.h"

// posix_spawn passes on only the environment it is given, so the last test hands this one to the
// program it starts.
extern char **environ;

namespace {

// The settings the relay changes or must leave alone.
void ExpectSameSettings(const termios &now, const termios &before)
{
    // Of the control characters only VMIN and VTIME are compared; a change to another one, or to
    // the line speed, would go unnoticed here.
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
}

using RelayTerminalTest = RelayFixture;

TEST_F(RelayTerminalTest, RawWhileRunningWithSignalsAndInputFlagsKept)
{
    auto relay = StartRelay();
    termios raw = relay->Settings();
    // Zero only if both flags are off: no waiting for a whole line, and no echo.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
    EXPECT_EQ(raw.c_iflag, relay->Before().c_iflag);
    // VMIN 1 with VTIME 0 makes a read wait without a time limit until at least one byte is there.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    // Nothing typed is echoed: the only output is the relay's own.
    size_t from = relay->Output().size();
    relay->Type("xy");
    // There is no editor, so each key is answered with this line. Two of them mean both keys were
    // handled, and only then does a missing "xy" prove that nothing was echoed.
    ASSERT_TRUE(relay->WaitFor("Couldn't connect, Load ONDLE first\nCouldn't connect, Load ONDLE first\n", from));
    EXPECT_EQ(relay->Output().substr(from).find("xy"), std::string::npos);
}

TEST_F(RelayTerminalTest, EveryWayOutPutsTheTerminalBack)
{
    struct Case {
        const char *name;
        // The lambdas capture nothing, which is what lets them convert to a plain function
        // pointer. Ctrl-C is typed as byte 3 and becomes SIGINT in the terminal, because ISIG
        // stays on; it must end just like a SIGINT sent from outside.
        void (*leave)(KrooPty &relay);  // signals come with half a sequence typed before them
        int status;
        const char *lastLines;  // what the relay prints on the way out
    } cases[] = {
        {"Esc q", [](KrooPty &r) { r.Type("\033q"); }, 0, "KROO: watcher() terminated okay\n"},
        {"Esc Q", [](KrooPty &r) { r.Type("\033Q"); }, 0, "KROO: watcher() terminated okay\n"},
        {"Ctrl-C", [](KrooPty &r) { r.Type("\033[\x03"); }, 255, "^C detected (2)\n"},
        {"SIGINT from outside", [](KrooPty &r) { r.Type("\033["); r.Signal(SIGINT); }, 255, "^C detected (2)\n"},
        {"SIGTERM", [](KrooPty &r) { r.Type("\033["); r.Signal(SIGTERM); }, 128 + SIGTERM, ""},
        {"SIGHUP", [](KrooPty &r) { r.Type("\033["); r.Signal(SIGHUP); }, 128 + SIGHUP, ""},
        {"a quit request from another program",
         [](KrooPty &r) {
             // The messenger can find the relay only once it is listening. A failed ASSERT leaves
             // just this lambda, not the test.
             ASSERT_TRUE(r.WaitListening());
             // The process id picks out this very relay, should another one be running under the
             // same signature.
             BMessenger relay(KROO_SIGNATURE, r.Pid());
             EXPECT_TRUE(relay.IsValid());
             EXPECT_EQ(relay.SendMessage(B_QUIT_REQUESTED), B_OK);
         },
         0, "KROO: watcher() terminated okay\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto relay = StartRelay();
        size_t from = relay->Output().size();
        c.leave(*relay);
        EXPECT_EQ(relay->WaitForExit(), c.status);
        // The whole output since the mark is compared, so the empty text for SIGTERM and SIGHUP
        // means that nothing at all may be printed.
        EXPECT_EQ(relay->Output().substr(from), c.lastLines);
        ExpectSameSettings(relay->Settings(), relay->Before());
    }
}

TEST_F(RelayTerminalTest, EndOfInputEndsTheProgram)
{
    // Not its controlling terminal: closing it is only the end of input (no SIGHUP).
    KrooPty::Options options;
    options.controlling = false;
    // With the terminal closed, the farewell can only be read through a pipe.
    options.outputToPipe = true;
    auto relay = StartRelay(options);
    relay->CloseTerminal();
    EXPECT_EQ(relay->WaitForExit(), 0);
    EXPECT_TRUE(relay->WaitFor("KROO: watcher() terminated okay\n"));
}

TEST_F(RelayTerminalTest, ClosingTheControllingTerminalEndsTheProgram)
{
    KrooPty::Options options;
    options.outputToPipe = true;
    auto relay = StartRelay(options);
    relay->CloseTerminal();
    // Here the terminal is the controlling one, as the options leave it by default. Closing it
    // raises SIGHUP, signal 1, so the status is 129 and not the 0 of a plain end of input.
    EXPECT_EQ(relay->WaitForExit(), 128 + SIGHUP);
}

TEST_F(RelayTerminalTest, AClosedStandardOutputDoesNotEndTheProgramWithTheTerminalRaw)
{
    KrooPty::Options options;
    options.outputToPipe = true;
    auto relay = StartRelay(options);
    relay->CloseOutput();
    // No editor: the key is answered with a line that can no longer be written.
    relay->Type("a\033?");
    relay->Type("\033q");
    // Both the answer to "a" and the help were due after the output was closed. Status 0 shows
    // that the relay got past them and read the Esc q.
    EXPECT_EQ(relay->WaitForExit(), 0);
    ExpectSameSettings(relay->Settings(), relay->Before());
}

TEST_F(RelayTerminalTest, StandardInputThatIsNotATerminal)
{
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    char *const argv[] = {const_cast<char *>("kroo"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, KROO_BINARY, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the write ends must be closed, or the reads below would never see the
    // end of the pipes.
    close(out[1]);
    close(err[1]);
    auto readAll = [](int fd) {
        std::string text;
        char buffer[512];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
        close(fd);
        return text;
    };
    // Both pipes are drained before waitpid, so the child is not left blocked on a full pipe while
    // the parent waits for it to exit.
    std::string printed = readAll(out[0]);
    std::string errors = readAll(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS means something only after a normal exit, so a death by signal has to stop the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(errors, "kroo: standard input is not a terminal (run kroo in a terminal)\n");
}

}  // namespace
