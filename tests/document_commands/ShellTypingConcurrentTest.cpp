// Typing in a shell document while its command's output arrives: the keys go to the cursor on
// the command line and the output below it, whichever comes first, also when the command line
// is the last line of the text, and also in a second window whose cursor stood where the output
// lands.

#include "support/DocHarness.h"
#include "support/ShellWatch.h"

#include <gtest/gtest.h>

#include <string>

#include "document/UBuffer.h"
#include "messages/Messages.h"
#include "tests/support/StandInWindow.h"

namespace {

using namespace shellwatch;

TEST(ShellTypingConcurrentTest, KeysAfterEnterStayOnTheCommandLine)
{
    struct Case {
        const char *name;
        std::string text;  // the cursor starts at the end of its first line
        std::string want;
    } cases[] = {
        {"the command line ends the text", "$ echo out", std::string("$ echo outtyped\nout\n") + kDone},
        {"a line follows the command line", "$ echo out\nnext",
         std::string("$ echo outtyped\nout\n") + kDone + "next"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 lineEnd = int32(c.text.find('\n') == std::string::npos ? c.text.size() : c.text.find('\n'));
        DocHarness h(c.text, lineEnd + 1);
        h.ShellMode();
        h.Send(MSG_NEWLINE);
        EXPECT_EQ(h.Pos(Buff::kCursor), lineEnd + 1) << "Enter moved the cursor off the command line";
        for (const char *key : {"t", "y", "p", "e", "d"})
            h.Send(Msg(MSG_INSERT_TEXT).Str("Text", key));
        ASSERT_TRUE(h.window->WaitForStatus("  ")) << "no report";
        EXPECT_EQ(h.Text(), c.want);
    }
}

// A second window on the document, editing with cursor 144.
struct SecondWindow {
    explicit SecondWindow(DocHarness &h) : h(h)
    {
        win = new StandInWindow;
        win->Run();
        record = WinStats{win, 0, 10, 2, kCursor, h.port, 0, 0};
        const int32 pair = h.doc->Register(&record);
        h.doc->Lock();
        h.doc->MoveTo(pair, 1);
        h.doc->MoveTo(pair + 1, h.doc->Size() - 1);
        h.doc->Unlock();
    }
    ~SecondWindow()
    {
        h.doc->DeRegister(&record);
        win->Quit();
    }
    void Type(const char *text)
    {
        BMessage key(MSG_INSERT_TEXT);
        key.AddString(FIELD_TEXT, text);
        key.AddPointer(FIELD_OWIN, win);
        ASSERT_EQ(h.doc->PostMessage(&key), B_OK);
        h.Sync();
    }
    static constexpr int32 kCursor = Buff::kCursor + 4;
    DocHarness &h;
    StandInWindow *win;
    WinStats record;
};

TEST(ShellTypingConcurrentTest, SecondWindowAtTheOutputPointTypesOnTheCommandLine)
{
    // Enter is pressed in the first window, its cursor at the end of the command line; the
    // second window's cursor stands where the output will land, and its keys follow at once.
    struct Case {
        const char *name;
        std::string text;
        int32 second;  // the second cursor's position
        std::string want;
    } cases[] = {
        {"the command line ends the text", "$ echo out", 11, std::string("$ echo outtyped\nout\n") + kDone},
        {"an empty line ends the text", "$ echo out\n", 12, std::string("$ echo outtyped\nout\n") + kDone},
        {"a line follows the command line", "$ echo out\nnext", 12,
         std::string("$ echo outtyped\nout\n") + kDone + "next"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h(c.text, 11);
        SecondWindow second(h);
        h.SetPlace(SecondWindow::kCursor, c.second);
        h.ShellMode();
        h.Send(MSG_NEWLINE);
        EXPECT_EQ(h.Pos(SecondWindow::kCursor), 11) << "the second cursor was left on the output point";
        for (const char *key : {"t", "y", "p", "e", "d"})
            second.Type(key);
        ASSERT_TRUE(h.window->WaitForStatus("  ")) << "no report";
        EXPECT_EQ(h.Text(), c.want);
        // The first cursor shared the place the keys went to, so they moved it on; it is still
        // on the command line.
        EXPECT_EQ(h.Pos(Buff::kCursor), 16);
    }
}

TEST(ShellTypingConcurrentTest, CursorsAwayFromTheOutputPointStay)
{
    // A second cursor elsewhere keeps its place: on the command line, before it, and past the
    // output point (which moves it on by the output, as any insertion before it).
    struct Case {
        const char *name;
        int32 second, after;
    } cases[] = {
        {"on the command line", 5, 5},
        {"on the line before", 1, 1},
        {"inside the line after", 15, 15 + 4 + int32(sizeof kDone) - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h("x\n$ echo out\nnext", 13);
        SecondWindow second(h);
        h.SetPlace(SecondWindow::kCursor, c.second);
        h.ShellMode();
        h.Send(MSG_NEWLINE);
        ASSERT_TRUE(h.window->WaitForStatus("  ")) << "no report";
        EXPECT_EQ(h.Text(), std::string("x\n$ echo out\nout\n") + kDone + "next");
        EXPECT_EQ(h.Pos(SecondWindow::kCursor), c.after);
    }
}

}  // namespace
