// The document core: a new document, the place table, the editing primitives, cursor movement,
// window registration and change notification.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>
#include <cstring>
#include <string>

#include "messages/Messages.h"
#include "document/PortCourier.h"
#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/kernel/OS.h"
#include "store/NTree.h"
#include "store/NTreePool.h"
#include "store/zr_list.h"
#include "support/DocTest.h"

using namespace docfixture;

namespace {

// Puts the bytes into a new document without history, as a load does, and the cursor at 1.
DocPtr DocWith(const std::string &bytes)
{
    DocPtr doc = NewDoc();
    doc->recording = 0;
    doc->AddChar(Buff::kCursor, bytes.data(), (int32)bytes.size(), 0);
    doc->recording = 1;
    doc->MoveTo(Buff::kCursor, 1);
    doc->Change(0);
    return doc;
}

TEST(DocumentCore, NewDocumentIsEmptyCleanAndNumbered)
{
    DocPtr first = NewDoc();
    DocPtr second = NewDoc();
    EXPECT_EQ(first->Size(), 2);
    EXPECT_EQ(first->root->lines - 1, 1);  // one line
    EXPECT_EQ(first->Pos(Buff::kCursor), 1);
    EXPECT_EQ(first->changed, 0);
    EXPECT_EQ(first->undo->count, 0);
    EXPECT_EQ(first->Priority(), 10);
    EXPECT_EQ(first->PortCapacity(), 100);

    int number = 0;
    ASSERT_EQ(sscanf(first->Name(), "Document %d", &number), 1) << first->Name();
    EXPECT_EQ(std::string(second->Name()), "Document " + std::to_string(number + 1));
}

TEST(DocumentCore, MoveToClampsCreatesAndDeletes)
{
    DocPtr doc = DocWith("abc");  // Size 5
    struct Case {
        int32 asked;
        int32 got;
    } cases[] = {{0, 1}, {-7, 1}, {3, 3}, {4, 4}, {5, 4}, {5 + 5, 4}};
    for (const Case &c : cases) {
        doc->MoveTo(Buff::kSelStart, c.asked);
        EXPECT_EQ(doc->Pos(Buff::kSelStart), c.got) << c.asked;
    }
    doc->MoveTo(Buff::kSelStart, -1);
    EXPECT_EQ(doc->place[Buff::kSelStart], nullptr);
    EXPECT_EQ(doc->Pos(Buff::kSelStart), -1);
    EXPECT_EQ(doc->Pos(257), -1);
    EXPECT_EQ(doc->Pos(Buff::kErrorPoint), -1);
}

TEST(DocumentCore, VersionStampSkipsCursorsAndViewLimits)
{
    DocPtr doc = DocWith("abcdef");
    struct Case {
        int32 index;
        bool bumps;
    } cases[] = {{128, false}, {140, false}, {144, false}, {152, false}, {156, false},
                 {160, false}, {255, false}, {0, true},    {129, true},  {141, true},
                 {142, true},  {143, true},  {159, true},  {256, true}};
    for (const Case &c : cases) {
        int32 before = doc->Now();
        doc->MoveTo(c.index, 3);
        EXPECT_EQ(doc->Now() != before, c.bumps) << c.index;
    }
}

TEST(DocumentCore, AddCharFeedsTheTreeInChunksOfSixtyFour)
{
    DocPtr doc = DocWith("ab");
    doc->MoveTo(Buff::kCursor, 2);
    std::string text;
    for (int i = 0; i < 200; i++)
        text += (char)('A' + i % 26);
    int32 records = doc->undo->count;
    int32 before = doc->Now();

    EXPECT_EQ(doc->AddChar(Buff::kCursor, text.data(), 200, 0), 200);
    EXPECT_EQ(Text(*doc), "a" + text + "b");
    EXPECT_EQ(doc->Pos(Buff::kCursor), 202);  // behind the new bytes
    // Four chunks (64, 64, 64, 8), each bumping the stamp once and once more for Change.
    EXPECT_EQ(doc->Now() - before, 8);
    ASSERT_EQ(doc->undo->count, records + 1);
    UndoOp *op = static_cast<UndoOp *>(doc->undo->ItemV(records));
    EXPECT_EQ(op->kind, 0);
    EXPECT_EQ(op->pos, 2);
    EXPECT_EQ(op->size, 202);
    EXPECT_NE(doc->changed, 0);
}

TEST(DocumentCore, AddCharMissingPlaceIsCreatedAtOne)
{
    DocPtr doc = DocWith("xyz");
    EXPECT_EQ(doc->AddChar(Buff::kErrorPoint, "Q", 1, 0), 1);
    EXPECT_EQ(Text(*doc), "Qxyz");
    EXPECT_EQ(doc->AddChar(Buff::kCursor, "", 0, 0), 0);
    EXPECT_EQ(doc->AddChar(Buff::kCursor, "abc", -1, 0), 0);
    EXPECT_EQ(Text(*doc), "Qxyz");
}

TEST(DocumentCore, TypingDirections)
{
    // Typed at line 2, column 2.
    struct Case {
        int32 direction;
        int32 cursor;  // where the cursor ends
    } cases[] = {
        {0, 7},   // behind the new character
        {1, 11},  // one line down, same column: "x|yz"
        {2, 2},   // one line up, same column: "a|bc"
        {3, 5},   // one column left of the new character: the line's start
        {4, 6},   // stays in front of the new character
    };
    for (const Case &c : cases) {
        DocPtr doc = DocWith("abc\ndef\nxyz\n");
        doc->MoveTo(Buff::kCursor, 6);
        doc->AddChar(Buff::kCursor, "Q", 1, c.direction);
        EXPECT_EQ(Text(*doc), "abc\ndQef\nxyz\n");
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.cursor) << c.direction;
    }
}

TEST(DocumentCore, DeletingCharacters)
{
    struct Case {
        const char *text;
        int32 cursor;
        int32 step;
        const char *after;
        int32 cursorAfter;
    } cases[] = {
        {"abc", 1, -1, "abc", 1},                 // backspace at the start removes nothing
        {"abc", 4, 1, "abc", 4},                  // delete at the end removes nothing
        {"abc", 3, -1, "ac", 2},
        {"abc", 2, 1, "ac", 2},
        {"a\xC3\xA9z", 4, -1, "az", 2},           // a whole UTF-8 character goes at once
        {"a\xC3\xA9z", 2, 1, "az", 2},
        {"a\tz", 3, -1, "az", 2},                 // and a tab
        {"a\nz", 3, -1, "az", 2},                 // backspace at a line start joins the lines
    };
    for (const Case &c : cases) {
        DocPtr doc = DocWith(c.text);
        doc->MoveTo(Buff::kCursor, c.cursor);
        int32 records = doc->undo->count;
        doc->MyDelChar(Buff::kCursor, c.step, 0);
        EXPECT_EQ(Text(*doc), c.after) << c.text << " " << c.step;
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.cursorAfter) << c.text << " " << c.step;
        bool removed = strcmp(c.text, c.after) != 0;
        EXPECT_EQ(doc->changed != 0, removed) << c.text;
        EXPECT_EQ(doc->undo->count, records + (removed ? 1 : 0)) << c.text;
    }
}

TEST(DocumentCore, DeletingInATypingDirectionMovesTheCursorOn)
{
    // Line 2 column 2 ("d|ef"). After the removal the cursor moves one line down (direction 1)
    // or up (direction 2), one column to the right after a backspace and none after a delete.
    struct Case {
        int32 step, direction;
        const char *after;
        int32 cursor;
    } cases[] = {
        {-1, 0, "abc\nef\nxyz\n", 5},
        {-1, 1, "abc\nef\nxyz\n", 9},  // line 3 column 2
        {-1, 2, "abc\nef\nxyz\n", 2},  // line 1 column 2
        {1, 0, "abc\ndf\nxyz\n", 6},
        {1, 1, "abc\ndf\nxyz\n", 9},   // line 3 column 2
        {1, 2, "abc\ndf\nxyz\n", 2},   // line 1 column 2
    };
    for (const Case &c : cases) {
        DocPtr doc = DocWith("abc\ndef\nxyz\n");
        doc->MoveTo(Buff::kCursor, 6);
        doc->MyDelChar(Buff::kCursor, c.step, c.direction);
        EXPECT_EQ(Text(*doc), c.after) << c.step << " " << c.direction;
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.cursor) << c.step << " " << c.direction;
    }
}

TEST(DocumentCore, RemoveClampsAndKeepsTheSentinels)
{
    struct Case {
        int32 a, b;
        int32 removed;
        const char *after;
    } cases[] = {
        {3, 3, 0, "abcdef"}, {4, 2, 0, "abcdef"}, {2, 4, 2, "adef"},
        {-5, 3, 2, "cdef"},  {5, 99, 2, "abcd"},  {0, 99, 6, ""},
        {8, 99, 0, "abcdef"},
    };
    for (const Case &c : cases) {
        DocPtr doc = DocWith("abcdef");
        EXPECT_EQ(doc->Remove(c.a, c.b), c.removed) << c.a << "," << c.b;
        EXPECT_EQ(Text(*doc), c.after) << c.a << "," << c.b;
        char ends[2] = {0, 0};
        doc->Fetch(ends, 1, 0);
        doc->Fetch(ends + 1, 1, doc->Size() - 1);
        EXPECT_EQ(ends[0], '\n');
        EXPECT_EQ(ends[1], '\n');
    }
}

TEST(DocumentCore, RemovingTheLoadPointsByteForgetsIt)
{
    // The load point is a mark that dies with its byte; the table must not keep it (ASan would
    // see the dangling place on the next Pos).
    DocPtr doc = DocWith("abcdef");
    doc->MoveTo(Buff::kLoadPoint, 3);
    doc->Remove(2, 5);
    EXPECT_EQ(doc->Pos(Buff::kLoadPoint), -1);
    doc->MoveTo(Buff::kLoadPoint, 2);
    EXPECT_EQ(doc->Pos(Buff::kLoadPoint), 2);

    // On the byte just behind the removed range, or just before it, it stays with its byte.
    for (int32 at : {5, 1}) {
        DocPtr other = DocWith("abcdef");
        other->MoveTo(Buff::kLoadPoint, at);
        other->Remove(2, 5);
        EXPECT_EQ(other->Pos(Buff::kLoadPoint), at == 5 ? 2 : 1) << at;
    }
}

TEST(DocumentCore, MovingByColumnsAndLines)
{
    // Positions: 1 '\t', 2 '\t', 3 'i' .. 8 ';', 9 LF, 10 'a', 11 'b', 12 LF, 13 LF (an empty
    // line), 14 'l' .. 17 't', 18 the final sentinel.
    const std::string text = "\t\tint x;\nab\n\nlast";
    struct Case {
        const char *what;
        int32 from, step, lines;
        int32 to;
    } cases[] = {
        {"line start from the middle goes to column 1", 5, -65536, 0, 1},
        {"line start at column 1 goes past the indent", 1, -65536, 0, 3},
        {"line end", 1, 65536, 0, 9},
        {"line end of the last line", 14, 65536, 0, 18},
        {"right at a line end goes to the next line", 9, 1, 0, 10},
        {"left at column 1 goes to the previous line's end", 10, -1, 0, 9},
        {"left at the very start stays", 1, -1, 0, 1},
        {"right steps over a tab", 1, 1, 0, 2},
        {"left steps back over a tab", 3, -1, 0, 2},
        {"down keeps the column, clamped to a shorter line", 2, 0, 1, 12},
        {"down onto an empty line", 11, 0, 1, 13},
        {"down from the last line reaches the end", 15, 0, 1, 18},
        {"up from line 1 stays on line 1", 5, 0, -1, 5},
        {"up from line 2 into a tab stops before it", 11, 0, -1, 1},
        {"many lines down stops at the end", 1, 0, 500000, 18},
        {"two lines down", 1, 0, 2, 13},
        {"two lines up from line 4", 14, 0, -2, 10},
        {"three lines down from line 2 passes the last line", 10, 0, 3, 18},
        {"many lines up stops on line 1", 15, 0, -500000, 1},
        {"up from line 3 column 1 to line 2 column 1", 13, 0, -1, 10},
    };
    for (const Case &c : cases) {
        DocPtr doc = DocWith(text);
        doc->MoveTo(Buff::kCursor, c.from);
        doc->MoveBy(Buff::kCursor, c.step, c.lines);
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.to) << c.what;
    }
}

TEST(DocumentCore, MovingAlongLinesLongerThanTheMeasureBuffer)
{
    // Line 1: 3000 'a' (1 .. 3000, its break at 3001); line 2: 3000 'b' (3002 .. 6001, break at
    // 6002); line 3: "xyz" (6003 .. 6005), the final sentinel at 6006. Columns far beyond the
    // stack buffer's kLineBytes must be as exact as near the start.
    const std::string text = std::string(3000, 'a') + "\n" + std::string(3000, 'b') + "\nxyz";
    ASSERT_GT(3000, Buff::kLineBytes);
    struct Case {
        const char *what;
        int32 from, step, lines;
        int32 to;
    } cases[] = {
        {"right far along", 2500, 1, 0, 2501},
        {"left far along", 2500, -1, 0, 2499},
        {"right just past the buffer", 2042, 1, 0, 2043},
        {"right at the line's end goes to the next line", 3001, 1, 0, 3002},
        {"line end", 2500, 65536, 0, 3001},
        {"line end from the start", 1, 65536, 0, 3001},
        {"line start", 2500, -65536, 0, 1},
        {"down keeps a far column", 2500, 0, 1, 5501},
        {"up keeps a far column", 5501, 0, -1, 2500},
        {"two lines down from a far column clamps to a short line", 2500, 0, 2, 6006},
        {"up from a short line", 6004, 0, -1, 3003},
        {"line end of a long second line", 3002, 65536, 0, 6002},
    };
    for (const Case &c : cases) {
        DocPtr doc = DocWith(text);
        doc->MoveTo(Buff::kCursor, c.from);
        doc->MoveBy(Buff::kCursor, c.step, c.lines);
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.to) << c.what;
    }

    // Backspace and delete there take one character, as anywhere.
    for (int32 step : {-1, 1}) {
        DocPtr doc = DocWith(text);
        doc->MoveTo(Buff::kCursor, 2500);
        doc->MyDelChar(Buff::kCursor, step, 0);
        EXPECT_EQ(doc->Size(), int32(text.size()) + 2 - 1) << step;
        EXPECT_EQ(doc->Pos(Buff::kCursor), step < 0 ? 2499 : 2500) << step;
    }
}

TEST(DocumentCore, LineStartOnATwoTabIndent)
{
    DocPtr doc = DocWith("\t\tx = 1;\n");
    doc->MoveTo(Buff::kCursor, 6);
    doc->MoveBy(Buff::kCursor, -65536, 0);
    EXPECT_EQ(doc->Pos(Buff::kCursor), 1);  // column 1
    doc->MoveBy(Buff::kCursor, -65536, 0);
    EXPECT_EQ(doc->Pos(Buff::kCursor), 3);  // column 9, after the indent
}

TEST(DocumentCore, MovingInUTF8Text)
{
    const std::string text = "\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC" "ab";  // "été" / "€ab"
    struct Case {
        int32 from, step, lines;
        int32 to;
    } cases[] = {
        {1, 1, 0, 3},     // over the two bytes of é
        {6, -1, 0, 4},    // back over é
        {4, 0, 1, 11},    // column 3 on line 2 is before 'b'
        {11, 0, -1, 4},
    };
    for (const Case &c : cases) {
        DocPtr doc = DocWith(text);
        doc->MoveTo(Buff::kCursor, c.from);
        doc->MoveBy(Buff::kCursor, c.step, c.lines);
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.to) << c.from << " " << c.step << " " << c.lines;
    }
}

TEST(DocumentCore, MovingInAHexDumpGoesByRowsOfEight)
{
    auto record = std::make_unique<WinStats>(WinStats{nullptr, 0, 10, 0, Buff::kCursor, -1, 0, 0});
    DocPtr doc = DocWith(std::string(40, 'x'));
    doc->curstats = record.get();  // view 0: Hex Dump
    struct Case {
        int32 from, step, lines;
        int32 to;
    } cases[] = {
        {12, -65536, 0, 9}, {12, 65536, 0, 16}, {12, 0, 1, 20}, {12, 0, -1, 4},
        {3, 0, -1, 1},      {12, 1, 0, 13},     {12, -1, 0, 11}, {40, 0, 1, 41},
    };
    for (const Case &c : cases) {
        doc->MoveTo(Buff::kCursor, c.from);
        doc->MoveBy(Buff::kCursor, c.step, c.lines);
        EXPECT_EQ(doc->Pos(Buff::kCursor), c.to) << c.from << " " << c.step << " " << c.lines;
    }
    doc->curstats = nullptr;
}

TEST(DocumentCore, MovingAMissingPlaceChangesNothing)
{
    DocPtr doc = DocWith("abc");
    doc->MoveFlat(Buff::kSelEnd, 2);
    doc->MoveBy(Buff::kSelEnd, 1, 1);
    EXPECT_EQ(doc->place[Buff::kSelEnd], nullptr);
    doc->MoveTo(Buff::kSelEnd, 2);
    doc->MoveFlat(Buff::kSelEnd, 1);
    EXPECT_EQ(doc->Pos(Buff::kSelEnd), 3);
    doc->MoveFlat(Buff::kSelEnd, 100);
    EXPECT_EQ(doc->Pos(Buff::kSelEnd), 4);
}

TEST(DocumentCore, RegisteringWindowsHandsOutPairs)
{
    DocPtr doc = NewDoc();
    StandInWindow a, b, c;
    WinStats ra = {&a, 0, 10, 2, Buff::kCursor, -1, 0, 0};
    WinStats rb = {&b, 0, 10, 2, 148, -1, 0, 0};
    WinStats rc = {&c, 0, 10, 2, Buff::kCursor, -1, 0, 0};

    EXPECT_EQ(doc->Register(nullptr), 0);
    EXPECT_EQ(doc->Register(&ra), 160);
    EXPECT_EQ(doc->Register(&ra), 160);  // again: still one record
    EXPECT_EQ(doc->stats->count, 1);
    EXPECT_EQ(doc->Register(&rb), 162);
    EXPECT_EQ(doc->Pos(148), 1);  // its cursor was created
    EXPECT_EQ(doc->WinAt(0), &b);  // the newest first
    EXPECT_EQ(doc->WinAt(1), &a);
    EXPECT_EQ(doc->WinAt(2), nullptr);

    doc->DeRegister(&ra);
    EXPECT_EQ(doc->stats->count, 1);
    EXPECT_EQ(doc->Register(&rc), 160);
    // The window keeps its own record; the document keeps a copy.
    EXPECT_EQ(ra.pair, 0);
    doc->DeRegister(&rb);
    doc->DeRegister(&rc);
    EXPECT_EQ(doc->stats->count, 0);
}

TEST(DocumentCore, EveryViewPairCanBeHandedOutOnce)
{
    DocPtr doc = NewDoc();
    std::vector<std::unique_ptr<StandInWindow>> windows;
    std::vector<int32> pairs;
    for (int i = 0; i < 49; i++) {
        windows.push_back(std::make_unique<StandInWindow>());
        WinStats record = {windows.back().get(), 0, 10, 2, Buff::kCursor, -1, 0, 0};
        pairs.push_back(doc->Register(&record));
    }
    for (int i = 0; i < 48; i++)
        EXPECT_EQ(pairs[i], 160 + 2 * i);
    EXPECT_EQ(pairs[48], 0);  // places 256 and 257 do not exist
    EXPECT_EQ(doc->stats->count, 48);
}

struct Note {
    int32 code;
    int32 lo, hi, cur;
};

bool ReadNote(port_id port, Note *note)
{
    int32 body[3] = {0, 0, 0};
    ssize_t size = read_port_etc(port, &note->code, body, sizeof(body), B_RELATIVE_TIMEOUT, 0);
    if (size != (ssize_t)sizeof(body))
        return false;
    note->lo = body[0];
    note->hi = body[1];
    note->cur = body[2];
    return true;
}

TEST(DocumentCore, NotificationsTurnIntoRelayoutWhereTheShownLinesChange)
{
    DocPtr doc = DocWith("one\ntwo\nthree\nfour\n");
    port_id pa = create_port(8, "a");
    port_id pb = create_port(8, "b");
    StandInWindow a, b;
    WinStats ra = {&a, 0, 10, 2, Buff::kCursor, pa, 0, 0};
    WinStats rb = {&b, 0, 10, 2, Buff::kCursor, pb, 0, 0};
    int32 pairA = doc->Register(&ra);
    int32 pairB = doc->Register(&rb);
    doc->MoveTo(pairA, 1);       // a shows lines 1 and 2
    doc->MoveTo(pairA + 1, 8);
    doc->MoveTo(pairB, 15);      // b shows line 4
    doc->MoveTo(pairB + 1, 19);
    doc->Capture();

    doc->cur = 144;
    doc->MoveTo(144, 3);
    doc->AddChar(144, "\n", 1, 0);  // a line break inside a's view
    doc->TX(PORT_CHANGED, 3, 4);

    Note note;
    ASSERT_TRUE(ReadNote(pa, &note));
    EXPECT_EQ(note.code, PORT_RELAYOUT);
    EXPECT_EQ(note.lo, 3);
    EXPECT_EQ(note.hi, 4);
    EXPECT_EQ(note.cur, 144);
    ASSERT_TRUE(ReadNote(pb, &note));
    EXPECT_EQ(note.code, PORT_CHANGED);

    doc->Capture();
    doc->TX(PORT_RELAYOUT, 0, -1);  // -1: to the end
    ASSERT_TRUE(ReadNote(pa, &note));
    EXPECT_EQ(note.code, PORT_CHANGED);
    EXPECT_EQ(note.hi, doc->Size());
    ASSERT_TRUE(ReadNote(pb, &note));
    EXPECT_EQ(note.code, PORT_CHANGED);

    doc->TX(PORT_MOVED, 5, 6);
    ASSERT_TRUE(ReadNote(pa, &note));
    EXPECT_EQ(note.code, PORT_MOVED);
    ASSERT_TRUE(ReadNote(pb, &note));
    EXPECT_EQ(note.code, PORT_MOVED);
    EXPECT_FALSE(ReadNote(pa, &note));

    doc->DeRegister(&ra);
    doc->DeRegister(&rb);
    delete_port(pa);
    delete_port(pb);
}

TEST(DocumentCore, AFullPortNeverBlocksTheDocument)
{
    // A drawing thread waiting for the document's lock cannot drain its port: the document must
    // not wait for it, and what the port could not take arrives, in order, once it has room.
    DocPtr doc = DocWith("abcdefghijklmnop");
    port_id port = create_port(2, "full");
    StandInWindow w;
    WinStats record = {&w, 0, 10, 2, Buff::kCursor, port, 0, 0};
    doc->Register(&record);
    ASSERT_EQ(write_port(port, 1, nullptr, 0), B_OK);
    ASSERT_EQ(write_port(port, 2, nullptr, 0), B_OK);

    doc->TX(PORT_MOVED, 5, 6);
    doc->TX(PORT_CHANGED, 3, 8);
    const int32 expected[4][3] = {{1, -1, -1}, {2, -1, -1}, {PORT_MOVED, 5, 6}, {PORT_CHANGED, 3, 8}};
    for (const auto &e : expected) {
        int32 code = 0;
        int32 body[3] = {-1, -1, -1};
        ASSERT_GE(read_port_etc(port, &code, body, sizeof(body), B_RELATIVE_TIMEOUT, 10000000), 0)
            << "a notification never arrived";
        EXPECT_EQ(code, e[0]);
        if (e[1] >= 0) {
            EXPECT_EQ(body[0], e[1]);
            EXPECT_EQ(body[1], e[2]);
        }
    }
    doc->DeRegister(&record);
    delete_port(port);
}

TEST(DocumentCore, NotificationsForAnUnreadPortAreMergedNotHoarded)
{
    DocPtr doc = DocWith(std::string(3000, 'z'));
    port_id port = create_port(1, "unread");
    StandInWindow w;
    WinStats record = {&w, 0, 10, 2, Buff::kCursor, port, 0, 0};
    doc->Register(&record);
    ASSERT_EQ(write_port(port, 1, nullptr, 0), B_OK);
    for (int32 i = 0; i < 1000; i++) {
        if (i == 999)
            doc->cur = 144;  // the newest note names another actor
        doc->TX(i == 500 ? PORT_RELAYOUT : PORT_MOVED, i, i + 1);
    }
    doc->cur = Buff::kCursor;

    // Everything still arrives: each position is covered by a note, and the relayout survives.
    std::vector<bool> covered(1001, false);
    bool relayout = false;
    int32 notes = 0;
    int32 code = 0;
    int32 actor = -1;
    ASSERT_GE(read_port_etc(port, &code, nullptr, 0, B_RELATIVE_TIMEOUT, 10000000), 0);
    while (!std::all_of(covered.begin(), covered.end(), [](bool b) { return b; })) {
        int32 body[3];
        ASSERT_GE(read_port_etc(port, &code, body, sizeof(body), B_RELATIVE_TIMEOUT, 10000000), 0)
            << "notes are missing";
        notes++;
        for (int32 p = body[0]; p <= body[1] && p <= 1000; p++)
            covered[p] = true;
        if (code == PORT_RELAYOUT || code == PORT_CHANGED)
            relayout = true;
        actor = body[2];
    }
    EXPECT_TRUE(relayout);
    // The port was full from the first note on, so every note waited: at most kMaxWaiting of
    // them are kept, the newest merged into the last, which carries the newest actor.
    EXPECT_EQ(notes, (int32)PortCourier::kMaxWaiting);
    EXPECT_EQ(actor, 144);
    doc->DeRegister(&record);
    delete_port(port);
}

TEST(DocumentCore, DoFocAsksTheWindowToShowTheCursor)
{
    DocPtr doc = DocWith("some text");
    StandInWindow w;
    doc->MoveTo(Buff::kCursor, 6);
    doc->DoFoc(&w);
    doc->DoFoc(nullptr);
    BMessage *message = w.MessageQueue()->FindMessage(MSG_SCROLL_TO, 0);
    ASSERT_NE(message, nullptr);
    int32 pos = 0;
    EXPECT_EQ(message->FindInt32(FIELD_POS, &pos), B_OK);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(w.Count(MSG_SCROLL_TO), 1);
}

TEST(DocumentCore, ChangeFlipsTheModifiedState)
{
    DocPtr doc = NewDoc();
    doc->retitle = 0;
    doc->Change(1);
    EXPECT_NE(doc->changed, 0);
    EXPECT_EQ(doc->retitle, 1);
    doc->retitle = 0;
    bigtime_t first = doc->changed;
    doc->Change(1);  // no flip
    EXPECT_EQ(doc->retitle, 0);
    EXPECT_GE(doc->changed, first);
    doc->Change(0);
    EXPECT_EQ(doc->changed, 0);
    EXPECT_EQ(doc->retitle, 1);
}

TEST(DocumentCore, TransferBufferComesAndGoes)
{
    DocPtr doc = NewDoc();
    EXPECT_EQ(doc->xfer, nullptr);
    doc->CheckBuff();
    ASSERT_NE(doc->xfer, nullptr);
    char *buffer = doc->xfer;
    doc->CheckBuff();
    EXPECT_EQ(doc->xfer, buffer);
    buffer[Buff::kXferSize - 1] = 1;  // all of it is there
    doc->FreeBuff();
    EXPECT_EQ(doc->xfer, nullptr);
}

// The node, leaf, places-list and place slots of a tree, by the pool they come from.
struct TreeSlots {
    std::set<void *> inner, leaves, lists, places;
};

void CollectSlots(nnode *node, TreeSlots &slots)
{
    if (ntree *tree = dynamic_cast<ntree *>(node)) {
        slots.inner.insert(tree);
        for (nnode *child : tree->child) {
            if (child != nullptr)
                CollectSlots(child, slots);
        }
    } else if (ndata *leaf = dynamic_cast<ndata *>(node)) {
        slots.leaves.insert(leaf);
        if (leaf->places == nullptr)
            return;  // a leaf without places has no list
        slots.lists.insert(leaf->places);
        for (int32 i = 0; i < leaf->places->count; i++)
            slots.places.insert(leaf->places->ItemV(i));
    }
}

// How many of the slots the pool does not hand out again among its next free ones: a slot that
// never comes back was not given back. The slots taken are given back afterwards.
size_t NotReturned(SlotPool &pool, std::set<void *> wanted)
{
    std::vector<void *> taken;
    const size_t limit = 4 * wanted.size() + 1024;
    while (!wanted.empty() && taken.size() < limit) {
        taken.push_back(pool.Take());
        wanted.erase(taken.back());
    }
    for (void *slot : taken)
        pool.Give(slot);
    return wanted.size();
}

TEST(DocumentCore, DestroyingADocumentFreesEverything)
{
    // The tree's slots all go back to their pools (checked in every build); under LeakSanitizer
    // the history, the records and the transfer buffer are checked too.
    DocPtr doc = NewDoc();
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += "line " + std::to_string(i) + "\n";
    doc->AddChar(Buff::kCursor, text.data(), (int32)text.size(), 0);
    doc->Remove(100, 4000);
    for (int32 i = 128; i < 160; i++)
        doc->MoveTo(i, i * 7);
    doc->MoveTo(Buff::kLoadPoint, 50);
    StandInWindow w;
    WinStats record = {&w, 0, 10, 2, Buff::kCursor, -1, 0, 0};
    doc->Register(&record);
    doc->CheckBuff();
    TreeSlots slots;
    CollectSlots(doc->root, slots);
    ASSERT_GT(slots.leaves.size(), 1u);
    ASSERT_GE(slots.places.size(), 32u);  // the table's places
    doc.reset();
    EXPECT_EQ(NotReturned(InnerPool(), slots.inner), 0u) << "inner nodes";
    EXPECT_EQ(NotReturned(LeafPool(), slots.leaves), 0u) << "leaves";
    EXPECT_EQ(NotReturned(ListPool(), slots.lists), 0u) << "places lists";
    EXPECT_EQ(NotReturned(PlacePool(), slots.places), 0u) << "places";
}

}  // namespace

namespace {

TEST(DocumentCore, FlipsOfTheModifiedStateAreToldToTheApplication)
{
    BApplication app("application/x-vnd.ondle-document-test");
    DocPtr doc = NewDoc();
    BMessageQueue *queue = app.MessageQueue();
    auto notices = [&] {
        int32 n = 0;
        while (queue->FindMessage(MSG_DOCS_CHANGED, n) != nullptr)
            n++;
        return n;
    };
    int32 before = notices();
    doc->Change(1);
    doc->Change(1);
    EXPECT_EQ(notices(), before + 1);
    BMessage *notice = queue->FindMessage(MSG_DOCS_CHANGED, before);
    ASSERT_NE(notice, nullptr);
    void *pointer = nullptr;
    EXPECT_EQ(notice->FindPointer(FIELD_BUFF, &pointer), B_OK);
    EXPECT_EQ(pointer, doc.get());
    doc->Change(0);
    doc->Change(0);
    EXPECT_EQ(notices(), before + 2);
}

}  // namespace
