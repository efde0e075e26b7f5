// Search with wrap-around, find selection and replace.

#include "document/UBuffer.h"

#include <cstring>
#include <vector>

#include "messages/Messages.h"
#include "document/TextSearch.h"
#include "store/NTreeSpans.h"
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

    // The leaves are searched where they lie, run by run (leaves laid end to end in memory come
    // as one run). A match across the end of a run is looked for in a seam: the last n - 1 bytes
    // before the run and its first n - 1 bytes; a match needs n bytes, so every match in a seam
    // crosses into the run. Forwards the seam is looked at before the run, backwards after it, so
    // the first (or last) match is the one found.
    const NoCaseNeedle needle(text, size_t(n));
    const int32 keep = n - 1;
    std::vector<char> seam(size_t(2 * keep + 1));
    std::vector<char> carry(size_t(keep + 1));
    int32 carried = 0;     // bytes in carry: the text just before (forwards) or after the run
    int32 carryStart = 0;  // position of carry[0]
    int32 found = -1;
    SpanWalk spans(root, first, last + n, direction != 1);
    const char *bytes;
    int32 length, start;
    while (found < 0 && spans.Next(&bytes, &length, &start)) {
        const int32 edge = length < keep ? length : keep;
        if (direction == 1) {
            if (carried > 0) {
                memcpy(seam.data(), carry.data(), size_t(carried));
                memcpy(seam.data() + carried, bytes, size_t(edge));
                const ptrdiff_t k = needle.First(seam.data(), size_t(carried + edge));
                if (k >= 0) {
                    found = carryStart + int32(k);
                    break;
                }
            }
            const ptrdiff_t k = needle.First(bytes, size_t(length));
            if (k >= 0) {
                found = start + int32(k);
                break;
            }
            // The last n - 1 bytes searched so far.
            if (length >= keep) {
                memcpy(carry.data(), bytes + length - keep, size_t(keep));
                carried = keep;
            } else {
                const int32 old = carried + length > keep ? keep - length : carried;
                memmove(carry.data(), carry.data() + carried - old, size_t(old));
                memcpy(carry.data() + old, bytes, size_t(length));
                carried = old + length;
            }
            carryStart = start + length - carried;
        } else {
            if (carried > 0) {
                memcpy(seam.data(), bytes + length - edge, size_t(edge));
                memcpy(seam.data() + edge, carry.data(), size_t(carried));
                const ptrdiff_t k = needle.Last(seam.data(), size_t(edge + carried));
                if (k >= 0) {
                    found = start + length - edge + int32(k);
                    break;
                }
            }
            const ptrdiff_t k = needle.Last(bytes, size_t(length));
            if (k >= 0) {
                found = start + int32(k);
                break;
            }
            // The first n - 1 bytes searched so far.
            if (length >= keep) {
                memcpy(carry.data(), bytes, size_t(keep));
                carried = keep;
            } else {
                const int32 old = carried + length > keep ? keep - length : carried;
                memmove(carry.data() + length, carry.data(), size_t(old));
                memcpy(carry.data(), bytes, size_t(length));
                carried = old + length;
            }
            carryStart = start;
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
