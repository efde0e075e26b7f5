// Typing in a shell document while its command's output arrives: the keys go to the cursor on
// the command line and the output below it, whichever comes first, also when the command line
// is the last line of the text.

#include "support/DocHarness.h"
#include "support/ShellWatch.h"

#include <gtest/gtest.h>

#include <string>

#include "document/UBuffer.h"
#include "messages/Messages.h"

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

}  // namespace
