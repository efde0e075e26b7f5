// Make, Make Run and Next Error with the real application, a real shell and a real compiler
// on a tiny project with one error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/AppHarness.h"
#include "support/AppWindows.h"
#include "app/OndleApplication.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/kernel/OS.h"
#include "kit/interface/TextView.h"
#include "messages/Messages.h"
#include "window/OndleWindow.h"
#include "window/StatusView.h"

namespace {

std::string Text(Buff *doc)
{
    doc->Lock();
    std::string text(static_cast<size_t>(doc->Size()), '\0');
    int32 got = doc->Fetch(text.data(), doc->Size(), 0);
    doc->Unlock();
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
}

// Waits until the document's shell command has ended: a view record of our own makes the
// document write its change notices to our port, and each one is a moment to look.
void WaitForShell(Buff *doc)
{
    port_id port = create_port(64, "make watch");
    ASSERT_GE(port, 0);
    WinStats record = {nullptr, 0, 10, 1, Buff::kCursor, port, 0, 0};
    doc->Register(&record);
    for (;;) {
        doc->Lock();
        bool done = doc->reader == 0;
        doc->Unlock();
        if (done)
            break;
        int32 code = 0;
        char payload[64];
        ssize_t got = read_port_etc(port, &code, payload, sizeof payload, B_RELATIVE_TIMEOUT,
                                    60000000);
        if (got < 0) {
            ADD_FAILURE() << "the command did not end within a minute";
            break;
        }
    }
    doc->DeRegister(&record);
    delete_port(port);
}

class AppMake : public testing::Test {
protected:
    void SetUp() override
    {
        // foo.c fails on its line 3; bar.c compiles. The last line shows the run is over.
        folder.Write("foo.c", "int ok;\n\nint broken = ;\n");
        folder.Write("bar.c", "int fine;\n");
        folder.Write("Makefile",
                     "all:\n"
                     "\t@cc -c foo.c -o foo.o 2>&1 || true\n"
                     "\t@echo built\n"
                     "run:\n"
                     "\t@echo running\n");
        here = std::make_unique<InFolder>(folder.Path());
        harness = std::make_unique<AppHarness>(std::vector<std::string>{folder.Path() + "/bar.c"});
        harness->Run([&] { win = harness->app->WinAt(0); });
    }
    void TearDown() override
    {
        harness.reset();
        here.reset();
    }
    Buff *Shell()
    {
        Buff *shell = nullptr;
        harness->Run([&] {
            for (int32 i = 0; i < harness->app->CountItems(); i++)
                if (harness->app->BuffAt(i)->shell)
                    shell = harness->app->BuffAt(i);
        });
        return shell;
    }
    void Command(uint32 what)
    {
        BMessage message(what);
        message.AddInt32(FIELD_OPTION, 0);
        win->PostMessage(&message);
        harness->WindowSync(win);
    }
    std::string Status()
    {
        harness->WindowSync(win);
        win->Lock();
        std::string text = win->status->message->Text();
        win->Unlock();
        return text;
    }
    Buff *Shown()
    {
        win->Lock();
        Buff *doc = win->MyBuff();
        win->Unlock();
        return doc;
    }
    int32 CursorLine(Buff *doc)
    {
        harness->Settle(doc);
        doc->Lock();
        int32 at = doc->Pos(win->cursorPlace);
        int32 line = doc->Count(10, 0, at) + 1;
        doc->Unlock();
        return line;
    }

    TempFolder folder;
    std::unique_ptr<InFolder> here;
    std::unique_ptr<AppHarness> harness;
    OndleWindow *win = nullptr;
};

TEST_F(AppMake, MakeWithoutShellMakesOneAndWritesEachRunAboveTheLast)
{
    ASSERT_EQ(Shell(), nullptr);
    Command(CMD_MAKE);
    Buff *shell = Shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(strncmp(shell->name, "(Shell ", 7), 0);
    WaitForShell(shell);
    std::string first = Text(shell);
    EXPECT_EQ(first.rfind("$ make\n", 0), 0u) << first;
    EXPECT_NE(first.find("built\n"), std::string::npos) << first;
    // Every cursor is at the top.
    shell->Lock();
    EXPECT_EQ(shell->Pos(Buff::kCursor), 1);
    shell->Unlock();

    Command(CMD_MAKE_RUN);
    WaitForShell(shell);
    std::string second = Text(shell);
    EXPECT_EQ(second.rfind("$ make run\n", 0), 0u) << second;
    size_t run = second.find("running\n");
    size_t older = second.find("$ make\n");
    ASSERT_NE(run, std::string::npos);
    ASSERT_NE(older, std::string::npos);
    EXPECT_LT(run, older);
    // Still one shell document.
    EXPECT_EQ(Shell(), shell);
}

TEST_F(AppMake, MakeSavesChangedFilesFirst)
{
    Buff *bar = Shown();
    BMessage insert(MSG_INSERT_TEXT);
    insert.AddString(FIELD_TEXT, "int more;\n");
    bar->PostMessage(&insert);
    harness->Settle(bar);
    Command(CMD_MAKE);
    EXPECT_EQ(TempFolder::Read(folder.Path() + "/bar.c"), "int more;\nint fine;\n");
    WaitForShell(Shell());
}

TEST_F(AppMake, NextErrorOpensTheFileAtItsLineThenRunsOutAndWraps)
{
    Command(CMD_MAKE);
    Buff *shell = Shell();
    ASSERT_NE(shell, nullptr);
    WaitForShell(shell);
    ASSERT_NE(Text(shell).find("foo.c:3:"), std::string::npos) << Text(shell);
    // The run's last word goes to the window once the document is done with it: let it arrive
    // before Next Error writes its own text there.
    for (int i = 0; i < 1000 && Status().find("Execution Complete.") == std::string::npos; i++) {
    }
    ASSERT_NE(Status().find("Execution Complete."), std::string::npos);

    Command(CMD_NEXT_ERROR);
    Buff *foo = Shown();
    ASSERT_STREQ(foo->name, "foo.c");
    EXPECT_EQ(CursorLine(foo), 3);
    // The compiler's own words, after the line number, are the status text.
    EXPECT_NE(Status().find("expected"), std::string::npos) << Status();
    char title[64];
    snprintf(title, sizeof title, "ONDLE %d  -foo.c", win->number);
    win->Lock();
    EXPECT_STREQ(win->Title(), title);
    win->Unlock();

    // Past the last message, and then from the top again.
    std::string status;
    for (int i = 0; i < 8 && status != "No More Errors"; i++) {
        Command(CMD_NEXT_ERROR);
        status = Status();
    }
    EXPECT_EQ(status, "No More Errors");
    BMessage back(MSG_SHOW_DOC);
    back.AddPointer(FIELD_BUFF, shell);
    win->PostMessage(&back);
    Command(CMD_NEXT_ERROR);
    EXPECT_EQ(Shown(), foo);
    EXPECT_EQ(CursorLine(foo), 3);
}

TEST_F(AppMake, NextErrorWithoutShellMakesAnEmptyOneAndFindsNothing)
{
    Command(CMD_NEXT_ERROR);
    EXPECT_EQ(Status(), "No More Errors");
    ASSERT_NE(Shell(), nullptr);
}

}  // namespace
