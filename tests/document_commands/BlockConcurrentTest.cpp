// Block edits, clipboard and search through the running document.

#include "support/DocHarness.h"

#include <gtest/gtest.h>

#include <string>

#include "messages/Messages.h"
#include "kit/app/Beep.h"
#include "kit/app/Clipboard.h"
#include "tests/support/ClipboardText.h"
#include "store/NTree.h"

namespace {

TEST(BlockConcurrentTest, LineOperations)
{
    // l1 1-2, l2 4-5, l3 7-8, l4 10-11, l5 13-14, l6 16-17
    const char *six = "l1\nl2\nl3\nl4\nl5\nl6";
    // A selection of -1, -1 means none, and the command takes the cursor's line. Otherwise the
    // lines from the lower to the higher end are taken: 5 to 13 ends on the first byte of l5 and
    // includes it, 5 to 12 ends on the break of l4 and stops there. Undent takes one tab or space
    // from a line, unquote one >. An insertion at the cursor pushes it along, from 4 to 5 at the
    // start of cd.
    struct Case {
        const char *name, *text;
        int32 cursor, selA, selB;
        uint32 code;
        const char *want;
        int32 wantCursor;
    } cases[] = {
        {"indent the cursor's line", "ab\ncd", 5, -1, -1, CMD_INDENT, "ab\n\tcd", 6},
        {"indent at a line start moves the cursor along", "ab\ncd", 4, -1, -1, CMD_INDENT, "ab\n\tcd", 5},
        {"mid line 2 to the start of line 5", six, 1, 5, 13, CMD_INDENT, "l1\n\tl2\n\tl3\n\tl4\n\tl5\nl6", 1},
        {"a reversed selection is the same", six, 1, 13, 5, CMD_QUOTE, "l1\n>l2\n>l3\n>l4\n>l5\nl6", 1},
        {"undent a letter: nothing", "ab", 1, -1, -1, CMD_UNDENT, "ab", 1},
        {"undent four spaces: one", "    ab", 1, -1, -1, CMD_UNDENT, "   ab", 1},
        {"undent a tab", "\tab\n\tcd", 1, 1, 8, CMD_UNDENT, "ab\ncd", 1},
        {"unquote removes one >", "> > x", 1, -1, -1, CMD_UNQUOTE, " > x", 1},
        {"unquote of a plain line", "x", 1, -1, -1, CMD_UNQUOTE, "x", 1},
        {"quote the empty last line", "a\n", 3, -1, -1, CMD_QUOTE, "a\n>", 4},
        {"indent with the cursor at its line's end", "ab\ncd", 3, -1, -1, CMD_INDENT, "\tab\ncd", 4},
        {"a selection ending at a line's end stops at that line", six, 1, 5, 12, CMD_INDENT, "l1\n\tl2\n\tl3\n\tl4\nl5\nl6", 1},
        {"a selection starting on a line break takes that line", six, 1, 3, 13, CMD_QUOTE, ">l1\n>l2\n>l3\n>l4\n>l5\nl6", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h(c.text, c.cursor);
        h.SetPlace(Buff::kSelStart, c.selA);
        h.SetPlace(Buff::kSelEnd, c.selB);
        h.Send(c.code);
        EXPECT_EQ(h.Text(), c.want);
        EXPECT_EQ(h.Pos(Buff::kCursor), c.wantCursor);
    }
}

// Three lines each get a tab from a single command, and a single undo takes all three away. The
// selection end 14 lies one behind the last of the 13 bytes.
TEST(BlockConcurrentTest, IndentIsOneUndoStep)
{
    DocHarness h("one\ntwo\nthree", 1);
    h.SetPlace(Buff::kSelStart, 1);
    h.SetPlace(Buff::kSelEnd, 14);
    h.Send(CMD_INDENT);
    EXPECT_EQ(h.Text(), "\tone\n\ttwo\n\tthree");
    h.Send(CMD_UNDO);
    EXPECT_EQ(h.Text(), "one\ntwo\nthree");
}

// The search starts beyond the cursor and comes to the cursor's own position last, so from the
// match at 9 it wraps to 1, and a lone match finds itself. Cat matches both cat and cAT, so case
// is ignored.
TEST(BlockConcurrentTest, FindWrapsAtBothEnds)
{
    // "cat" at 1 and 9; the cursor stands between them or on one.
    struct Case { const char *name; int32 cursor; uint32 code; int32 want; } cases[] = {
        {"forward from before the second", 4, CMD_FIND_FORWARD, 9},
        {"forward wraps to the top", 10, CMD_FIND_FORWARD, 1},
        {"forward from the last match wraps to the first", 9, CMD_FIND_FORWARD, 1},
        {"backward from after the first", 4, CMD_FIND_BACKWARD, 1},
        {"backward wraps to the bottom", 1, CMD_FIND_BACKWARD, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h("cat dog cAT", c.cursor);
        h.Send(Msg(c.code).Str("Text", "Cat"));
        EXPECT_EQ(h.Pos(Buff::kCursor), c.want);
        EXPECT_EQ(h.Pos(Buff::kSelStart), c.want);
        EXPECT_EQ(h.Pos(Buff::kSelEnd), c.want + 3);
        EXPECT_EQ(h.window->Statuses(), std::vector<std::string>{"Found"});
    }
    // The only match, found from itself, is found again and again, in either direction.
    for (uint32 code : {CMD_FIND_FORWARD, CMD_FIND_BACKWARD}) {
        SCOPED_TRACE(code);
        DocHarness h("xx needle xx", 4);
        for (int i = 0; i < 2; i++) {
            h.Send(Msg(code).Str("Text", "needle"));
            EXPECT_EQ(h.Pos(Buff::kCursor), 4);
        }
        EXPECT_EQ(h.window->Statuses(), (std::vector<std::string>{"Found", "Found"}));
    }
    // The last byte of the text is found backwards as well as forwards.
    struct Edge { const char *name, *text, *search; int32 cursor; uint32 code; int32 want; } edges[] = {
        {"backward reaches the last byte", "ab", "B", 1, CMD_FIND_BACKWARD, 2},
        {"forward reaches the last byte", "ab", "B", 1, CMD_FIND_FORWARD, 2},
        {"backward from the end reaches the last byte", "ab", "b", 3, CMD_FIND_BACKWARD, 2},
        {"backward reaches the first byte", "ab", "a", 2, CMD_FIND_BACKWARD, 1},
    };
    for (const Edge &e : edges) {
        SCOPED_TRACE(e.name);
        DocHarness h(e.text, e.cursor);
        h.Send(Msg(e.code).Str("Text", e.search));
        EXPECT_EQ(h.Pos(Buff::kCursor), e.want);
        EXPECT_EQ(h.window->Statuses(), std::vector<std::string>{"Found"});
    }
}

TEST(BlockConcurrentTest, FindAcrossTheTransferBufferBoundary)
{
    // Forward searches from the cursor at 1 fetch windows starting at 2: put the match across the
    // end of the first window at every offset, and far beyond it in a range over 1 MB.
    const int32 xfer = Buff::kXferSize;
    const std::string needle = "NeedleX";
    const int32 n = int32(needle.size());
    // The first window holds positions 2 to xfer + 1. At 2 + xfer - n the seven bytes just fit;
    // one later the last byte falls outside; at 2 + xfer - 1 only the first byte is inside; at 2 +
    // xfer the match lies wholly behind the window.
    for (int32 start : {2 + xfer - n, 2 + xfer - n + 1, 2 + xfer - 3, 2 + xfer - 1, 2 + xfer, 1100000}) {
        SCOPED_TRACE(start);
        std::string text(size_t(1200000), '.');
        text.replace(size_t(start - 1), needle.size(), "needlex");
        DocHarness h(text, 1);
        h.Send(Msg(CMD_FIND_FORWARD).Str("Text", needle.c_str()));
        EXPECT_EQ(h.Pos(Buff::kCursor), start);
        EXPECT_EQ(h.Pos(Buff::kSelEnd), start + n);
        // And backwards from the end.
        h.SetPlace(Buff::kCursor, int32(text.size()) + 1);
        h.Send(Msg(CMD_FIND_BACKWARD).Str("Text", needle.c_str()));
        EXPECT_EQ(h.Pos(Buff::kCursor), start);
    }

    // Backward searches from the end fetch windows that end at the last start that fits: the
    // first window's lowest start is len + 1 - xfer. Put the match just below it, across it, and
    // on it.
    const int32 len = 1200000;
    // A match at len - xfer has one byte below the window and six in it; at len - xfer - n + 2
    // only its last byte is in it. The last two values lie wholly inside, on the lowest position
    // and one above.
    for (int32 start : {len - xfer, len - xfer - 1, len - xfer - n + 2, len + 1 - xfer, len + 2 - xfer}) {
        SCOPED_TRACE(testing::Message() << "backward, at " << start);
        std::string text(size_t(len), '.');
        text.replace(size_t(start - 1), needle.size(), "needlex");
        DocHarness h(text, len + 1);
        h.Send(Msg(CMD_FIND_BACKWARD).Str("Text", needle.c_str()));
        EXPECT_EQ(h.Pos(Buff::kCursor), start);
        EXPECT_EQ(h.Pos(Buff::kSelEnd), start + n);
        EXPECT_EQ(h.window->Statuses(), std::vector<std::string>{"Found"});
    }
}

// The searched string is 10 bytes longer than the transfer buffer, so no single window can hold
// it. It must still be matched whole, starting at 3, behind ab.
TEST(BlockConcurrentTest, FindOfAnOverlongStringDoesNotOverrun)
{
    std::string longNeedle(size_t(Buff::kXferSize) + 10, 'q');
    std::string text = "ab" + longNeedle + "cd";
    DocHarness h(text, 1);
    h.Send(Msg(CMD_FIND_FORWARD).Str("Text", longNeedle.c_str()));
    EXPECT_EQ(h.Pos(Buff::kSelStart), 3);
    EXPECT_EQ(h.Pos(Buff::kSelEnd), 3 + int32(longNeedle.size()));
}

TEST(BlockConcurrentTest, CopyLongerThanTheTransferBuffer)
{
    // Running numbers make the text differ from place to place, so a chunk that is lost, repeated
    // or out of order changes the result. In a text of one letter, swapped chunks would go unseen.
    std::string text;
    for (int i = 0; text.size() < 700000; i++)
        text += std::to_string(i) + " ";
    DocHarness h(text, 1);
    h.SetPlace(Buff::kSelStart, 1);
    h.SetPlace(Buff::kSelEnd, int32(text.size()) + 1);
    h.Send(B_COPY);
    EXPECT_EQ(ClipboardText(), text);
    EXPECT_EQ(h.window->Statuses(), std::vector<std::string>{std::to_string(text.size()) + " bytes Copied"});
}

// Only the first 800 bytes of a longer selection give way to the new text. Of 1000, 200 stay
// behind NEW; of 801, one. The cursor ends behind NEW, at 2 + 3 = 5.
TEST(BlockConcurrentTest, ReplaceTakesAtMost800Bytes)
{
    // A selection of length bytes between '<' and '>'; what is left of it behind the new text.
    struct Case { int32 length, left; } cases[] = {{1000, 200}, {801, 1}, {800, 0}, {799, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(size_t(c.length), 'r');
        DocHarness h("<" + text + ">", 1);
        h.SetPlace(Buff::kSelStart, 2);
        h.SetPlace(Buff::kSelEnd, 2 + c.length);
        h.Send(Msg(CMD_REPLACE).Str("Text", "NEW"));
        EXPECT_EQ(h.Text(), "<NEW" + std::string(size_t(c.left), 'r') + ">");
        EXPECT_EQ(h.Pos(Buff::kCursor), 5);
    }
}

TEST(BlockConcurrentTest, FindSelectionSendsAtMost250Bytes)
{
    std::string text(300, 's');
    text[0] = 'S';
    DocHarness h(text, 1);
    const int32 beeps = beep_count();
    h.Send(CMD_FIND_SELECTION);
    EXPECT_EQ(beep_count() - beeps, 1);  // nothing selected
    h.SetPlace(Buff::kSelStart, 1);
    h.SetPlace(Buff::kSelEnd, 301);
    h.Send(CMD_FIND_SELECTION);
    // One message after two commands: the first, with nothing selected, beeped and sent no search.
    ASSERT_EQ(h.window->Count(MSG_SET_SEARCH), 1);
    for (const BMessage &m : h.window->Received()) {
        const char *search = nullptr;
        if (m.what == MSG_SET_SEARCH) {
            ASSERT_EQ(m.FindString(FIELD_TEXT, &search), B_OK);
            EXPECT_EQ(std::string(search), text.substr(0, 250));
        }
    }
}

// Data in the paste message wins over the clipboard, which holds board at the same time. The
// second paste carries none, so board comes from the clipboard and lands behind own, where the
// first paste left the cursor.
TEST(BlockConcurrentTest, PasteTakesTheMessagesOwnDataFirst)
{
    SetClipboardText("board");
    DocHarness h("[]", 2);
    BMessage own(B_PASTE);
    own.AddData(CLIPBOARD_TEXT, B_MIME_TYPE, "own", 3);
    h.Send(own);
    EXPECT_EQ(h.Text(), "[own]");
    h.Send(B_PASTE);
    EXPECT_EQ(h.Text(), "[ownboard]");

    // Clear and Commit need the lock held, and Commit is what publishes the emptied clipboard. The
    // paste then finds no text, leaves the document alone and beeps once.
    be_clipboard->Lock();
    be_clipboard->Clear();
    be_clipboard->Commit();
    be_clipboard->Unlock();
    const int32 beeps = beep_count();
    h.Send(B_PASTE);
    EXPECT_EQ(h.Text(), "[ownboard]");
    EXPECT_EQ(beep_count() - beeps, 1);
}

TEST(BlockConcurrentTest, LargePastesLandLikeShortOnes)
{
    // Short pastes go in 64 bytes at a time, long ones as one block: the cursor ends after the
    // text either way, the line breaks count, and one undo takes the paste away again.
    for (size_t length : {size_t(10), size_t(255), size_t(256), size_t(5000), size_t(600000)}) {
        SCOPED_TRACE(length);
        // The literal's eight bytes repeat, so length 10 gives abc, CR, LF, tab, é and ab. Length
        // 255 ends on index 6, the first byte of é, so a character is cut in two.
        std::string block;
        for (size_t k = 0; k < length; k++)
            block += "abc\r\n\t\xc3\xa9"[k % 8];
        DocHarness h("[]\nend", 2);
        BMessage paste(B_PASTE);
        paste.AddData(CLIPBOARD_TEXT, B_MIME_TYPE, block.data(), ssize_t(block.size()));
        h.Send(paste);
        EXPECT_TRUE(h.Text() == "[" + block + "]\nend");
        EXPECT_EQ(h.Pos(Buff::kCursor), 2 + int32(length));
        // CR and LF count separately, so a pair makes two breaks. For length 10 that is 2
        // sentinels, CR, LF and the break before end, 5 in all.
        int32 breaks = 2;  // the sentinels
        for (char c : "[" + block + "]\nend")
            breaks += (c == '\n' || c == '\r') ? 1 : 0;
        // The document is running here, so its tree is read under the lock, which is released
        // before the next command is sent to it.
        h.doc->Lock();
        EXPECT_EQ(h.doc->root->lines, breaks);
        h.doc->Unlock();
        h.Send(CMD_UNDO);
        EXPECT_EQ(h.Text(), "[]\nend");
        EXPECT_EQ(h.Pos(Buff::kCursor), 2);
    }
}

// The cut takes positions 5 to 8, two and its space, and puts them on the clipboard. A single undo
// brings the text back.
TEST(BlockConcurrentTest, CutIsUndoneInOneStep)
{
    DocHarness h("one two three", 1);
    h.SetPlace(Buff::kSelStart, 5);
    h.SetPlace(Buff::kSelEnd, 9);
    h.Send(B_CUT);
    EXPECT_EQ(h.Text(), "one three");
    EXPECT_EQ(ClipboardText(), "two ");
    h.Send(CMD_UNDO);
    EXPECT_EQ(h.Text(), "one two three");
}

}  // namespace
