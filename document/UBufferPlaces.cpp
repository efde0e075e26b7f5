// Buff: window registration and change notification to the views' drawing ports.

#include <cstdio>

#include "messages/Messages.h"
#include "kit/app/Looper.h"
#include "document/PortCourier.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "store/NTree.h"
#include "store/zr_list.h"

WinStats *Buff::RecordAt(int32 i)
{
    return static_cast<WinStats *>(stats->ItemV(i));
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
        // Every view-limit pair is taken; the window gets none rather than places outside the
        // view limits.
        Unlock();
        return 0;
    }

    WinStats *copy = new WinStats(*record);
    copy->pair = j;
    stats->Add(copy, 0);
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
        WinStats *copy = RecordAt(k);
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
        WinStats *r = RecordAt(k);
        r->shown = Count(PLACE_LINE_MARK, Pos(r->pair), Pos(r->pair + 1));
    }
}

void Buff::TX(int32 code, int32 lo, int32 hi)
{
    if (hi == -1)
        hi = Size();
    int32 body[3] = {lo, hi, cur};
    for (int32 k = 0; k < stats->count; k++) {
        WinStats *r = RecordAt(k);
        int32 sent = code;
        if (code == PORT_CHANGED || code == PORT_RELAYOUT) {
            int32 lines = Count(PLACE_LINE_MARK, Pos(r->pair), Pos(r->pair + 1));
            sent = lines != r->shown ? PORT_RELAYOUT : PORT_CHANGED;
        }
        PortCourier::Get().Send(r->port, sent, body);
    }
}

void Buff::DoFoc(BLooper *win)
{
    if (win == nullptr)
        return;
    // The window's thread may be waiting for the document's lock with its queue full: the
    // request never waits for room, and the window gets the latest one as soon as it has some.
    BMessage message(MSG_SCROLL_TO);
    message.AddInt32(FIELD_POS, Pos(cur));
    win->PostMessageLater(&message, B_POST_COALESCE);
}
