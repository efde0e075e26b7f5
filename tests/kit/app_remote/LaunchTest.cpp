// Starting other programs: load_image, BRoster::FindApp and Launch, and the file manager's open
// request; PATH points at small scripts standing for xdg-open and the terminals.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/app/Roster.h"
#include "kit/kernel/Image.h"
#include "kit/storage/Path.h"
#include "support/PeerProcess.h"

namespace {

// A file that cannot be opened gives an empty list, so a child that wrote no report shows up as a
// failed comparison.
std::vector<std::string> lines_of(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LoadImageTest, RunsWithTheGivenArgumentsAndEnvironmentOnly)
{
    ScratchDir dir;
    std::string report = dir / "report";
    // A descriptor the child must not inherit.
    int leaked = open("/dev/null", O_RDONLY);
    // Must lie above the three standard descriptors, which the child is expected to have;
    // otherwise an inherited one could not be told from them.
    ASSERT_GT(leaked, 2);
    // The last arguments hold spaces, a semicolon and a command substitution. A shell on the way
    // would split or run them, so finding them whole in the report shows that none was involved.
    const char *argv[] = {REMOTE_PEER, "report", report.c_str(), "two words", "; rm -rf /tmp/x",
                          "$(id)", nullptr};
    const char *envp[] = {"ONDLE_A=1", "FOLDER_PATH=/some folder", nullptr};
    // The count covers the program's name and leaves out the closing null: six strings here.
    thread_id child = load_image(6, argv, envp);
    // Closed only after the start, so the descriptor really was open when the child was made.
    close(leaked);
    ASSERT_GT(child, 0);
    int32 code = -1;
    // The limit is in microseconds, 30 seconds here; it is only used up if the child hangs.
    ASSERT_EQ(wait_for_image(child, &code, 30000000), B_OK);
    EXPECT_EQ(code, 3);
    // The report must match line for line. An inherited descriptor would add an "fd:" line, and an
    // inherited variable an "env:" line.
    std::vector<std::string> expected = {
        "fd:0", "fd:1", "fd:2", "env:FOLDER_PATH=/some folder", "env:ONDLE_A=1",
        std::string("arg:") + REMOTE_PEER, "arg:report", "arg:" + report, "arg:two words",
        "arg:; rm -rf /tmp/x", "arg:$(id)"};
    EXPECT_EQ(lines_of(report), expected);
    // The first wait collected the child, so its id is unknown now, and this is answered at once
    // even with a limit of 0.
    EXPECT_EQ(wait_for_image(child, &code, 0), B_BAD_TEAM_ID) << "collected once";
}

TEST(LoadImageTest, FindsProgramsOnPathAndInheritsTheEnvironmentByDefault)
{
    ScratchDir dir;
    std::string report = dir / "report";
    ScopedEnv marker("ONDLE_INHERITED", "yes");
    // Splits the peer's path at its last slash: "/x/peer" gives the folder "/x" and, one character
    // after it, the name "peer".
    std::string folder = std::string(REMOTE_PEER).substr(0, std::string(REMOTE_PEER).rfind('/'));
    std::string name = std::string(REMOTE_PEER).substr(folder.size() + 1);
    // The search has to pass over a relative folder and an empty entry before it reaches the real
    // one.
    ScopedEnv path("PATH", ("relative/bin::" + folder).c_str());
    const char *argv[] = {name.c_str(), "report", report.c_str(), nullptr};
    // A null environment stands for the caller's own, unlike a list, which replaces it entirely.
    thread_id child = load_image(3, argv, nullptr);
    ASSERT_GT(child, 0);
    int32 code = -1;
    ASSERT_EQ(wait_for_image(child, &code, 30000000), B_OK);
    EXPECT_EQ(code, 3);
    std::vector<std::string> lines = lines_of(report);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "env:ONDLE_INHERITED=yes"), lines.end());
    EXPECT_EQ(find_program(name.c_str()), REMOTE_PEER);
}

TEST(LoadImageTest, OnlyAbsoluteFoldersOnPathAndOnlyRunnableFilesCount)
{
    const std::string peer = REMOTE_PEER;
    const std::string folder = peer.substr(0, peer.rfind('/'));
    const std::string name = peer.substr(folder.size() + 1);
    // Ahead of the real program: a folder of that name, a file of that name that may not run,
    // and a runnable one in a relative folder (which would depend on the working folder).
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    // A folder with mode 0755 has its execute bits set, so a check of the permission alone would
    // take it for a program.
    ASSERT_EQ(mkdir((dir / "a" + "/" + name).c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "b").c_str(), 0755), 0);
    // A file created by a stream gets no execute permission, so this one has the right name but
    // cannot be run.
    std::ofstream(dir / "b/" + name) << "#!/bin/sh\n";
    ASSERT_EQ(mkdir((dir / "rel").c_str(), 0755), 0);
    dir.Script("rel/" + name, "exit 0");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // From here "rel" does lead to a runnable file. Without this step the entry would lead
    // nowhere, and skipping it would prove nothing.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // The slash binds tighter than the plus, so this gives "<dir>/a:<dir>/b:rel:<folder>", with
    // the three decoys ahead of the real folder.
    std::string list = dir / "a:" + dir / "b:rel:" + folder;
    std::string found = find_program(name.c_str(), list.c_str());
    // Goes back before the result is checked, so the rest of the test runs in the folder it
    // started in.
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(found, peer);
    // Without the real folder nothing qualifies, and the answer is an empty string.
    EXPECT_EQ(find_program(name.c_str(), (dir / "a:" + dir / "b").c_str()), "");

    // The PATH of the environment given to the child is the one searched.
    ScopedEnv path("PATH", (dir / "a").c_str());
    ScratchDir out;
    std::string report = out / "report";
    // The test's own PATH now leads only to the folder that bears the program's name, so the start
    // can succeed only through this entry.
    std::string pathEntry = "PATH=" + folder;
    const char *argv[] = {name.c_str(), "report", report.c_str(), nullptr};
    const char *envp[] = {pathEntry.c_str(), nullptr};
    thread_id child = load_image(3, argv, envp);
    ASSERT_GT(child, 0) << "the program was not looked for on the child's PATH";
    int32 code = -1;
    ASSERT_EQ(wait_for_image(child, &code, 30000000), B_OK);
    EXPECT_EQ(code, 3);
    // The count says three, but the second entry is null, so the list ends before its count.
    const char *gap[] = {REMOTE_PEER, nullptr, "x", nullptr};
    EXPECT_EQ(load_image(3, gap, nullptr), B_BAD_VALUE) << "a null among the arguments";
}

TEST(LoadImageTest, FailuresAreAnsweredWithoutAChild)
{
    ScratchDir dir;
    // The file exists but has no execute permission, and the answer is the same as for a missing
    // one.
    std::string plain = dir / "plain";
    std::ofstream(plain) << "not executable";
    std::string garbage = dir / "garbage";
    // Executable and with the first bytes of an ELF file, so it is found and fails only when it is
    // run. The literal is split because E is a hex digit and would otherwise become part of the
    // \x7f escape.
    std::ofstream(garbage) << "\x7f" "ELF not really";
    chmod(garbage.c_str(), 0755);
    struct Case {
        std::vector<const char *> argv;
        status_t status;
    } cases[] = {
        {{"ondle-no-such-program"}, B_ENTRY_NOT_FOUND},
        {{"/nowhere/program"}, B_ENTRY_NOT_FOUND},
        {{plain.c_str()}, B_ENTRY_NOT_FOUND},
        {{garbage.c_str()}, B_LAUNCH_FAILED},
        {{""}, B_BAD_VALUE},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.argv[0]);
        // The closing null is added here, and the count of 1 passed below leaves it out.
        c.argv.push_back(nullptr);
        EXPECT_EQ(load_image(1, c.argv.data(), nullptr), c.status);
    }
    EXPECT_EQ(load_image(0, nullptr, nullptr), B_BAD_VALUE);
}

TEST(LoadImageTest, WaitingTimesOutAndReportsTheSignal)
{
    const char *argv[] = {REMOTE_PEER, "pause", nullptr};
    thread_id child = load_image(2, argv, nullptr);
    ASSERT_GT(child, 0);
    int32 code = -1;
    // The wait ends after a millisecond while the child is still running. It must not give the
    // child up, because the second wait needs it.
    EXPECT_EQ(wait_for_image(child, &code, 1000), B_TIMED_OUT);
    ASSERT_EQ(kill(child, SIGTERM), 0);
    // A limit just short of infinite is rounded to milliseconds without overflowing.
    ASSERT_EQ(wait_for_image(child, &code, B_INFINITE_TIMEOUT - 1), B_OK);
    // Death by a signal is reported as 128 plus its number, as shells do: 143 for SIGTERM, which
    // is 15.
    EXPECT_EQ(code, 128 + SIGTERM);
}

// A folder of stand-in programs on PATH; each writes "<name> <argument count>|<first
// argument>|<FOLDER_PATH>" to a FIFO that the test reads with a timeout.
class DesktopTest : public testing::Test {
protected:
    // PATH names nothing but fBin, so only programs that a test puts there can be found, whatever
    // the machine has installed.
    DesktopTest()
        : fPath("PATH", fBin.Path().c_str()), fTerminal("TERMINAL", nullptr),
          fLogName("ONDLE_TEST_LOG", (fBin / "log").c_str())
    {
    }
    void SetUp() override
    {
        ASSERT_EQ(mkfifo((fBin / "log").c_str(), 0600), 0);
        // Held open for reading and writing, so the FIFO never reports an end.
        fLog = open((fBin / "log").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fLog, 0);
    }
    void TearDown() override { close(fLog); }

    void Program(const std::string &name)
    {
        // The name is put in when the script is written; the count, the first argument and the
        // variables are expanded when it runs. An "xterm" started with -e and vim writes "xterm
        // 2|-e|" followed by FOLDER_PATH.
        fBin.Script(name, "printf '%s %s|%s|%s\\n' '" + name +
                              "' \"$#\" \"$1\" \"$FOLDER_PATH\" > \"$ONDLE_TEST_LOG\"");
    }
    std::string NextRun() { return read_line_from(fLog, fBuffer); }

    // Must stay ahead of the variables: members are initialised in the order of declaration, and
    // fPath and fLogName take their values from this folder.
    ScratchDir fBin;
    ScopedEnv fPath, fTerminal, fLogName;
    int fLog = -1;
    std::string fBuffer;
};

TEST_F(DesktopTest, FindAppMapsTheFileManagerAndTheTerminal)
{
    struct Case {
        std::vector<std::string> programs;
        // The rows fix the order of choice: the program named by TERMINAL, then
        // x-terminal-emulator, then xterm. A name that is not on PATH is passed over, so
        // "ondle-missing-term" ends at xterm.
        const char *terminalVariable;
        const char *terminal;  // null: none found
        const char *opener;
    } cases[] = {
        {{}, nullptr, nullptr, nullptr},
        {{"xdg-open", "xterm"}, nullptr, "xterm", "xdg-open"},
        {{"xterm", "x-terminal-emulator"}, nullptr, "x-terminal-emulator", nullptr},
        {{"xterm", "x-terminal-emulator", "myterm"}, "myterm", "myterm", nullptr},
        {{"xterm"}, "ondle-missing-term", "xterm", nullptr},
        {{"myterm"}, "myterm", "myterm", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.programs.size());
        // The rows share one folder, so the programs of the row before are removed first.
        // Unlinking one that was not there fails without harm.
        for (const char *name : {"xdg-open", "xterm", "x-terminal-emulator", "myterm"})
            unlink((fBin / name).c_str());
        for (const std::string &name : c.programs)
            Program(name);
        ScopedEnv terminal("TERMINAL", c.terminalVariable);
        struct {
            const char *signature, *expected;
        } lookups[] = {{B_TERMINAL_SIGNATURE, c.terminal}, {B_FILE_MANAGER_SIGNATURE, c.opener}};
        for (const auto &lookup : lookups) {
            entry_ref ref;
            status_t status = be_roster->FindApp(lookup.signature, &ref);
            if (lookup.expected == nullptr) {
                EXPECT_EQ(status, B_LAUNCH_FAILED) << lookup.signature;
                continue;
            }
            ASSERT_EQ(status, B_OK) << lookup.signature;
            EXPECT_EQ(std::string(BPath(&ref).Path()), fBin / lookup.expected);
        }
    }
    entry_ref ref;
    // An unknown signature counts as a program that cannot be launched, a null one as a bad
    // argument.
    EXPECT_EQ(be_roster->FindApp("application/x-vnd.nobody-NOTHING", &ref), B_LAUNCH_FAILED);
    EXPECT_EQ(be_roster->FindApp(nullptr, &ref), B_BAD_VALUE);
}

TEST_F(DesktopTest, TerminalStartsWithTheGivenEnvironment)
{
    Program("xterm");
    std::string pathEntry = "PATH=" + fBin.Path();
    // The list replaces the environment, so the log's path has to be in it, or the script would
    // not know where to write.
    std::string logEntry = "ONDLE_TEST_LOG=" + (fBin / "log");
    const char *env[] = {pathEntry.c_str(), logEntry.c_str(), "FOLDER_PATH=/home/me/my project",
                         nullptr};
    team_id team = -1;
    ASSERT_EQ(be_roster->Launch(B_TERMINAL_SIGNATURE, 0, nullptr, &team, env), B_OK);
    EXPECT_GT(team, 0);
    // No arguments were given, so the count is 0 and nothing stands between the bars.
    EXPECT_EQ(NextRun(), "xterm 0||/home/me/my project");
    // The arguments follow the program's own name; a signature is matched without regard to case.
    const char *args[] = {"-e", "vim"};
    // The count of 2 leaves out the program's name, unlike the count for load_image. The team may
    // be null if the caller does not want it.
    ASSERT_EQ(be_roster->Launch("Application/X-Vnd.be-shel", 2, args, nullptr, env), B_OK);
    EXPECT_EQ(NextRun(), "xterm 2|-e|/home/me/my project");
    // A count of one without a list is refused, and so is a negative count with one.
    EXPECT_EQ(be_roster->Launch(B_TERMINAL_SIGNATURE, 1, nullptr, &team, env), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(B_TERMINAL_SIGNATURE, -1, args, &team, env), B_BAD_VALUE);
    unlink((fBin / "xterm").c_str());
    // The terminal is looked up anew at each launch, so removing the script takes effect at once.
    EXPECT_EQ(be_roster->Launch(B_TERMINAL_SIGNATURE, 0, nullptr, &team, env), B_LAUNCH_FAILED);
}

TEST_F(DesktopTest, FileManagerOpensEachRefWithTheOpener)
{
    Program("xdg-open");
    ScratchDir docs;
    // A name a shell would act on: it must reach the opener as one plain argument.
    const std::string tricky = "a b;$(touch pwned) 'c'.txt";
    std::ofstream(docs / tricky) << "x";
    BMessenger fileManager(B_FILE_MANAGER_SIGNATURE);
    ASSERT_TRUE(fileManager.IsValid());

    BMessage open('_RRC');
    entry_ref file(docs.Path().c_str(), tricky.c_str());
    entry_ref folder(docs.Path().c_str(), ".");  // the folder, as the editor forms it
    open.AddRef("refs", &file);
    open.AddRef("refs", &folder);
    ASSERT_EQ(fileManager.SendMessage(&open), B_OK);
    // The two openers are separate processes and may write in either order, so their lines are
    // compared as a set.
    std::set<std::string> runs = {NextRun(), NextRun()};
    // Each ref gets a run of its own with one argument. The folder's ref, made with ".", arrives
    // as the plain folder path. The line ends at the bar because FOLDER_PATH is empty here.
    EXPECT_EQ(runs, (std::set<std::string>{"xdg-open 1|" + (docs / tricky) + "|",
                                           "xdg-open 1|" + docs.Path() + "|"}));
    // Looks in the documents' folder and in the working folder, as a relative name lands wherever
    // the process runs.
    EXPECT_NE(access((docs / "pwned").c_str(), F_OK), 0);
    EXPECT_NE(access("pwned", F_OK), 0);

    BMessage missing('_RRC');
    entry_ref gone(docs.Path().c_str(), "gone.txt");
    missing.AddRef("refs", &gone);
    // The send itself returns the outcome, so the caller learns of a missing file without asking
    // for a reply.
    EXPECT_EQ(fileManager.SendMessage(&missing), B_ENTRY_NOT_FOUND);
    BMessage empty('_RRC');
    // A request without refs and a message with another code are both refused as bad values.
    EXPECT_EQ(fileManager.SendMessage(&empty), B_BAD_VALUE);
    EXPECT_EQ(fileManager.SendMessage('OTHR'), B_BAD_VALUE);

    unlink((fBin / "xdg-open").c_str());
    status_t status;
    // The file manager counts as present only while an opener is on PATH. Without one the
    // messenger is invalid, and the reason comes back through the last argument.
    EXPECT_FALSE(BMessenger(B_FILE_MANAGER_SIGNATURE, -1, &status).IsValid());
    EXPECT_EQ(status, B_BAD_VALUE);
}

}  // namespace
