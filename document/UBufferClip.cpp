// Clipboard commands: copy and cut of a range, paste, and the cursor's line as a range.

#include "document/UBuffer.h"

#include <cstdlib>
#include <vector>

#include "messages/Messages.h"
#include "kit/app/Beep.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"
#include "store/NTree.h"

bool Buff::LineRange(int32 *start, int32 *end)
{
    const int32 p = Pos(cur);
    if (p < 0)
        return false;
    nplace *before = root->FindPrev(PLACE_LINE_MARK, p - 1);
    if (before == nullptr)
        return false;
    const int32 first = before->pos + 1;
    nplace *after = root->FindNext(PLACE_LINE_MARK, first, 1);
    if (after == nullptr)
        return false;
    *start = first;
    *end = after->pos + 1;  // the line break is part of the line; CopyQuote clamps the sentinel off
    return true;
}

int32 Buff::CopyQuote(int32 a, int32 b, int32 code)
{
    if (a > b) {
        const int32 t = a;
        a = b;
        b = t;
    }
    if (a == -1)
        return 0;
    const int32 last = Size() - 1;
    a = a < 1 ? 1 : (a > last ? last : a);
    b = b < 1 ? 1 : (b > last ? last : b);
    const int32 n = b - a;
    if (n <= 0) {
        beep();
        return 0;
    }
    // Ranges that fit go through the transfer buffer; longer ones get a buffer of their own, so
    // a copy of any length reaches the clipboard whole.
    std::vector<char> large;
    char *bytes;
    if (n <= kXferSize) {
        CheckBuff();
        bytes = xfer;
    } else {
        large.resize(size_t(n));
        bytes = large.data();
    }
    const int32 got = Fetch(bytes, n, a);
    if (got <= 0) {
        beep();
        return 0;
    }
    if (be_clipboard->Lock()) {
        be_clipboard->Clear();
        if (BMessage *clip = be_clipboard->Data())
            clip->AddData(CLIPBOARD_TEXT, B_MIME_TYPE, bytes, got);
        be_clipboard->Commit();
        be_clipboard->Unlock();
    }
    if (code == int32(B_CUT) || code == int32(MSG_CUT_LINE)) {
        PushMarker(10);
        Remove(a, a + got);
        Change(1);
        if (code == int32(B_CUT)) {
            MoveTo(kSelStart, -1);
            MoveTo(kSelEnd, -1);
        }
    }
    return got;
}

int32 Buff::Paste(BMessage *message)
{
    const void *data = nullptr;
    ssize_t size = 0;
    bool locked = false;
    // The paste message's own data wins over the clipboard's.
    if (message == nullptr ||
        message->FindData(CLIPBOARD_TEXT, B_MIME_TYPE, &data, &size) != B_OK) {
        data = nullptr;
        locked = be_clipboard->Lock();
        BMessage *clip = locked ? be_clipboard->Data() : nullptr;
        if (clip == nullptr || clip->FindData(CLIPBOARD_TEXT, B_MIME_TYPE, &data, &size) != B_OK)
            data = nullptr;
    }
    if (data == nullptr || size <= 0 || size > INT32_MAX) {
        beep();
        if (locked)
            be_clipboard->Unlock();
        return 0;
    }
    PushMarker(10);
    const int32 dir = curstats != nullptr ? curstats->dir : 0;
    const char *bytes = static_cast<const char *>(data);
    // A large paste goes in as one block; typing directions only matter for short ones.
    const int32 r = dir == 0 ? AddBulk(cur, bytes, int32(size)) : AddChar(cur, bytes, int32(size), dir);
    if (locked)
        be_clipboard->Unlock();
    return r;
}
