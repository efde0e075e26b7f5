// Random sequences of commands, with hostile field values, handled by the dispatcher one by one:
// after each, the document must still be sound (both sentinels, line counts that match the bytes,
// every place inside the text, the window's cursor still there).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "messages/Messages.h"
#include "document/UBuffer.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"
#include "store/NTree.h"

namespace {

// Feeds long random command sequences to a Buff and checks its invariants after every single step.
// The test calls MessageReceived2 itself under the document's lock, so no message loop is involved
// and a failure belongs to the step just made. Within a seed the text, places and undo state carry
// over from step to step. A window record is registered before the first text goes in, because its
// cursor is one of the places checked.
std::string Whole(Buff &doc)
{
    std::string bytes(size_t(doc.Size()), '\0');
    doc.Fetch(bytes.data(), doc.Size(), 0);
    return bytes;
}

// A failed ASSERT leaves only this function, so the caller has to ask HasFatalFailure.
void ExpectSound(Buff &doc, const std::string &where)
{
    const std::string bytes = Whole(doc);
    // An empty document still holds its two sentinels; this also guards front() and back() below.
    ASSERT_GE(bytes.size(), 2u) << where;
    ASSERT_EQ(bytes.front(), '\n') << where;
    ASSERT_EQ(bytes.back(), '\n') << where;
    int32 breaks = 0;
    // Each \r and \n counts by itself, so "\r\n" adds two, and the sentinels count as well.
    for (char c : bytes)
        breaks += (c == '\n' || c == '\r') ? 1 : 0;
    ASSERT_EQ(doc.root->lines, breaks) << where;
    for (int32 i = 0; i < Buff::kPlaces; i++) {
        const int32 p = doc.Pos(i);
        // -1 marks an unset place. Otherwise a place lies between the sentinels: in "\nabc\n", of
        // size 5, from 1 to 4.
        if (p != -1) {
            ASSERT_GE(p, 1) << where << ", place " << i;
            ASSERT_LE(p, doc.Size() - 1) << where << ", place " << i;
        }
    }
    ASSERT_GE(doc.Pos(Buff::kCursor), 1) << where << ": the cursor is gone";
}

TEST(RandomCommands, KeepTheDocumentSound)
{
    const uint32 codes[] = {
        MSG_GO_TOP, MSG_GO_BOTTOM, MSG_LINE_UP, MSG_LINE_DOWN, MSG_CHAR_LEFT, MSG_CHAR_RIGHT,
        MSG_PAGE_UP, MSG_PAGE_DOWN, MSG_LINE_START, MSG_LINE_END, MSG_PLACE, MSG_BACKSPACE,
        MSG_DELETE, CMD_FIND_BACKWARD, CMD_FIND_FORWARD, CMD_REPLACE, MSG_INSERT_TEXT,
        MSG_MARK_START, MSG_MARK_END, CMD_RESET_ERRORS, CMD_DESELECT_ALL, CMD_INDENT, CMD_UNDENT,
        CMD_QUOTE, CMD_UNQUOTE, CMD_UNDO, MSG_REDO, CMD_KILL, MSG_CUT_LINE, MSG_COPY_LINE,
        MSG_GOTO_LINE_NUMBER, MSG_GOTO_POSITION, MSG_NEWLINE, B_CUT, B_COPY, B_PASTE, B_SELECT_ALL,
    };
    const char *texts[] = {"a", "\t", ">", "\r", "\r\n", "x\ny", "\xc3\xa9", "  ", "ab\rcd"};
    // The extremes overflow int32 if a handler adds to them before clamping.
    const int32 numbers[] = {-1, 0, 1, 2, 3, 7, 40, 1000, -1000000, 2147483647, -2147483647};

    for (uint32 seed = 1; seed <= 20; seed++) {
        std::mt19937 random(seed);
        Buff *doc = new Buff();
        WinStats record = {};
        record.win = nullptr;
        record.cursor = Buff::kCursor;
        record.page = 3;
        record.port = -1;
        record.view = int32(seed % 4);  // the hex dump moves by rows of eight
        record.dir = int32(seed % 5);   // every typing direction
        doc->Register(&record);
        doc->AddChar(Buff::kCursor, "one\n\ttwo\n>three\r\nfour", 21, 0);
        for (int step = 0; step < 400; step++) {
            const uint32 code = codes[random() % (sizeof codes / sizeof codes[0])];
            BMessage message(code);
            // About half the messages carry no text, so handlers also meet the missing field.
            if (random() % 2 != 0)
                message.AddString(FIELD_TEXT, texts[random() % (sizeof texts / sizeof texts[0])]);
            const int32 a = numbers[random() % (sizeof numbers / sizeof numbers[0])];
            // One time in three the place is 0 to 63, near this short text; otherwise it repeats
            // the value of FIELD_POS.
            const int32 b = random() % 3 == 0 ? int32(random() % 64) : a;
            message.AddInt32(FIELD_PLACE, b);
            message.AddInt32(FIELD_POS, a);
            message.AddInt32(FIELD_CODE, int32(random() % 8));
            message.AddInt32(FIELD_SHIFT, int32(random() % 4));
            doc->Lock();
            doc->MessageReceived2(&message);
            doc->Unlock();
            // The seed fixes the whole sequence, so seed and step are enough to replay a failure.
            ExpectSound(*doc, "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                                  ", code " + std::to_string(code));
            if (HasFatalFailure()) {
                delete doc;
                return;
            }
        }
        doc->DeRegister(&record);
        delete doc;
    }
}

}  // namespace
