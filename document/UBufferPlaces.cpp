// Buff: window registration and change notification to the views' drawing ports.

#include <cstdio>

#include "app/Messages.h"
#include "document/UBuffer.h"
#include "document/UBufferRecord.h"
#include "kit/app/Message.h"
#include "kit/kernel/OS.h"
#include "store/NTree.h"
#include "store/zr_list.h"

namespace {

// The order of precedence when notifications are merged: a relayout covers a change, which covers
// a move.
int32 Rank(int32 code)
{
    switch (code) {
    case PORT_RELAYOUT:
        return 3;
    case PORT_CHANGED:
        return 2;
    case PORT_MOVED:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

Buff::Record *Buff::RecordAt(int32 i)
{
    return static_cast<Record *>(static_cast<WinStats *>(stats->ItemV(i)));
}

int32 Buff::Register(WinStats *record)
{
    if (record == nullptr)
        return 0;
    Lock();
    DeRegister(record);

    // The smallest even index from 160 that no record uses.
    int32 j = kViewPairs;
    for (int32 k = 0; k < stats->count;) {
        if (RecordAt(k)->pair == j) {
            j += 2;
            k = 0;
        } else {
            k++;
        }
    }
    if (j + 1 > 255) {
        // Every view-limit pair is taken; the window gets none rather than places outside the table.
        Unlock();
        return 0;
    }

    Record *copy = new Record(*record);
    copy->pair = j;
    stats->Add(static_cast<WinStats *>(copy), 0);
    if (copy->cursor >= 0 && copy->cursor < kPlaces && place[copy->cursor] == nullptr)
        MoveTo(copy->cursor, 1);
    Unlock();
    return j;
}

void Buff::DeRegister(WinStats *record)
{
    if (record == nullptr)
        return;
    Lock();
    for (int32 k = stats->count - 1; k >= 0; k--) {
        Record *copy = RecordAt(k);
        if (copy->win == record->win) {
            stats->RemIndex(k);
            if (curstats == copy)
                curstats = nullptr;
            delete copy;
        }
    }
    Unlock();
}

void Buff::Capture()
{
    for (int32 k = 0; k < stats->count; k++) {
        Record *r = RecordAt(k);
        r->shown = Count(PLACE_LINE_MARK, Pos(r->pair), Pos(r->pair + 1));
    }
}

void Buff::SendPending(Record *r)
{
    if (r->pendingCode == 0)
        return;
    int32 body[3] = {r->pendingLo, r->pendingHi, r->pendingCur};
    status_t status = write_port_etc(r->port, r->pendingCode, body, sizeof(body),
                                     B_RELATIVE_TIMEOUT, 0);
    // A deleted port will never take it: drop it as well.
    if (status != B_WOULD_BLOCK && status != B_TIMED_OUT)
        r->pendingCode = 0;
}

void Buff::TX(int32 code, int32 lo, int32 hi)
{
    if (hi == -1)
        hi = Size();
    for (int32 k = 0; k < stats->count; k++) {
        Record *r = RecordAt(k);
        int32 sent = code;
        if (code == PORT_CHANGED || code == PORT_RELAYOUT) {
            int32 lines = Count(PLACE_LINE_MARK, Pos(r->pair), Pos(r->pair + 1));
            sent = lines != r->shown ? PORT_RELAYOUT : PORT_CHANGED;
        }

        // The drawing thread may be waiting for this document's lock while its port is full:
        // blocking here would deadlock, so a refused notification waits, merged, for the next.
        SendPending(r);
        if (r->pendingCode == 0) {
            int32 body[3] = {lo, hi, cur};
            status_t status = write_port_etc(r->port, sent, body, sizeof(body),
                                             B_RELATIVE_TIMEOUT, 0);
            if (status == B_WOULD_BLOCK || status == B_TIMED_OUT) {
                r->pendingCode = sent;
                r->pendingLo = lo;
                r->pendingHi = hi;
                r->pendingCur = cur;
            }
        } else {
            if (Rank(sent) > Rank(r->pendingCode))
                r->pendingCode = sent;
            if (lo < r->pendingLo)
                r->pendingLo = lo;
            if (hi > r->pendingHi)
                r->pendingHi = hi;
            r->pendingCur = cur;
        }
    }
}

void Buff::DoFoc(BLooper *win)
{
    if (win == nullptr)
        return;
    BMessage message(MSG_SCROLL_TO);
    message.AddInt32(FIELD_POS, Pos(cur));
    win->PostMessage(&message);
}
