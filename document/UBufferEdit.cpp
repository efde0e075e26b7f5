// Buff: the editing primitives and the modified state.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/Codes.h"
#include "messages/Messages.h"
#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/kernel/OS.h"
#include "store/NTree.h"
#include "store/zr_list.h"

namespace {

// Insertion feeds the tree at most this many bytes at a time, each chunk followed by a Balance,
// so no leaf ever takes more than 64 bytes before the tree splits it.
const int32 kChunk = 64;

}  // namespace

int32 Buff::AddChar(int32 i, const char *text, int32 n, int32 direction)
{
    if (n <= 0 || text == nullptr)
        return 0;
    int32 p = std::clamp(Pos(i), 1, Size() - 1);
    MoveTo(i, p);
    PushDelete(p, p + n);
    int32 r = AddCharReal(i, text, n);
    if (direction == 0)
        return r;
    MoveFlat(i, -r);
    switch (direction) {
    case DIR_DOWN:
        MoveBy(i, 0, 1);
        break;
    case DIR_UP:
        MoveBy(i, 0, -1);
        break;
    case DIR_LEFT:
        MoveBy(i, -1, 0);
        break;
    default:
        break;  // stays in front of the new text
    }
    return r;
}

int32 Buff::AddCharReal(int32 i, const char *text, int32 n)
{
    if (n < 1 || text == nullptr)
        return 0;
    int32 total = 0;
    while (n > 0) {
        int32 chunk = n > kChunk ? kChunk : n;
        int32 p = Pos(i);
        if (p < 0) {
            MoveTo(i, 1);
            p = 1;
        }
        now++;
        total += root->Insert(text, chunk, p);
        Balance(&root);
        Change(1);
        text += chunk;
        n -= chunk;
    }
    return total;
}

int32 Buff::Remove(int32 a, int32 b)
{
    if (a >= b)
        return 0;
    int32 size = Size();
    a = std::clamp(a, 1, size - 1);
    b = std::clamp(b, 1, size - 1);
    if (a >= b)
        return 0;
    now++;

    if (recording) {
        UndoOp *op = new UndoOp;
        op->kind = 1;
        op->pos = a;
        op->data = static_cast<char *>(malloc(b - a));
        int32 got = Fetch(op->data, b - a, a);
        if (got != b - a)
            printf("ARGH! %d,%d\n", (int)got, (int)(b - a));
        op->size = got;
        Push(op);
    }

    // The load point is a character mark: the tree deletes it with its byte, so the table must
    // forget it first.
    if (place[kLoadPoint] != nullptr) {
        int32 lp = place[kLoadPoint]->CalcPlace();
        if (lp >= a && lp < b) {
            place[kLoadPoint]->Detach();
            delete place[kLoadPoint];
            place[kLoadPoint] = nullptr;
        }
    }

    int32 removed = root->Remove(a, b);
    int32 after = Size();
    if (after != size - (b - a))
        printf("weird remove %d,%d  %d,%d\n", (int)a, (int)b, (int)size, (int)after);
    Balance(&root);
    return removed;
}

void Buff::MyDelChar(int32 i, int32 step, int32 direction)
{
    int32 a = Pos(i);
    int32 b = a;
    if (step == 1) {
        MoveBy(i, 1, 0);
        b = Pos(i);
    } else if (step == -1) {
        MoveBy(i, -1, 0);
        a = Pos(i);
    }
    int32 size = Size();
    a = std::clamp(a, 1, size - 1);
    b = std::clamp(b, 1, size - 1);
    if (Remove(a, b) == 0)
        return;
    now++;
    // One column to the right after a backspace, none after a forward delete.
    int32 h = (step < 1 ? 1 - step : step - 1) / 2;
    if (direction == DIR_DOWN)
        MoveBy(i, h, 1);
    else if (direction == DIR_UP)
        MoveBy(i, h, -1);
    Change(1);
}

void Buff::Change(int32 flag)
{
    now++;
    bool was = changed != 0;
    if (flag) {
        changed = system_time();
        if (changed == 0)
            changed = 1;
    } else {
        changed = 0;
    }
    if ((changed != 0) != was) {
        retitle = 1;
        if (be_app != nullptr) {
            // Never waits: the document's lock is held and the application may be waiting for
            // it. A notice a full queue cannot take goes in as soon as there is room; the
            // application rereads every document's state, so the latest notice is enough.
            BMessage message(MSG_DOCS_CHANGED);
            message.AddPointer(FIELD_BUFF, this);
            be_app->PostMessageLater(&message, B_POST_COALESCE);
        }
    }
}
