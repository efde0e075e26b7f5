// Buff: the place table and cursor movement (text columns and hex rows).

#include <cstdio>
#include <cstring>
#include <vector>

#include "document/UBuffer.h"
#include "store/NTree.h"

namespace {

// Moves of these places leave the version stamp alone: the shell output point, the cursors and
// the view limits change nothing a view draws from the text.
bool KeepsStamp(int32 i)
{
    return i == 128 || i == 140 || i == 144 || i == 148 || i == 152 || i == 156 ||
           (i >= 160 && i <= 255);
}

inline int32 Clamp(int32 p, int32 lo, int32 hi)
{
    if (p > hi)
        p = hi;
    if (p < lo)
        p = lo;
    return p;
}

}  // namespace

void Buff::MoveTo(int32 i, int32 p)
{
    if (i < 0 || i >= kPlaces) {
        printf("strange, asking for cursor %d\n", (int)i);
        return;
    }
    if (p == -1) {
        if (place[i] != nullptr) {
            place[i]->Detach();
            delete place[i];
            place[i] = nullptr;
        }
    } else {
        p = Clamp(p, 1, Size() - 1);
        if (place[i] == nullptr)
            place[i] = new nplace(i);
        // A place already at p stays attached where it is: the same leaf and offset.
        if (place[i]->CalcPlace() != p)
            root->Attach(place[i], p);
    }
    if (!KeepsStamp(i))
        now++;
}

void Buff::MoveFlat(int32 i, int32 d)
{
    if (i < 0 || i >= kPlaces || place[i] == nullptr) {
        printf("strange, no cursor\n");
        return;
    }
    // Clamped here: a move that lands on -1 must not delete the place.
    MoveTo(i, Clamp(Pos(i) + d, 1, Size() - 1));
}

void Buff::MoveBy(int32 i, int32 step, int32 lines)
{
    if (i < 0 || i >= kPlaces || place[i] == nullptr) {
        printf("strange, no cursor\n");
        return;
    }
    int32 p = Clamp(Pos(i), 1, Size() - 1);

    if (curstats != nullptr && curstats->view == 0) {
        // Hex Dump: rows of 8 bytes starting at 1, 9, 17, ...
        if (step == -65536) {
            p = ((p - 1) & ~7);
            step = 1;
        } else if (step == 65536) {
            p = ((p - 1) | 7);
            step = 1;
        }
        p += step + 8 * lines;
        MoveTo(i, Clamp(p, 1, Size() - 1));
        return;
    }

    // The line mark that starts the cursor's line, and the cursor's column on it.
    nplace *s = root->FindPrev(PLACE_LINE_MARK, p - 1);
    if (s == nullptr) {
        // The leading sentinel is a line mark, so this cannot happen in a sound tree.
        printf("strange, no cursor\n");
        return;
    }
    int32 spos = s->pos;
    // Lines up to kLineBytes are measured in a buffer on the stack; a longer one is measured
    // whole, so that columns beyond kLineBytes are still exact: a capped measure would move a
    // cursor far along a long line back towards its start, and a backspace there would remove
    // everything in between.
    char small[kLineBytes + 8];
    std::vector<char> large;
    auto room = [&](int32 need) -> char * {
        if (need <= int32(sizeof small))
            return small;
        large.resize(size_t(need));
        return large.data();
    };
    int32 n = p - (spos + 1);
    if (n < 0)
        n = 0;
    char *buf = room(n + 2);
    Fetch(buf, n, spos + 1);
    int32 c = UTFWidth(buf, n) + 1;

    // The target line's mark: as many marks on as lines asks, stopping at the first mark (the
    // leading sentinel) or the last (the final sentinel). Counting the marks before s and asking
    // for the target by its number costs two descents however far the move goes.
    if (lines == 1 || lines == -1) {
        nplace *mark = lines > 0 ? root->FindNext(PLACE_LINE_MARK, spos + 1, 1)
                                 : root->FindPrev(PLACE_LINE_MARK, spos - 1);
        if (mark != nullptr)
            spos = mark->pos;
    } else if (lines != 0) {
        int32 index = Count(PLACE_LINE_MARK, -1, spos) + 1;  // s is the index-th mark
        int64 target = (int64)index + lines;
        if (target < 1)
            target = 1;
        if (target > root->lines)
            target = root->lines;
        nplace *mark = root->FindNext(PLACE_LINE_MARK, -1, (int32)target);
        if (mark != nullptr)
            spos = mark->pos;
    }

    // The target line with one space before and two after it.
    nplace *e = root->FindNext(PLACE_LINE_MARK, spos + 1, 1);
    int32 epos = e != nullptr ? e->pos : spos;
    n = epos - spos;
    if (n < 0)
        n = 0;
    buf = room(n + 2);
    Fetch(buf, n, spos);
    buf[0] = ' ';
    buf[n] = ' ';
    buf[n + 1] = ' ';
    int32 m = n + 1;
    int32 w = UTFWidth(buf, m);

    int32 t;
    if (step == -65536)
        t = (c == 1) ? 1 + CountWhite(buf + 1, n - 1) : 1;
    else if (step == 65536)
        t = w - 1;
    else if (step != 0)
        t = c + step;
    else
        t = Clamp(c, 1, w - 1 < 1 ? 1 : w - 1);

    int32 budget = t + 1;
    int32 g = WidthUTF(buf, budget, m);
    p = spos + g - 1;
    if ((budget == -2 || budget == -1) && step == 1)
        p++;
    MoveTo(i, Clamp(p, 1, Size() - 1));
}
