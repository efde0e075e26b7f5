// Buff: the undo history, undo steps and redo steps.
//
// The history is linear and never loses an edit: an undo step appends, behind a marker of its
// own, the records that reverse what it undid. Invariant: the text equals the text the document
// had when the history held undopos records (T(undopos)); and T(count) is the current text too,
// since every change of the text appends its record. The document is back at its file's contents
// exactly when undopos reaches an index known to hold them (disk: the load, each save, each undo or
// redo step that arrived there), or an index separated from one by markers only: markers change
// no text. (A save under a new name pushes a marker just before saving, and the next keystroke's
// marker is merged into it, so an undo of that keystroke stops one index before.)
//
// Redo: every undo step that changed the text leaves on the redo chain the undo position it
// started from and the range of records it appended. A redo step applies that range backwards,
// which restores T(start), and sets undopos back to the start, so a further undo undoes the same
// step again. Any new edit (a record pushed outside an undo or redo step) clears the chain.

#include <cstdlib>
#include <utility>

#include "document/DoMsg.h"
#include "document/UBuffer.h"
#include "kit/app/Beep.h"
#include "store/zr_list.h"

namespace {

// Marker that begins an undo step, a revert and a save under a new name.
const int32 kStepLevel = 20;

// Whether the history holds the same text at index a as at index b: they are equal, or only
// markers lie between them.
bool SameText(const CList *history, int32 a, int32 b)
{
    if (a < 0 || b < 0)
        return false;
    if (a > b)
        std::swap(a, b);
    for (int32 k = a; k < b; k++) {
        const UndoOp *op = static_cast<const UndoOp *>(history->ItemV(k));
        if (op == nullptr || op->kind != -1)
            return false;
    }
    return true;
}

}  // namespace

bool Buff::AtDisk(int32 b)
{
    for (int32 k = 0; k < disk.count; k++)
        if (SameText(undo, b, disk.Item(k)))
            return true;
    return false;
}

void Buff::DiskHere(bool save)
{
    if (save) {
        disk.Reset();
        disk.Add(undopos, disk.count);
    }
    if (!(disk <= undo->count))
        disk.Add(undo->count, disk.count);
}

void Buff::Push(UndoOp *op)
{
    undo->Add(op, undo->count);
    undopos = undo->count;
    if (!undoing && op->kind != -1)
        redo.Reset();
}

void Buff::PushMarker(int32 level)
{
    if (!recording || !marking)
        return;
    UndoOp *last = static_cast<UndoOp *>(undo->ItemV(undo->count - 1));
    if (last != nullptr && last->kind == -1) {
        if (level > last->pos)
            last->pos = level;
        return;
    }
    UndoOp *op = new UndoOp;
    op->data = nullptr;
    op->pos = level;
    op->size = 0;
    op->kind = -1;
    Push(op);
}

void Buff::PushDelete(int32 from, int32 to)
{
    if (!recording)
        return;
    UndoOp *op = new UndoOp;
    op->data = nullptr;
    op->pos = from;
    op->size = to;
    op->kind = 0;
    Push(op);
}

void Buff::FreeHistory(CList *history)
{
    for (int32 i = 0; i < history->count; i++) {
        UndoOp *op = static_cast<UndoOp *>(history->ItemV(i));
        if (op->kind == 1)
            free(op->data);
        delete op;
    }
    history->Reset();
}

// Applies one record, moving cursor place c as an undo does; answers whether the text changed.
bool Buff::Apply(UndoOp *op, int32 c, int32 &lo, int32 &hi)
{
    if (op->kind == 0) {
        int32 removed = Remove(op->pos, op->size);
        MoveTo(c, op->pos);
        WidenRange(lo, hi, op->pos);
        WidenRange(lo, hi, op->size);
        return removed > 0;
    }
    if (op->kind == 1) {
        MoveTo(c, op->pos);
        int32 added = AddChar(c, op->data, op->size, 0);
        WidenRange(lo, hi, op->pos);
        WidenRange(lo, hi, op->pos + op->size);
        return added > 0;
    }
    return false;
}

void Buff::Undo(BLooper *w, int32 c, int32 &lo, int32 &hi, int32 step)
{
    if (step > 0) {
        Redo(w, c, lo, hi);
        return;
    }
    if (undo->count == 0) {
        beep();
        DoMsg(w, "Nothing To Undo", 0);
        return;
    }

    int32 start = undopos;
    int32 b = undopos;
    undoing = 1;
    PushMarker(kStepLevel);
    marking = 0;
    int32 first = undo->count;
    bool applied = false;
    for (;;) {
        b += step;
        if (b < 0) {
            beep();
            DoMsg(w, "Nothing To Undo", 0);
            b = 0;
            break;
        }
        if (b >= undo->count)
            break;  // walking forwards is the redo chain's business
        UndoOp *op = static_cast<UndoOp *>(undo->ItemV(b));
        if (op->kind == -1 && op->pos >= threshold)
            break;
        if (Apply(op, c, lo, hi))
            applied = true;
    }
    marking = 1;
    undoing = 0;
    undopos = b;

    if (applied) {
        redo.Add(start, redo.count);
        redo.Add(first, redo.count);
        redo.Add(undo->count, redo.count);
    }
    // Clean exactly when the text is back to the file's contents; an undo that changed the text
    // to anything else leaves the document modified, even right after a save.
    if (AtDisk(b)) {
        Change(0);
        DiskHere(false);
    } else if (applied) {
        Change(1);
    }
}

void Buff::Redo(BLooper *w, int32 c, int32 &lo, int32 &hi)
{
    if (redo.count < 3) {
        beep();
        DoMsg(w, "Nothing To Redo", 0);
        return;
    }
    int32 last = redo.Item(redo.count - 1);
    int32 first = redo.Item(redo.count - 2);
    int32 start = redo.Item(redo.count - 3);
    redo.RemIndex(redo.count - 1);
    redo.RemIndex(redo.count - 1);
    redo.RemIndex(redo.count - 1);

    undoing = 1;
    PushMarker(kStepLevel);
    marking = 0;
    for (int32 k = last - 1; k >= first; k--)
        Apply(static_cast<UndoOp *>(undo->ItemV(k)), c, lo, hi);
    marking = 1;
    undoing = 0;
    undopos = start;
    if (AtDisk(start)) {
        Change(0);
        DiskHere(false);
    } else {
        Change(1);
    }
}
