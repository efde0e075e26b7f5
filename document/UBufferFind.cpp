// Search with wrap-around, find selection and replace.

#include "document/UBuffer.h"

#include <cstring>
#include <vector>

#include "messages/Messages.h"
#include "document/TextSearch.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"

int32 Buff::Find(const char *text, int32 &from, int32 &to, int32 direction)
{
    if (to < from || text == nullptr || text[0] == 0)
        return 0;
    const int32 n = int32(strlen(text));
    // Candidate starts: forwards from .. to-1, backwards to-2 down to from. A match must lie in
    // the user's text, so it never takes in the final sentinel.
    int32 first = from < 1 ? 1 : from;
    int32 last = direction == 1 ? to - 1 : to - 2;
    const int32 lastFit = Size() - 1 - n;
    if (last > lastFit)
        last = lastFit;
    if (first > last)
        return 0;

    // The range is searched in windows of the transfer buffer that overlap by n - 1 bytes, so a
    // match across a window boundary is found and no window ever overruns the buffer. A search
    // string too long for that gets a buffer of its own.
    const NoCaseNeedle needle(text, size_t(n));
    std::vector<char> own;
    char *buffer;
    int32 span = kXferSize;
    if (n * 2 > kXferSize) {
        span = n * 2;
        own.resize(size_t(span));
        buffer = own.data();
    } else {
        CheckBuff();
        buffer = xfer;
    }
    const int32 perWindow = span - n + 1;  // candidate starts per window

    int32 found = -1;
    if (direction == 1) {
        for (int32 w = first; w <= last && found < 0;) {
            const int32 wLast = (last - w < perWindow - 1) ? last : w + perWindow - 1;
            const int32 got = Fetch(buffer, wLast - w + n, w);
            const ptrdiff_t k = needle.First(buffer, size_t(got > 0 ? got : 0));
            if (k >= 0)
                found = w + int32(k);
            w = wLast + 1;
        }
    } else {
        for (int32 wLast = last; wLast >= first && found < 0;) {
            const int32 w = (wLast - first < perWindow - 1) ? first : wLast - perWindow + 1;
            const int32 got = Fetch(buffer, wLast - w + n, w);
            const ptrdiff_t k = needle.Last(buffer, size_t(got > 0 ? got : 0));
            if (k >= 0)
                found = w + int32(k);
            wLast = w - 1;
        }
    }
    if (found < 0)
        return 0;
    from = found;
    to = found + n;
    return n;
}

void Buff::FindCommand(BLooper *win, const char *text, int32 direction, DispatchState &st)
{
    int32 p = Pos(cur);
    if (p < 1)
        p = 1;
    const int32 size = Size();
    int32 from, to;
    int32 n;
    // A forward search starts after the cursor and a backward one before it, so repeating a
    // command steps from match to match; the wrapped search covers the rest once. A backward
    // search tries starts up to to - 2, so its wrapped range runs to Size: the last byte of the
    // text and a match at the cursor itself are found as a forward search finds them.
    if (direction == 1) {
        from = p + 1, to = size - 1;
        n = Find(text, from, to, 1);
        if (n == 0) {
            from = 1, to = p + 1;
            n = Find(text, from, to, 1);
        }
    } else {
        from = 1, to = p + 1;
        n = Find(text, from, to, -1);
        if (n == 0) {
            from = p, to = size;
            n = Find(text, from, to, -1);
        }
    }
    if (n == 0) {
        beep();
        ShowStatus(win, "Not Found");
        return;
    }
    st.Widen(Pos(kSelStart));
    st.Widen(Pos(kSelEnd));
    MoveTo(kSelStart, from);
    MoveTo(kSelEnd, to);
    MoveTo(cur, from);
    st.Widen(from);
    st.Widen(to);
    st.notify = PORT_RELAYOUT;
    DoFoc(win);
    ShowStatus(win, "Found");
}

void Buff::FindSelection(BLooper *win)
{
    int32 start, end;
    if (!Selection(&start, &end)) {
        beep();
        return;
    }
    char text[251];
    int32 n = end - start;
    if (n > 250)
        n = 250;
    const int32 got = Fetch(text, n, start);
    if (got <= 0) {
        beep();
        return;
    }
    text[got] = 0;
    if (win == nullptr)
        return;
    BMessage search(MSG_SET_SEARCH);
    search.AddString(FIELD_TEXT, text);
    // Never waits for room: the document's lock is held, and the window's thread may be waiting
    // for it. A search text for a full queue is dropped, like a status text.
    win->TryPostMessage(&search);
}

void Buff::Replace(BLooper *win, const char *text, DispatchState &st)
{
    int32 start, end;
    if (!Selection(&start, &end)) {
        beep();
        ShowStatus(win, "No Selection To Replace");
        return;
    }
    PushMarker(10);
    if (end > start + 800)
        end = start + 800;
    st.Widen(start);
    st.Widen(end);
    const int32 removed = Remove(start, end);
    // Both selection ends go to start (a selection cut short at 800 bytes still had its end
    // further on), and the insertion moves them behind the new text.
    MoveTo(kSelStart, start);
    MoveTo(kSelEnd, start);
    const int32 n = text != nullptr ? int32(strlen(text)) : 0;
    int32 added = 0;
    if (n > 0)
        added = AddChar(kSelEnd, text, n, 0);
    if (removed > 0 || added > 0)
        Change(1);
    MoveTo(cur, Pos(kSelEnd));
    st.Widen(Pos(cur));
    DoFoc(win);
    ShowStatus(win, "Replaced");
    st.notify = PORT_CHANGED;
}
