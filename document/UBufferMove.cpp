// Buff: the place table and cursor movement (text columns and hex rows).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <climits>

#include "document/UBuffer.h"
#include "messages/Codes.h"
#include "store/NTree.h"

namespace {

// Moves of these places leave the version stamp alone: the shell output point, the cursors and
// the view limits change nothing a view draws from the text.
bool KeepsStamp(int32 i)
{
    return i == 128 || i == 140 || i == 144 || i == 148 || i == 152 || i == 156 ||
           (i >= 160 && i <= 255);
}

// ---- long lines ---------------------------------------------------------------------------
//
// A line of up to kLineBytes is measured whole in a buffer, as the column rule describes. On a
// longer one that would make every step cost the whole line, so there the same results are
// reached by measuring only as far as the step needs: a column step walks from the cursor, End
// needs no measure at all, and only a move to another line measures the cursor's column, which it
// needs. The rule in short: the target line is taken as one space, its bytes and two spaces; the
// walk subtracts each byte's columns from a budget of t + 1 and stops on the byte that uses it up.

// Columns of one byte: continuation bytes and control bytes take none, a tab four.
inline int32 Columns(unsigned char c)
{
    if ((c & 0xC0) == 0x80)
        return 0;
    if (c == '\t')
        return 4;
    return c < 32 ? 0 : 1;
}

constexpr int32 kBlock = 4096;  // bytes read from the tree at a time

// Where a walk stopped: the position of the byte that used the budget up, and what was left.
struct Stop {
    int32 at;
    int32 left;
};

// Walks the bytes at x, x+1, ... of a line whose break is at end (x <= end), then the two spaces
// that stand after it, subtracting their columns from budget (> 0) until it is used up. A budget
// still left after them stops at end + 2.
Stop WalkForward(Buff &doc, int32 x, int32 budget, int32 end)
{
    char block[kBlock];
    while (x < end) {
        int32 want = end - x < kBlock ? end - x : kBlock;
        int32 got = doc.Fetch(block, want, x);
        if (got <= 0)
            break;
        for (int32 k = 0; k < got; k++) {
            budget -= Columns(static_cast<unsigned char>(block[k]));
            if (budget <= 0)
                return {x + k, budget};
        }
        x += got;
    }
    if (--budget <= 0)
        return {end, budget};
    if (--budget <= 0)
        return {end + 1, budget};
    return {end + 2, budget};
}

// Columns of the bytes from .. to-1, but no more than cap: the measure stops once it reaches it.
int32 WidthOf(Buff &doc, int32 from, int32 to, int32 cap)
{
    char block[kBlock];
    int32 width = 0;
    while (from < to && width < cap) {
        int32 want = to - from < kBlock ? to - from : kBlock;
        int32 got = doc.Fetch(block, want, from);
        if (got <= 0)
            break;
        for (int32 k = 0; k < got; k++)
            width += Columns(static_cast<unsigned char>(block[k]));
        from += got;
    }
    return width < cap ? width : cap;
}

// Whether every byte from .. to-1 takes no column (the cursor stands in column 1); looks back
// from to and stops at the first byte that takes one.
bool NoColumns(Buff &doc, int32 from, int32 to)
{
    char block[256];
    while (to > from) {
        int32 want = to - from < 256 ? to - from : 256;
        int32 got = doc.Fetch(block, want, to - want);
        if (got < want)
            return true;
        for (int32 k = want - 1; k >= 0; k--)
            if (Columns(static_cast<unsigned char>(block[k])) != 0)
                return false;
        to -= want;
    }
    return true;
}

// Width of the leading spaces (1 each) and tabs (4 each) of the bytes from .. to-1.
int32 LeadingWhite(Buff &doc, int32 from, int32 to)
{
    char block[kBlock];
    int32 width = 0;
    while (from < to) {
        int32 want = to - from < kBlock ? to - from : kBlock;
        int32 got = doc.Fetch(block, want, from);
        if (got <= 0)
            break;
        int32 white = CountWhite(block, got);
        width += white;
        // CountWhite stops at the first other byte: the run ended inside this block unless every
        // byte of it was white.
        int32 k = 0;
        while (k < got && (block[k] == ' ' || block[k] == '\t'))
            k++;
        if (k < got)
            break;
        from += got;
    }
    return width;
}

// The place for target column t on the line whose break before it is at mark and whose own
// break is at end (a line longer than the measuring buffer).
Stop Seek(Buff &doc, int32 mark, int32 end, int32 t)
{
    if (t + 1 <= 0)
        return {mark - 1, t + 1};
    if (t == 0)
        return {mark, 0};
    return WalkForward(doc, mark + 1, t, end);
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
        p = std::clamp(p, 1, Size() - 1);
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
    MoveTo(i, std::clamp(Pos(i) + d, 1, Size() - 1));
}

void Buff::MoveBy(int32 i, int32 step, int32 lines)
{
    if (i < 0 || i >= kPlaces || place[i] == nullptr) {
        printf("strange, no cursor\n");
        return;
    }
    int32 p = std::clamp(Pos(i), 1, Size() - 1);

    if (curstats != nullptr && curstats->view == VIEW_HEX_DUMP) {
        // Hex Dump: rows of 8 bytes starting at 1, 9, 17, ...
        if (step == STEP_LINE_START) {
            p = ((p - 1) & ~7);
            step = 1;
        } else if (step == STEP_LINE_END) {
            p = ((p - 1) | 7);
            step = 1;
        }
        p += step + 8 * lines;
        MoveTo(i, std::clamp(p, 1, Size() - 1));
        return;
    }

    // The line mark that starts the cursor's line, and the cursor's column on it.
    nplace *s = root->FindPrev(PLACE_LINE_MARK, p - 1);
    if (s == nullptr) {
        // The leading sentinel is a line mark, so this cannot happen in a sound tree.
        printf("strange, no cursor\n");
        return;
    }
    const int32 home = s->pos;  // the mark before the cursor's own line
    int32 spos = home;
    // The bytes of the cursor's line before it. The column c is measured only when a move needs
    // it: on a short line at once, on a long one on demand (and only as far as cap asks).
    const int32 before = p - (home + 1) > 0 ? p - (home + 1) : 0;
    char small[kLineBytes + 8];
    int32 c = 0;
    if (before <= kLineBytes) {
        Fetch(small, before, home + 1);
        c = UTFWidth(small, before) + 1;
    }
    auto column = [&](int32 cap) {
        return before <= kLineBytes ? c : WidthOf(*this, home + 1, p, cap - 1) + 1;
    };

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

    // The target line's own break.
    nplace *e = root->FindNext(PLACE_LINE_MARK, spos + 1, 1);
    const int32 epos = e != nullptr ? e->pos : spos;
    int32 n = epos - spos;
    if (n < 0)
        n = 0;

    if (n > kLineBytes) {
        // A long target line: measured only as far as the step needs.
        Stop stop;
        if (step == STEP_LINE_END) {
            stop = {epos, 0};  // just after the last character: the line's break
        } else if (step == STEP_LINE_START) {
            const bool first = before <= kLineBytes ? c == 1 : NoColumns(*this, home + 1, p);
            stop = Seek(*this, spos, epos, first ? 1 + LeadingWhite(*this, spos + 1, epos) : 1);
        } else if (step > 0 && lines == 0) {
            // On the cursor's own line: t = c + step is reached step + 1 columns on from p.
            stop = WalkForward(*this, p, step + 1, epos);
        } else if (step < 0 && lines == 0) {
            // Back from p while the bytes passed take at most -step - 1 columns: the byte that
            // would take more is where column c + step begins.
            const int32 most = -(step + 1);
            int32 width = 0;
            int32 x = p;
            char block[kBlock];
            stop = {-1, 0};
            while (x > spos + 1 && stop.at < 0) {
                int32 want = x - (spos + 1) < kBlock ? x - (spos + 1) : kBlock;
                int32 got = Fetch(block, want, x - want);
                if (got < want)
                    break;
                for (int32 k = want - 1; k >= 0; k--) {
                    width += Columns(static_cast<unsigned char>(block[k]));
                    if (width > most) {
                        stop = {x - want + k, 0};
                        break;
                    }
                }
                x -= want;
            }
            if (stop.at < 0) {
                // The whole line before p takes at most that much: the target column is at or
                // before the line's start, so width is c - 1.
                stop = Seek(*this, spos, epos, width + 1 + step);
            }
        } else if (step == 0) {
            // The cursor's column, but not beyond the line's end.
            stop = WalkForward(*this, spos + 1, column(INT32_MAX), epos);
            if (stop.at >= epos)
                stop = {epos, 0};
        } else {
            stop = Seek(*this, spos, epos, column(INT32_MAX) + step);
        }
        p = stop.at;
        if ((stop.left == -2 || stop.left == -1) && step == 1)
            p++;
        MoveTo(i, std::clamp(p, 1, Size() - 1));
        return;
    }

    // The target line with one space before and two after it.
    char *buf = small;
    Fetch(buf, n, spos);
    buf[0] = ' ';
    buf[n] = ' ';
    buf[n + 1] = ' ';
    int32 m = n + 1;
    int32 w = UTFWidth(buf, m);

    // On a long line of the cursor only what the target column can still change is measured:
    // beyond w - 1 (step 0) or w + 2 - step (a column step) every column gives the same place.
    if (before > kLineBytes) {
        if (step == 0)
            c = column(w - 1 < 1 ? 1 : w - 1);
        else if (step != STEP_LINE_START && step != STEP_LINE_END)
            c = column(step < w + 2 ? w + 2 - step : 1);
        else if (step == STEP_LINE_START)
            c = NoColumns(*this, home + 1, p) ? 1 : 2;
    }

    int32 t;
    if (step == STEP_LINE_START)
        t = (c == 1) ? 1 + CountWhite(buf + 1, n - 1) : 1;
    else if (step == STEP_LINE_END)
        t = w - 1;
    else if (step != 0)
        t = c + step;
    else
        t = std::clamp(c, 1, w - 1 < 1 ? 1 : w - 1);

    int32 budget = t + 1;
    int32 g = WidthUTF(buf, budget, m);
    p = spos + g - 1;
    if ((budget == -2 || budget == -1) && step == 1)
        p++;
    MoveTo(i, std::clamp(p, 1, Size() - 1));
}
