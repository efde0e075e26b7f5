// Undo and redo: sequences of steps as tables, checked for text, modified state, cursor and the
// status text; and a randomized run checking the history's invariant against snapshots.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "kit/app/Beep.h"
#include "store/zr_list.h"
#include "support/DocTest.h"

using namespace docfixture;

namespace {

enum Op { TYPE, BACK, UNDO, REDO, SAVE, SAVE_AS, LOAD, MOVE };

// One action and the state it must leave behind. BACK, UNDO, REDO and the two saves ignore arg;
// everything from text on is checked after the action.
struct Step {
    Op op;
    const char *arg;     // the text typed or loaded; the position for MOVE (as digits)
    const char *text;    // the text afterwards
    bool modified;       // the modified state afterwards
    const char *status;  // the last status text afterwards ("" when none is expected)
    bool beeps;          // whether the step beeps
};

struct Sequence {
    const char *name;
    std::vector<Step> steps;
};

// Plays one sequence on a fresh document, folder and window, so no history or saved file carries
// over between sequences. A failed ASSERT leaves only this function: the remaining steps are
// dropped, since they build on the failed one, and the next sequence still runs.
void RunSequence(const Sequence &sequence)
{
    TempDir dir;
    DocPtr doc = NewDoc();
    StandInWindow window;
    for (size_t i = 0; i < sequence.steps.size(); i++) {
        const Step &step = sequence.steps[i];
        // Beeps and status texts pile up across the steps, so both are counted before the step and
        // only the difference is checked.
        int32 beeps = beep_count();
        size_t statuses = window.Statuses().size();
        switch (step.op) {
        case TYPE:
            Type(*doc, step.arg);
            break;
        case BACK:
            // The level-1 marker sets the deletion off as a step of its own. The table with two
            // backspaces relies on it: from "a" one undo gives "ab", the next "abc".
            doc->PushMarker(1);
            doc->MyDelChar(Buff::kCursor, -1, 0);
            break;
        case UNDO:
            UndoStep(*doc, &window, -1);
            break;
        case REDO:
            UndoStep(*doc, &window, 1);
            break;
        case SAVE:
        case SAVE_AS: {
            // A save under a new name begins with a level-20 marker, as the save panel's
            // result does.
            if (step.op == SAVE_AS)
                doc->PushMarker(20);
            if (doc->ref.IsEmpty()) {
                std::string path = dir.Path("saved.txt");
                doc->ref = RefFor(path);
            }
            ASSERT_EQ(doc->PutToEnt(), 1);
            break;
        }
        case LOAD:
            Load(*doc, dir, step.arg);
            break;
        case MOVE:
            doc->MoveTo(Buff::kCursor, atoi(step.arg));
            break;
        }
        std::string where = std::string(sequence.name) + ", step " + std::to_string(i + 1);
        EXPECT_EQ(Text(*doc), step.text) << where;
        EXPECT_EQ(doc->changed != 0, step.modified) << where;
        EXPECT_EQ(beep_count() != beeps, step.beeps) << where;
        std::vector<std::string> texts = window.Statuses();
        // With a status expected, something new must have arrived and the last text must match;
        // the size check also keeps back() off an empty vector. With none expected, a single extra
        // text fails the step.
        if (step.status[0] != 0) {
            ASSERT_GT(texts.size(), statuses) << where;
            EXPECT_EQ(texts.back(), step.status) << where;
        } else {
            EXPECT_EQ(texts.size(), statuses) << where;
        }
    }
}

TEST(Undo, SequencesOfSteps)
{
    // An undo can itself be undone. In "undoing further undoes an undo" x is typed and undone, y
    // is typed and undone, and the next undo reverts the first one, so x comes back. The modified
    // column follows the text last loaded or saved: once "xbase" is saved, undoing to "base" gives
    // true and redo gives false again. Typing x after loading base gives xbase because the cursor
    // stays in front of the loaded text.
    const Sequence sequences[] = {
        {"three keys undone one by one",
         {{TYPE, "a", "a", true, "", false},
          {TYPE, "b", "ab", true, "", false},
          {TYPE, "c", "abc", true, "", false},
          {UNDO, "", "ab", true, "", false},
          {UNDO, "", "a", true, "", false},
          {UNDO, "", "", false, "", false},
          {UNDO, "", "", false, "Nothing To Undo", true}}},
        {"a second undo goes further back",
         {{TYPE, "x", "x", true, "", false},
          {TYPE, "y", "xy", true, "", false},
          {UNDO, "", "x", true, "", false},
          {UNDO, "", "", false, "", false}}},
        {"undoing further undoes an undo",
         {{TYPE, "x", "x", true, "", false},
          {UNDO, "", "", false, "", false},
          {TYPE, "y", "y", true, "", false},
          {UNDO, "", "", false, "", false},  // back at the text the document started with
          {UNDO, "", "x", true, "", false},
          {UNDO, "", "", false, "", false}}},
        {"nothing to undo in an empty history",
         {{UNDO, "", "", false, "Nothing To Undo", true}}},
        {"backspaces are steps of their own",
         {{TYPE, "abc", "abc", true, "", false},
          {BACK, "", "ab", true, "", false},
          {BACK, "", "a", true, "", false},
          {UNDO, "", "ab", true, "", false},
          {UNDO, "", "abc", true, "", false},
          {UNDO, "", "", false, "", false}}},
        {"redo re-applies the undone steps, newest undo first",
         {{TYPE, "a", "a", true, "", false},
          {TYPE, "b", "ab", true, "", false},
          {UNDO, "", "a", true, "", false},
          {UNDO, "", "", false, "", false},
          {REDO, "", "a", true, "", false},
          {REDO, "", "ab", true, "", false},
          {REDO, "", "ab", true, "Nothing To Redo", true}}},
        {"a new edit ends the redo chain",
         {{TYPE, "a", "a", true, "", false},
          {TYPE, "b", "ab", true, "", false},
          {UNDO, "", "a", true, "", false},
          {TYPE, "c", "ac", true, "", false},
          {REDO, "", "ac", true, "Nothing To Redo", true},
          {UNDO, "", "a", true, "", false}}},
        {"undo and redo alternate",
         {{TYPE, "a", "a", true, "", false},
          {UNDO, "", "", false, "", false},
          {REDO, "", "a", true, "", false},
          {UNDO, "", "", false, "", false},
          {REDO, "", "a", true, "", false}}},
        {"redo with nothing undone never marks clean",
         {{TYPE, "a", "a", true, "", false},
          {REDO, "", "a", true, "Nothing To Redo", true}}},
        {"redo after a backspace undone",
         {{TYPE, "abc", "abc", true, "", false},
          {BACK, "", "ab", true, "", false},
          {UNDO, "", "abc", true, "", false},
          {REDO, "", "ab", true, "", false},
          {UNDO, "", "abc", true, "", false}}},
        {"undo back to the loaded text marks clean",
         {{LOAD, "base", "base", false, "", false},
          {TYPE, "x", "xbase", true, "", false},
          {UNDO, "", "base", false, "", false},
          {REDO, "", "xbase", true, "", false},
          {UNDO, "", "base", false, "", false}}},
        {"undo to the start after a save keeps the document modified",
         {{LOAD, "base", "base", false, "", false},
          {TYPE, "x", "xbase", true, "", false},
          {SAVE, "", "xbase", false, "", false},
          {UNDO, "", "base", true, "", false},
          {REDO, "", "xbase", false, "", false},
          {UNDO, "", "base", true, "", false}}},
        {"undo back to the saved text marks clean",
         {{TYPE, "a", "a", true, "", false},
          {SAVE, "", "a", false, "", false},
          {TYPE, "b", "ab", true, "", false},
          {UNDO, "", "a", false, "", false},
          {UNDO, "", "", true, "", false},
          {REDO, "", "a", false, "", false},
          {REDO, "", "ab", true, "", false}}},
        {"undo back to the text saved under a new name marks clean",
         {{TYPE, "a", "a", true, "", false},
          {SAVE_AS, "", "a", false, "", false},
          {TYPE, "b", "ab", true, "", false},
          {UNDO, "", "a", false, "", false},
          {REDO, "", "ab", true, "", false},
          {UNDO, "", "a", false, "", false},
          {UNDO, "", "", true, "", false}}},
        {"saving an undone text, then undoing an edit made after it, comes back clean",
         {{TYPE, "a", "a", true, "", false},
          {TYPE, "b", "ab", true, "", false},
          {UNDO, "", "a", true, "", false},
          {SAVE, "", "a", false, "", false},
          {TYPE, "c", "ac", true, "", false},
          {UNDO, "", "a", false, "", false},
          {UNDO, "", "ab", true, "", false},  // the undo of the first undo
          {REDO, "", "a", false, "", false},
          {REDO, "", "ac", true, "", false}}},
        {"a save after an undo knows the saved text at the undo's position too",
         {{TYPE, "a", "a", true, "", false},
          {TYPE, "b", "ab", true, "", false},
          {UNDO, "", "a", true, "", false},
          {SAVE, "", "a", false, "", false},
          {UNDO, "", "", true, "", false},
          {REDO, "", "a", false, "", false},  // redo lands on the position the save was made at
          {UNDO, "", "", true, "", false}}},
        {"loading leaves nothing to undo",
         {{TYPE, "zz", "zz", true, "", false},
          {LOAD, "new", "newzz", false, "", false},
          {UNDO, "", "newzz", false, "Nothing To Undo", true}}},
    };
    for (const Sequence &sequence : sequences)
        RunSequence(sequence);
}

// Undo must take the cursor to the edit, not just keep it on the same character. The comma goes in
// at 6 and the cursor moves on to 12; once the comma is gone, a cursor that only shifted with the
// text would stand at 11, but 6 is wanted.
TEST(Undo, CursorGoesWhereTheUndoneEditWas)
{
    DocPtr doc = NewDoc();
    Type(*doc, "hello world");
    doc->MoveTo(Buff::kCursor, 6);
    Type(*doc, ",");
    doc->MoveTo(Buff::kCursor, 12);
    // lo starts at the document's size and hi at 0, a range with nothing in it. The call sets them
    // to the span it touched, with hi just behind the last byte.
    int32 lo = doc->Size(), hi = 0;
    doc->Undo(nullptr, Buff::kCursor, lo, hi, -1);
    EXPECT_EQ(Text(*doc), "hello world");
    EXPECT_EQ(doc->Pos(Buff::kCursor), 6);
    EXPECT_EQ(lo, 6);
    EXPECT_EQ(hi, 7);

    // Redo puts the comma back and the cursor behind it, as the undo of the undo would.
    lo = doc->Size(), hi = 0;
    doc->Undo(nullptr, Buff::kCursor, lo, hi, 1);
    EXPECT_EQ(Text(*doc), "hello, world");
    EXPECT_EQ(doc->Pos(Buff::kCursor), 7);
    EXPECT_EQ(lo, 6);
    EXPECT_EQ(hi, 7);
}

// Line two starts at 5 and the final break is at 19. Removing 5 up to but not including 19 takes 3
// + 1 + 5 + 1 + 4 = 14 bytes. The undo puts them back at 5, so the cursor and hi both end at 5 +
// 14 = 19.
TEST(Undo, RemovedLinesComeBackWithTheCursorBehindThem)
{
    DocPtr doc = NewDoc();
    Type(*doc, "one\ntwo\nthree\nfour\n");
    doc->PushMarker(10);
    int32 removed = doc->Remove(5, 19);  // "two\nthree\nfour" without its final break
    EXPECT_EQ(removed, 14);
    doc->Change(1);
    EXPECT_EQ(Text(*doc), "one\n\n");
    doc->MoveTo(Buff::kCursor, 5);
    int32 lo = doc->Size(), hi = 0;
    doc->Undo(nullptr, Buff::kCursor, lo, hi, -1);
    EXPECT_EQ(Text(*doc), "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(doc->Pos(Buff::kCursor), 19);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 19);
}

// Markers pushed with no edit between them share one record, whose pos holds the level. Levels 1,
// 10 and 1 leave 10, so a later lower level does not replace a higher one.
TEST(Undo, MarkersCollapseKeepingTheHighestLevel)
{
    DocPtr doc = NewDoc();
    doc->PushMarker(1);
    doc->PushMarker(10);
    doc->PushMarker(1);
    ASSERT_EQ(doc->undo->count, 1);
    EXPECT_EQ(static_cast<UndoOp *>(doc->undo->ItemV(0))->pos, 10);
    doc->marking = 0;
    doc->PushMarker(20);
    EXPECT_EQ(doc->undo->count, 1);
    doc->marking = 1;
    // With recording off neither the marker nor the deletion adds a record. Once it is on again
    // the deletion is appended behind the marker, and undopos moves along with the count to 2.
    doc->recording = 0;
    doc->PushMarker(20);
    doc->PushDelete(1, 2);
    EXPECT_EQ(doc->undo->count, 1);
    doc->recording = 1;
    doc->PushDelete(1, 2);
    EXPECT_EQ(doc->undo->count, 2);
    EXPECT_EQ(doc->undopos, 2);
}

// The history's invariant under random editing: the text always equals the text the document
// had when the history held undopos records, and a clean document holds what is on disk.
TEST(Undo, RandomEditingKeepsTheHistoryConsistent)
{
    // The fixed seed makes each run draw the same numbers, so the round and op in a failure
    // message lead back to the same edit.
    std::mt19937 random(20261222);
    TempDir dir;
    const std::string path = dir.Path("saved.txt");
    for (int round = 0; round < 20; round++) {
        DocPtr doc = NewDoc();
        // The document gets its file before the first edit, so the saves below need no name. The
        // rounds share one folder, and writing the empty disk text clears what the round before
        // left.
        doc->ref = RefFor(path);
        std::string disk;  // what the document's file holds; a new document counts as its ""
        WriteFile(path, disk);
        std::map<int32, std::string> snapshots;  // history count -> the text at that count
        snapshots[0] = "";
        for (int op = 0; op < 300; op++) {
            int32 size = doc->Size();
            // Size counts one position before the text and one behind it. With three bytes Size is
            // 5 and the draw gives 1 to 4, where 4 is behind the last byte; an empty document
            // gives 1.
            doc->MoveTo(Buff::kCursor, 1 + (int32)(random() % (size - 1)));
            switch (random() % 7) {
            case 0:
            case 1: {
                std::string text;
                // One to 90 bytes. The index runs to 8, one past the eight bytes written out, so
                // the literal's closing zero byte is drawn too, and the two bytes of é are drawn
                // separately, which yields incomplete characters.
                int n = 1 + random() % 90;
                for (int k = 0; k < n; k++)
                    text += "ab\ncd\t\xC3\xA9"[random() % 9];
                Type(*doc, text);
                break;
            }
            case 2:
                doc->PushMarker(1);
                doc->MyDelChar(Buff::kCursor, random() % 2 ? 1 : -1, 0);
                break;
            case 3: {
                // Zero to 199 bytes are asked for, possibly past the end of the text, so the
                // result of Remove decides whether Change is called.
                int32 a = 1 + (int32)(random() % (size - 1));
                doc->PushMarker(10);
                if (doc->Remove(a, a + (int32)(random() % 200)) > 0)
                    doc->Change(1);
                break;
            }
            case 4:
                UndoStep(*doc, nullptr, -1);
                break;
            case 5:
                UndoStep(*doc, nullptr, 1);
                break;
            case 6:
                if (random() % 3 == 0) {
                    if (random() % 2)
                        doc->PushMarker(20);  // as a save under a new name begins
                    ASSERT_EQ(doc->PutToEnt(), 1);
                    disk = Text(*doc);
                    ASSERT_EQ(ReadFile(path), disk);
                }
                break;
            }
            std::string text = Text(*doc);
            // After an undo or redo undopos can name an earlier count, and the text must equal the
            // snapshot taken there. One op can add several records, so a position may have no
            // snapshot and is then not compared.
            auto known = snapshots.find(doc->undopos);
            if (known != snapshots.end()) {
                ASSERT_EQ(text, known->second) << "round " << round << " op " << op;
            }
            // This holds in one direction only: a modified document may happen to equal the file,
            // but a clean one must.
            if (doc->changed == 0) {
                ASSERT_EQ(text, disk) << "clean but not the file's text, round " << round
                                      << " op " << op;
            }
            int32 cursor = doc->Pos(Buff::kCursor);
            ASSERT_GE(cursor, 1);
            ASSERT_LE(cursor, doc->Size() - 1);
            snapshots[doc->undo->count] = text;
            // A last record of kind -1 changes no text, so the count without it stands for the
            // same text and gets the same snapshot. The null test covers a history without
            // records, where the index is -1.
            UndoOp *last = static_cast<UndoOp *>(doc->undo->ItemV(doc->undo->count - 1));
            if (last != nullptr && last->kind == -1)
                snapshots[doc->undo->count - 1] = text;
        }
    }
}

}  // namespace
