// The document's dispatcher: the loop entry that drains the queue under the lock, and the handling
// of one message (prologue, command table, movement and text steps, notification).

#include "document/UBuffer.h"

#include <cstdio>
#include <cstring>

#include "messages/Messages.h"
#include "kit/app/Application.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "store/NTree.h"
#include "store/zr_list.h"

void Buff::MessageReceived(BMessage *message)
{
    // The loop's thread already holds the lock; taking it again keeps every other thread out
    // for the whole batch, so a burst of keys is applied in order and no view sees half of it.
    Lock();
    MessageReceived2(message);
    // A message handled in another thread (a window's key, BLooper::HandleIfIdle) is handled
    // alone: whatever arrived meanwhile waits for the document's own thread, so that the other
    // thread is held up for its one message and no more.
    BMessageQueue *queue = find_thread(nullptr) == Thread() ? MessageQueue() : nullptr;
    while (queue != nullptr) {
        queue->Lock();
        BMessage *next = queue->FindMessage(int32(0));
        // A quit request is the loop's own business: leave it (and what follows) to the loop.
        if (next == nullptr || next->what == B_QUIT_REQUESTED) {
            queue->Unlock();
            break;
        }
        queue->RemoveMessage(next);
        queue->Unlock();
        MessageReceived2(next);
        delete next;
    }
    Unlock();
}

int32 Buff::CountStats()
{
    return stats->count;
}

WinStats *Buff::StatsAt(int32 i)
{
    return static_cast<WinStats *>(stats->ItemV(i));
}

WinStats *Buff::FindStats(BLooper *win)
{
    const int32 n = CountStats();
    if (win != nullptr) {
        for (int32 i = n - 1; i >= 0; i--) {
            WinStats *record = StatsAt(i);
            if (record != nullptr && record->win == win)
                return record;
        }
    }
    return n > 0 ? StatsAt(0) : nullptr;
}

void Buff::ShowStatus(BLooper *win, const char *text)
{
    if (win == nullptr)
        return;
    // Posted as the text itself, never as a format: texts may come from outside. Posted without
    // waiting, since the document's lock is held and the window's thread may be waiting for it: a
    // status text for a full queue is dropped.
    BMessage message(MSG_STATUS_TEXT);
    message.AddString(FIELD_TEXT, text);
    win->TryPostMessage(&message);
}

bool Buff::Selection(int32 *start, int32 *end)
{
    const int32 a = Pos(kSelStart);
    const int32 b = Pos(kSelEnd);
    if (a < 0 || b < 0 || a == b)
        return false;
    *start = a < b ? a : b;
    *end = a < b ? b : a;
    return true;
}

void Buff::CCMsg(int32 count, int32 code, BLooper *win)
{
    const char *verb = "Copy";
    if (code == int32(CMD_KILL))
        verb = count > 0 ? "Removed" : "Remove";
    else if (code == int32(MSG_CUT_LINE) || code == int32(B_CUT))
        verb = "Cut";
    else if (count > 0)
        verb = "Copied";
    char text[64];
    if (count > 0)
        snprintf(text, sizeof text, "%d byte%s %s", int(count), count > 1 ? "s" : "", verb);
    else
        snprintf(text, sizeof text, "Nothing to %s", verb);
    ShowStatus(win, text);
}

void Buff::MessageReceived2(BMessage *message)
{
    // Reports about the file from the watcher and the answer to its question.
    if (diskwatch.Handle(message))
        return;
    DispatchState st;
    st.lo = Size();
    st.hi = 0;
    message->FindString(FIELD_TEXT, &st.text);
    void *owin = nullptr;
    message->FindPointer(FIELD_OWIN, &owin);
    st.win = static_cast<BLooper *>(owin);

    curstats = FindStats(st.win);
    cur = curstats != nullptr ? curstats->cursor : kCursor;
    const int32 dir = curstats != nullptr ? curstats->dir : 0;
    Capture();

    if (!RunCommand(message, st, dir) && !FileCommand(message, st))
        ForwardUnknown(message, st.win);

    if (st.step != 0 || st.lines != 0)
        MovementStep(message, st);

    if (st.text != nullptr && st.text[0] != 0 && Pos(cur) >= 0) {
        const int32 n = int32(strlen(st.text));
        const int32 p = Pos(cur);
        PushMarker(1);
        st.Widen(p);
        const int32 r = AddChar(cur, st.text, n, dir);
        st.Widen(p + r);
        st.notify = PORT_RELAYOUT;
    }

    if (st.notify != 0)
        TX(st.notify, st.lo, st.hi);
    curstats = nullptr;
}

void Buff::ForwardUnknown(BMessage *message, BLooper *win)
{
    if (win != nullptr) {
        // Passed on without waiting for room, as status texts are: the lock is held for the
        // whole batch, and the window's thread may be waiting for it with its queue full.
        win->TryPostMessage(message);
        return;
    }
    printf("unknown Buff message..\n");
    message->PrintToStream();
    fflush(stdout);
}

void Buff::MovementStep(BMessage *message, DispatchState &st)
{
    if (Pos(cur) < 0) {
        // No cursor: MoveBy reports it and nothing moves.
        MoveBy(cur, st.step, st.lines);
        return;
    }
    int32 shift = 0;
    message->FindInt32(FIELD_SHIFT, &shift);
    if (shift == SHIFT_HELD) {
        // A selection starts at the cursor.
        st.Widen(Pos(kSelStart));
        st.Widen(Pos(kSelEnd));
        MoveTo(kSelStart, Pos(cur));
        MoveTo(kSelEnd, Pos(cur));
        st.notify = PORT_RELAYOUT;
    }
    MoveBy(cur, st.step, st.lines);
    if ((shift & SHIFT_HELD) != 0) {
        st.Widen(Pos(kSelEnd));
        MoveTo(kSelEnd, Pos(cur));
        st.Widen(Pos(cur));
        st.notify = PORT_RELAYOUT;
    }
    if (st.notify == 0)
        st.notify = PORT_MOVED;
}

void Buff::ToggleShell()
{
    shell = !shell;
    retitle = 1;
    BMessage changed(MSG_DOCS_CHANGED);
    changed.AddPointer(FIELD_BUFF, this);
    // Posted as Change posts it: never waiting under the lock, never lost.
    if (be_app != nullptr)
        be_app->PostMessageLater(&changed, B_POST_COALESCE);
}

