// The dispatcher driven through real messages posted to a running document, with a stand-in
// window that records what the document posts and a port that records the notifications.

#include "support/DocHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/Messages.h"
#include "kit/app/Beep.h"
#include "kit/app/Clipboard.h"
#include "tests/support/ClipboardText.h"
#include "kit/kernel/OS.h"

namespace {

// "alpha" is 1..5, its line end 6, "beta" 7..10, line end 11, "gamma" 12..16, the sentinel 17.
const char kText[] = "alpha\nbeta\ngamma";

// One row of the command table: the document's state before a single message, the message, and
// what must be seen afterwards. A row describes the whole visible effect, so a command that also
// moves the selection, posts an extra status or beeps fails its row even when the text comes out
// right.
struct Case {
    const char *name;
    const char *text;
    int32 cursor, selA, selB;  // -1: no place
    Msg message;
    // With null the text is compared with the row's own starting text, so rows that only move a
    // place also prove that the bytes were left alone.
    const char *wantText;      // null: unchanged
    int32 wantCursor, wantSelA, wantSelB;
    std::vector<std::string> statuses;
    int beeps;
    int32 notify;              // the code the view's port gets; 0 for none
    const char *wantClip;      // null: not looked at
};

const Case kCases[] = {
    {"right", kText, 1, -1, -1, Msg(MSG_CHAR_RIGHT), nullptr, 2, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"left at the start stays", kText, 1, -1, -1, Msg(MSG_CHAR_LEFT), nullptr, 1, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"down keeps the column", kText, 3, -1, -1, Msg(MSG_LINE_DOWN), nullptr, 9, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"top keeps the column", kText, 14, -1, -1, Msg(MSG_GO_TOP), nullptr, 3, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"bottom reaches the end", kText, 1, -1, -1, Msg(MSG_GO_BOTTOM), nullptr, 17, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"line end", kText, 2, -1, -1, Msg(MSG_LINE_END), nullptr, 6, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"line start", kText, 9, -1, -1, Msg(MSG_LINE_START), nullptr, 7, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"place cursor only", kText, 1, -1, -1, Msg(MSG_PLACE).Int("Place", 9).Int("Code", 4), nullptr, 9, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"place both ends", kText, 1, -1, -1, Msg(MSG_PLACE).Int("Place", 9).Int("Code", 3), nullptr, 1, 9, 9, {}, 0, PORT_CHANGED, nullptr},
    {"place without code moves all", kText, 1, -1, -1, Msg(MSG_PLACE).Int("Place", 9), nullptr, 9, 9, 9, {}, 0, PORT_CHANGED, nullptr},
    {"place without place clamps to 1", kText, 5, -1, -1, Msg(MSG_PLACE).Int("Code", 4), nullptr, 1, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"place at -1 moves the places to 1", kText, 5, 2, 3, Msg(MSG_PLACE).Int("Place", -1), nullptr, 1, 1, 1, {}, 0, PORT_CHANGED, nullptr},
    {"type", kText, 6, -1, -1, Msg(MSG_INSERT_TEXT).Str("Text", "!"), "alpha!\nbeta\ngamma", 7, -1, -1, {}, 0, PORT_CHANGED, nullptr},
    {"newline", kText, 6, -1, -1, Msg(MSG_NEWLINE), "alpha\n\nbeta\ngamma", 7, -1, -1, {}, 0, PORT_RELAYOUT, nullptr},
    {"backspace", kText, 3, -1, -1, Msg(MSG_BACKSPACE), "apha\nbeta\ngamma", 2, -1, -1, {}, 0, PORT_CHANGED, nullptr},
    {"backspace at 1 removes nothing", kText, 1, -1, -1, Msg(MSG_BACKSPACE), kText, 1, -1, -1, {}, 0, PORT_CHANGED, nullptr},
    {"delete", kText, 1, -1, -1, Msg(MSG_DELETE), "lpha\nbeta\ngamma", 1, -1, -1, {}, 0, PORT_CHANGED, nullptr},
    {"delete joins lines", kText, 6, -1, -1, Msg(MSG_DELETE), "alphabeta\ngamma", 6, -1, -1, {}, 0, PORT_RELAYOUT, nullptr},
    {"mark start", kText, 3, -1, -1, Msg(MSG_MARK_START), nullptr, 3, 3, -1, {}, 0, PORT_CHANGED, nullptr},
    {"mark end", kText, 8, 2, -1, Msg(MSG_MARK_END), nullptr, 8, 2, 8, {}, 0, PORT_CHANGED, nullptr},
    {"deselect", kText, 1, 2, 5, Msg(CMD_DESELECT_ALL), nullptr, 1, -1, -1, {}, 0, PORT_CHANGED, nullptr},
    {"select all", kText, 3, -1, -1, Msg(B_SELECT_ALL), nullptr, 3, 1, 17, {}, 0, PORT_CHANGED, nullptr},
    {"kill", kText, 1, 7, 1, Msg(CMD_KILL), "beta\ngamma", 1, -1, -1, {"6 bytes Removed"}, 0, PORT_RELAYOUT, nullptr},
    {"kill without selection", kText, 1, -1, -1, Msg(CMD_KILL), kText, 1, -1, -1, {"Nothing to Remove"}, 0, 0, nullptr},
    {"copy one byte", kText, 1, 2, 3, Msg(B_COPY), kText, 1, 2, 3, {"1 byte Copied"}, 0, 0, "l"},
    {"copy without selection", kText, 1, -1, -1, Msg(B_COPY), kText, 1, -1, -1, {"Nothing to Copy"}, 0, 0, nullptr},
    {"cut", kText, 1, 4, 1, Msg(B_CUT), "ha\nbeta\ngamma", 1, -1, -1, {"3 bytes Cut"}, 0, PORT_CHANGED, "alp"},
    {"cut of an empty selection", kText, 1, 3, 3, Msg(B_CUT), kText, 1, 3, 3, {"Nothing to Cut"}, 0, 0, nullptr},
    {"copy line", kText, 8, -1, -1, Msg(MSG_COPY_LINE), kText, 8, -1, -1, {"5 bytes Copied"}, 0, 0, "beta\n"},
    {"cut last line leaves the sentinel", kText, 13, 2, 3, Msg(MSG_CUT_LINE), "alpha\nbeta\n", 12, 2, 3, {"5 bytes Cut"}, 0, PORT_CHANGED, "gamma"},
    {"copy of an empty line", "a\n\nb", 3, -1, -1, Msg(MSG_COPY_LINE), "a\n\nb", 3, -1, -1, {"1 byte Copied"}, 0, 0, "\n"},
    {"paste", kText, 6, -1, -1, Msg(B_PASTE), "alphaCLIP\nbeta\ngamma", 10, -1, -1, {}, 0, PORT_CHANGED, nullptr},
    {"goto line 2", kText, 1, -1, -1, Msg(MSG_GOTO_LINE_NUMBER).Int("Pos", 2), nullptr, 7, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"goto line 1", kText, 9, -1, -1, Msg(MSG_GOTO_LINE_NUMBER).Int("Pos", 1), nullptr, 1, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"goto line after the last", kText, 1, -1, -1, Msg(MSG_GOTO_LINE_NUMBER).Int("Pos", 4), nullptr, 17, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"goto line 0 beeps", kText, 5, -1, -1, Msg(MSG_GOTO_LINE_NUMBER).Int("Pos", 0), nullptr, 5, -1, -1, {}, 1, PORT_MOVED, nullptr},
    {"goto line beyond beeps", kText, 5, -1, -1, Msg(MSG_GOTO_LINE_NUMBER).Int("Pos", 5), nullptr, 5, -1, -1, {}, 1, PORT_MOVED, nullptr},
    {"goto position", kText, 1, -1, -1, Msg(MSG_GOTO_POSITION).Int("Pos", 9), nullptr, 9, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"goto position 0 stays", kText, 4, -1, -1, Msg(MSG_GOTO_POSITION).Int("Pos", 0), nullptr, 4, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"goto position -1 goes to 1", kText, 4, -1, -1, Msg(MSG_GOTO_POSITION).Int("Pos", -1), nullptr, 1, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"goto position past the end clamps", kText, 4, -1, -1, Msg(MSG_GOTO_POSITION).Int("Pos", 1000), nullptr, 17, -1, -1, {}, 0, PORT_MOVED, nullptr},
    {"find forward", kText, 1, -1, -1, Msg(CMD_FIND_FORWARD).Str("Text", "BETA"), kText, 7, 7, 11, {"Found"}, 0, PORT_CHANGED, nullptr},
    {"find not found", kText, 1, 2, 3, Msg(CMD_FIND_FORWARD).Str("Text", "delta"), kText, 1, 2, 3, {"Not Found"}, 1, 0, nullptr},
    {"replace without selection", kText, 1, -1, -1, Msg(CMD_REPLACE).Str("Text", "x"), kText, 1, -1, -1, {"No Selection To Replace"}, 1, 0, nullptr},
    {"replace", kText, 1, 7, 11, Msg(CMD_REPLACE).Str("Text", "BE"), "alpha\nBE\ngamma", 9, 9, 9, {"Replaced"}, 0, PORT_CHANGED, nullptr},
    {"indent", kText, 3, -1, -1, Msg(CMD_INDENT), "\talpha\nbeta\ngamma", 4, -1, -1, {}, 0, PORT_CHANGED, nullptr},
    {"reset errors", kText, 1, -1, -1, Msg(CMD_RESET_ERRORS), nullptr, 1, -1, -1, {}, 0, 0, nullptr},
    {"interrupt with nothing running", kText, 1, -1, -1, Msg(MSG_INTERRUPT), nullptr, 1, -1, -1, {}, 0, 0, nullptr},
    {"save without a file", kText, 1, -1, -1, Msg(CMD_SAVE), nullptr, 1, -1, -1, {"Couldn't Open File"}, 0, 0, nullptr},
};

TEST(DispatchConcurrentTest, CommandTable)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // Filled again for each row, because the copy and cut rows leave their own text on the
        // clipboard and the paste row expects to insert exactly "CLIP".
        SetClipboardText("CLIP");
        DocHarness h(c.text, c.cursor);
        h.SetPlace(Buff::kSelStart, c.selA);
        h.SetPlace(Buff::kSelEnd, c.selB);
        // The result is dropped on purpose: whatever building the document and setting its places
        // has posted must not be counted as the command's own notification, above all in rows that
        // want none.
        h.Notifications();
        // The counter runs on from row to row, so only the difference around the message says how
        // often this command beeped.
        const int32 beeps = beep_count();
        h.Send(c.message);
        EXPECT_EQ(h.Text(), c.wantText != nullptr ? c.wantText : c.text);
        EXPECT_EQ(h.Pos(Buff::kCursor), c.wantCursor);
        EXPECT_EQ(h.Pos(Buff::kSelStart), c.wantSelA);
        EXPECT_EQ(h.Pos(Buff::kSelEnd), c.wantSelB);
        // The whole list is compared, in order, so a surplus status fails as well as a missing
        // one.
        EXPECT_EQ(h.window->Statuses(), c.statuses);
        EXPECT_EQ(beep_count() - beeps, c.beeps);
        std::vector<Notification> notes = h.Notifications();
        if (c.notify == 0) {
            EXPECT_TRUE(notes.empty());
        } else {
            // back() on an empty vector is undefined, so this has to stop the test instead of just
            // noting the failure. It ends the whole table, and the rows after the failing one are
            // not run.
            ASSERT_FALSE(notes.empty());
            // Only the last notification is looked at here, so a command that sends several passes
            // if it finishes with the right code. That there is exactly one is checked for a few
            // edits in NotifiedRangeCoversTheEdit.
            EXPECT_EQ(notes.back().code, c.notify);
            EXPECT_EQ(notes.back().actor, Buff::kCursor);
        }
        if (c.wantClip != nullptr) {
            EXPECT_EQ(ClipboardText(), c.wantClip);
        }
    }
}

// Complements the kill rows of the table with the document's changed field. Ends 5 and 3 remove
// bytes 3 and 4, "ph", which turns "alpha" into "ala" and marks the document; ends 3 and 3 enclose
// nothing and must leave it unmarked.
TEST(DispatchConcurrentTest, KillChangesTheModifiedStateOnlyWhenItRemoves)
{
    struct Case {
        const char *name;
        int32 selA, selB;
        const char *wantText, *status;
        bool modified;
    } cases[] = {
        {"an empty selection", 3, 3, kText, "Nothing to Remove", false},
        {"a selection of two bytes", 5, 3, "ala\nbeta\ngamma", "2 bytes Removed", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h(kText, 1);
        h.SetPlace(Buff::kSelStart, c.selA);
        h.SetPlace(Buff::kSelEnd, c.selB);
        h.Send(CMD_KILL);
        EXPECT_EQ(h.Text(), c.wantText);
        EXPECT_EQ(h.window->Statuses(), std::vector<std::string>{c.status});
        // Both cases drop the selection, even the one that removes nothing. Cutting an empty
        // selection differs: its row in the command table keeps both ends at 3.
        EXPECT_EQ(h.Pos(Buff::kSelStart), -1);
        EXPECT_EQ(h.Pos(Buff::kSelEnd), -1);
        // The document runs in its own loop, so its field is copied under the lock and compared
        // only after the lock is released.
        h.doc->Lock();
        const bool modified = h.doc->changed != 0;
        h.doc->Unlock();
        EXPECT_EQ(modified, c.modified);
    }
}

TEST(DispatchConcurrentTest, NotifiedRangeCoversTheEdit)
{
    // The one notification's range must reach from the first changed byte to the last.
    struct Case {
        const char *name;
        int32 cursor, selA, selB;
        Msg message;
        int32 lo, hi;  // the changed range: the notified one must cover it
    } cases[] = {
        {"typing", 7, -1, -1, Msg(MSG_INSERT_TEXT).Str("Text", "xyz"), 7, 10},
        // "\tbeta" and "\tgamma": line 2 starts at 7, line 3 at 13 after the first tab.
        {"indent of lines 2 and 3", 1, 8, 13, Msg(CMD_INDENT), 7, 14},
        {"quote of line 3", 12, -1, -1, Msg(CMD_QUOTE), 12, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h(kText, c.cursor);
        h.SetPlace(Buff::kSelStart, c.selA);
        h.SetPlace(Buff::kSelEnd, c.selB);
        h.Notifications();
        h.Send(c.message);
        std::vector<Notification> notes = h.Notifications();
        // Both a guard for the index below and a rule of its own: an indent over two lines must be
        // announced once, not once per line.
        ASSERT_EQ(notes.size(), 1u);
        // A wider range than needed is accepted; one that leaves out a changed byte is not.
        EXPECT_LE(notes[0].lo, c.lo);
        EXPECT_GE(notes[0].hi, c.hi);
        EXPECT_LE(notes[0].lo, notes[0].hi);
    }
}

TEST(DispatchConcurrentTest, ShiftSequencesSelect)
{
    DocHarness h(kText, 2);
    // The first key has SHIFT_HELD alone and so anchors a selection at the old cursor, 2. The next
    // two also carry SHIFT_CONTINUES and only extend it, taking the cursor and the selection's end
    // through 4 to 5.
    const int32 shifts[] = {SHIFT_HELD, SHIFT_HELD | SHIFT_CONTINUES, SHIFT_HELD | SHIFT_CONTINUES};
    for (int32 s : shifts)
        h.Send(Msg(MSG_CHAR_RIGHT).Int("Shift", s));
    EXPECT_EQ(h.Pos(Buff::kSelStart), 2);
    EXPECT_EQ(h.Pos(Buff::kSelEnd), 5);
    EXPECT_EQ(h.Pos(Buff::kCursor), 5);
    // Shift released on this key: the cursor moves, the selection stays.
    h.Send(Msg(MSG_CHAR_RIGHT).Int("Shift", SHIFT_CONTINUES));
    EXPECT_EQ(h.Pos(Buff::kCursor), 6);
    EXPECT_EQ(h.Pos(Buff::kSelEnd), 5);
    // A new shifted key starts a new selection at the cursor.
    h.Send(Msg(MSG_LINE_DOWN).Int("Shift", SHIFT_HELD));
    // The new anchor is the cursor's place before the move, 6, and the earlier selection from 2 to
    // 5 is replaced.
    EXPECT_EQ(h.Pos(Buff::kSelStart), 6);
    EXPECT_EQ(h.Pos(Buff::kSelEnd), h.Pos(Buff::kCursor));
}

TEST(DispatchConcurrentTest, PageDownMovesByTheRecordsPage)
{
    std::string text;
    for (int i = 0; i < 15; i++)
        text += "line " + std::to_string(i) + "\n";
    // The last argument is the page height in lines. From place 3 the cursor goes ten lines down,
    // to 1 + 70 + 2 = 73, and the page up must bring it back to 3.
    DocHarness h(text, 3, 10);
    h.Send(MSG_PAGE_DOWN);
    // Line 11 starts at 1 + 10 lines of 7 bytes; the column (3) is kept.
    EXPECT_EQ(h.Pos(Buff::kCursor), 1 + 10 * 7 + 2);
    h.Send(MSG_PAGE_UP);
    EXPECT_EQ(h.Pos(Buff::kCursor), 3);
}

TEST(DispatchConcurrentTest, UnregisteredWindowUsesTheNewestRecordsCursor)
{
    DocHarness h(kText, 1);
    // A second registered window edits with cursor 144.
    StandInWindow *other = new StandInWindow;
    other->Run();
    WinStats second{other, 0, 10, 2, 144, h.port, 0, 0};
    h.doc->Register(&second);
    // Place 12 is the start of "gamma", well away from the first window's cursor at 1, so the spot
    // where the "#" appears tells which cursor was used.
    h.SetPlace(144, 12);
    // A message naming a window that is not registered acts on the newest record: cursor 144.
    StandInWindow *stranger = new StandInWindow;
    stranger->Run();
    BMessage typing(MSG_INSERT_TEXT);
    typing.AddString(FIELD_TEXT, "#");
    typing.AddPointer(FIELD_OWIN, stranger);
    // Posted by hand because the message must name the stranger as its window. Posting only queues
    // it, hence the Sync() before the checks.
    ASSERT_EQ(h.doc->PostMessage(&typing), B_OK);
    h.Sync();
    EXPECT_EQ(h.Text(), "alpha\nbeta\n#gamma");
    // The cursor that typed moves past its byte, from 12 to 13, while the other window's cursor,
    // which lies before the insertion, stays at 1.
    EXPECT_EQ(h.Pos(144), 13);
    EXPECT_EQ(h.Pos(Buff::kCursor), 1);
    // The record is a local that points to the other window, and the harness, declared earlier, is
    // destroyed after it. It must therefore leave the registry before that window quits and before
    // this function returns.
    h.doc->DeRegister(&second);
    other->Quit();
    stranger->Quit();
}

TEST(DispatchConcurrentTest, UnknownCodes)
{
    DocHarness h(kText, 1);
    // With "OWin": passed on to that window unchanged.
    h.Send(Msg(0x402).Int("Shift", 1));
    std::vector<BMessage> got = h.window->Received();
    // Without this check, size() - 2 would wrap around for a shorter list. The forwarded message
    // is expected second from the end, as one more message reaches the window after it.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2].what, 0x402u);
    int32 shift = 0;
    EXPECT_EQ(got[got.size() - 2].FindInt32(FIELD_SHIFT, &shift), B_OK);
    EXPECT_EQ(shift, 1);

    // Without: a dump on standard output and nothing else.
    h.window->Clear();
    testing::internal::CaptureStdout();
    h.Send(Msg(0x403), true);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind() with position 0 can match only at the very start, so this tests the first line of
    // the dump and leaves the rest open.
    EXPECT_EQ(out.rfind("unknown Buff message..\n", 0), 0u) << out;
    EXPECT_EQ(h.window->Count(0x403), 0);
    EXPECT_EQ(h.Text(), kText);
}

TEST(DispatchConcurrentTest, BurstOfTypingIsHandledInOneLockHold)
{
    DocHarness h("", 1);
    // Hold the document while the burst is queued, so it is all waiting when the loop starts.
    h.doc->Lock();
    std::string want;
    for (int i = 0; i < 50; i++) {
        char text[2] = {char('a' + i % 26), 0};
        want += text;
        BMessage typing(MSG_INSERT_TEXT);
        typing.AddString(FIELD_TEXT, text);
        typing.AddPointer(FIELD_OWIN, h.window);
        ASSERT_EQ(h.doc->PostMessage(&typing), B_OK);
    }
    h.doc->Unlock();
    // The first notification is written while the document still holds its lock for the batch:
    // once the lock can be had again, every key of the burst must be in, in order.
    int32 code = 0;
    int32 body[3];
    // Waits up to ten seconds, given in microseconds, for the first notification. Its code and
    // body are not examined; only the moment of its arrival matters.
    ASSERT_GE(read_port_etc(h.port, &code, body, sizeof body, B_RELATIVE_TIMEOUT, 10000000), 0);
    // Deliberately read before any Sync(): if the document released its lock between keys, a mere
    // beginning of the burst, such as "abc", could show up here.
    EXPECT_EQ(h.Text(), want);
    h.Sync();
    // Checked again once the queue has been worked off, so that a key handled late or twice is
    // noticed too.
    EXPECT_EQ(h.Text(), want);
}

TEST(DispatchConcurrentTest, UndoAndRedoOfTyping)
{
    DocHarness h("", 1);
    // Each letter is sent as a message of its own, and one undo must take back just the last of
    // them, so typing sent this way is not merged into a single step.
    for (const char *t : {"a", "b", "c"})
        h.Send(Msg(MSG_INSERT_TEXT).Str("Text", t));
    EXPECT_EQ(h.Text(), "abc");
    h.Send(CMD_UNDO);
    EXPECT_EQ(h.Text(), "ab");
    h.Send(MSG_REDO);
    EXPECT_EQ(h.Text(), "abc");
}

}  // namespace
