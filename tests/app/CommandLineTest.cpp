// The command line's habits: FILE:LINE and +LINE FILE open at a line, "-" reads standard input
// into a new document, "--remote" hands the files to a running editor.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/Options.h"
#include "app/RemoteOpen.h"
#include "support/AppWindows.h"

namespace {

TEST(CommandLine, LinesStandardInputAndRemote)
{
    TempFolder folder;
    // A file whose own name ends like a line: the whole name wins while it exists.
    std::string odd = folder.Write("odd:12", "x");
    struct Case {
        std::vector<std::string> args;
        OndleOptions::Action action;
        std::vector<OndleOpen> opens;
        bool remote;
    } cases[] = {
        {{"a.c:12"}, OndleOptions::kRun, {{"a.c", 12, false}}, false},
        {{"a.c:12:5"}, OndleOptions::kRun, {{"a.c", 12, false}}, false},
        {{"a.c:12:"}, OndleOptions::kRun, {{"a.c", 12, false}}, false},
        {{"a.c:0"}, OndleOptions::kRun, {{"a.c:0", 0, false}}, false},
        {{"a.c:x"}, OndleOptions::kRun, {{"a.c:x", 0, false}}, false},
        {{":7"}, OndleOptions::kRun, {{":7", 0, false}}, false},
        {{"a.c:99999999999"}, OndleOptions::kRun, {{"a.c:99999999999", 0, false}}, false},
        {{odd}, OndleOptions::kRun, {{odd, 0, false}}, false},
        {{"+7", "a.c", "b.c"}, OndleOptions::kRun, {{"a.c", 7, false}, {"b.c", 0, false}}, false},
        // The later of two lines wins: +LINE is the one given for the file.
        {{"+3", "a.c:9"}, OndleOptions::kRun, {{"a.c", 3, false}}, false},
        {{"+x"}, OndleOptions::kRun, {{"+x", 0, false}}, false},
        {{"-"}, OndleOptions::kRun, {{"-", 0, true}}, false},
        {{"--", "-", "+4"}, OndleOptions::kRun, {{"-", 0, false}, {"+4", 0, false}}, false},
        {{"--remote", "a.c:4"}, OndleOptions::kRun, {{"a.c", 4, false}}, true},
        {{"--remote"}, OndleOptions::kRun, {}, true},
        {{"a.c", "+5"}, OndleOptions::kError, {{"a.c", 0, false}}, false},
        {{"--remote", "-"}, OndleOptions::kError, {{"-", 0, true}}, true},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv = {"ondle"};
        std::string all;
        for (const std::string &a : c.args) {
            argv.push_back(a.c_str());
            all += a + " ";
        }
        SCOPED_TRACE(all);
        OndleOptions options = ParseOndleOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, c.action) << options.error;
        EXPECT_EQ(options.remote, c.remote);
        ASSERT_EQ(options.opens.size(), c.opens.size());
        for (size_t i = 0; i < c.opens.size(); i++) {
            EXPECT_EQ(options.opens[i].path, c.opens[i].path);
            EXPECT_EQ(options.opens[i].line, c.opens[i].line);
            EXPECT_EQ(options.opens[i].standardInput, c.opens[i].standardInput);
        }
    }
}

class CommandLineApp : public AppWindows {
protected:
    int32 CursorLine(Buff *doc, int32 place)
    {
        harness->Settle(doc);
        doc->Lock();
        int32 at = doc->Pos(place);
        int32 line = at < 0 ? 0 : doc->Count(10, 0, at) + 1;
        doc->Unlock();
        return line;
    }
    static std::string Lines(int n)
    {
        std::string text;
        for (int i = 1; i <= n; i++)
            text += "line " + std::to_string(i) + "\n";
        return text;
    }
};

TEST_F(CommandLineApp, FileColonLineAndPlusLineOpenAtThatLine)
{
    std::string a = folder.Write("a.c", Lines(20));
    std::string b = folder.Write("b.c", Lines(20));
    Start({a + ":12", "+5", b});
    ASSERT_EQ(Windows(), 1);
    OndleWindow *win = Win(0);
    Buff *docA = Shows(win);
    ASSERT_NE(docA, nullptr);
    EXPECT_STREQ(docA->name, "a.c");
    EXPECT_EQ(CursorLine(docA, win->cursorPlace), 12);
    // The other file waits in the document list at its line.
    Buff *docB = Open(b);
    ASSERT_NE(docB, nullptr);
    EXPECT_EQ(CursorLine(docB, Buff::kCursor), 5);
    harness->Run([&] { EXPECT_EQ(App()->CountItems(), 2); });
}

TEST_F(CommandLineApp, MissingFileAtALineStillFailsAsAMissingFile)
{
    Start({folder.Path() + "/none.c:3"});
    // Nothing opened: a window on a new shell, as for any missing file.
    ASSERT_EQ(Windows(), 1);
    EXPECT_TRUE(Shows(Win(0))->shell);
}

TEST_F(CommandLineApp, StandardInputBecomesAnUntitledDocument)
{
    std::string input = folder.Write("piped", "from a pipe\nsecond\n");
    std::string a = folder.Write("a.c", "a\n");
    Start({a});
    harness->Run([&] {
        App()->SetStandardInput(input.c_str());
        const char *argv[] = {"ondle", "-", "+2", a.c_str()};
        App()->ArgvReceived(4, const_cast<char **>(argv));
    });
    ASSERT_EQ(Windows(), 2);
    OndleWindow *win = Win(1);
    Buff *doc = Shows(win);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc), "from a pipe\nsecond\n");
    EXPECT_TRUE(doc->ref.IsEmpty());
    EXPECT_EQ(std::string(doc->name).rfind("Untitled ", 0), 0u) << doc->name;
    // The piped text is nowhere else, so the document is unsaved work.
    EXPECT_NE(doc->changed, 0);
    // A pipe, as from "make | ondle -".
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char piped[] = "through a pipe\n";
    ASSERT_EQ(write(fds[1], piped, sizeof piped - 1), (ssize_t)(sizeof piped - 1));
    close(fds[1]);
    std::string pipePath = "/proc/self/fd/" + std::to_string(fds[0]);
    harness->Run([&] {
        App()->SetStandardInput(pipePath.c_str());
        const char *argv[] = {"ondle", "-"};
        App()->ArgvReceived(2, const_cast<char **>(argv));
    });
    close(fds[0]);
    ASSERT_EQ(Windows(), 3);
    EXPECT_EQ(Text(Shows(Win(2))), "through a pipe\n");
    // Unreadable input gives an empty document and a line on standard output, nothing worse.
    harness->Run([&] {
        App()->SetStandardInput((folder.Path() + "/none").c_str());
        const char *argv[] = {"ondle", "-"};
        App()->ArgvReceived(2, const_cast<char **>(argv));
    });
    ASSERT_EQ(Windows(), 4);
    EXPECT_EQ(Text(Shows(Win(3))), "");
    EXPECT_EQ(Shows(Win(3))->changed, 0);
}

// The editor is found by its signature in a runtime folder of this test's own, so that no
// other editor running for this user can take the files.
class RemoteApp : public CommandLineApp {
protected:
    void SetUp() override
    {
        const char *old = getenv("XDG_RUNTIME_DIR");
        if (old != nullptr)
            fOld = old;
        fHad = old != nullptr;
        fRuntime = folder.Path() + "/run";
        ASSERT_EQ(mkdir(fRuntime.c_str(), 0700), 0);
        setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
    }
    void TearDown() override
    {
        harness.reset();
        if (fHad)
            setenv("XDG_RUNTIME_DIR", fOld.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    std::string fRuntime, fOld;
    bool fHad = false;
};

TEST_F(RemoteApp, FilesGoToTheRunningEditorAtTheirLines)
{
    std::string a = folder.Write("a.c", Lines(10));
    std::string b = folder.Write("b.c", Lines(10));
    std::string c = folder.Write("c.c", Lines(10));
    OndleOptions none;
    none.remote = true;
    none.opens = {{b, 0, false}};
    // No editor yet: the caller is told so and starts one itself.
    EXPECT_NE(HandToRunningEditor(none, 2000000), B_OK);

    Start({a});
    ASSERT_EQ(Windows(), 1);
    // Relative names are made absolute by the sender: the editor's folder is not the caller's.
    std::unique_ptr<InFolder> here = std::make_unique<InFolder>(folder.Path());
    const char *argv[] = {"ondle", "--remote", "c.c", "b.c:7"};
    OndleOptions options = ParseOndleOptions(4, argv);
    ASSERT_EQ(options.action, OndleOptions::kRun);
    ASSERT_EQ(HandToRunningEditor(options, 10000000), B_OK);
    here.reset();
    // The message is in the editor's queue; let it be handled.
    harness->Sync();
    ASSERT_EQ(Windows(), 2);
    OndleWindow *win = Win(1);
    Buff *shown = Shows(win);
    // As with dropped files, the last one is shown.
    EXPECT_STREQ(shown->name, "b.c");
    EXPECT_EQ(CursorLine(shown, win->cursorPlace), 7);
    harness->Run([&] { EXPECT_EQ(App()->CountItems(), 3); });
}

}  // namespace
