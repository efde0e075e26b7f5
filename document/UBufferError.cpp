// The error list: scanning the shell document for the next compiler message.

#include "document/UBuffer.h"

#include <cstring>

#include "messages/Messages.h"
#include "document/ErrorScan.h"
#include "store/NTree.h"

namespace {

// The farthest any recogniser reads past the offset it examines: a quoted name of 250 bytes with
// its frame and line number, or two colon runs of 128 bytes; digits beyond that no longer change
// a (saturated) line number.
const int32 kLookahead = 1024;
// First piece of the scan window fetched; it doubles while the scan goes on, so a hit near the
// error-list point costs a small fetch and a long scan about the bytes it examines.
const int32 kFirstPiece = 4096;

}  // namespace

void Buff::ShowRange(BLooper *win, int32 from, int32 to, int32 limit)
{
    if (win == nullptr)
        return;
    // An empty message is posted too, so the bar never keeps the previous hit's text.
    char text[256];
    int32 n = to > from ? to - from : 0;
    if (n > limit)
        n = limit;
    const int32 got = n > 0 ? Fetch(text, n, from) : 0;
    text[got > 0 ? got : 0] = 0;
    ShowStatus(win, text);  // compiler output is shown as it is, never used as a format
}

int32 Buff::NextError(BLooper *win, char *name, int32 *line)
{
    *line = 0;
    const int32 point = Pos(kErrorPoint);
    CheckBuff();
    char *buf = xfer;
    // buf[k] holds the byte at position base + k; a NUL always follows the last fetched byte, so
    // no helper reads past what was fetched. The window slides over the rest of the text when it
    // is full, so a message further than one buffer beyond the error-list point is still found
    // by this scan rather than by none.
    int32 base = point >= 2 ? point : 1;
    const int32 capacity = kXferSize - 1;
    int32 fetched = 0;
    auto more = [&](int32 want) {
        if (want > capacity)
            want = capacity;
        const int32 left = Size() - (base + fetched);
        if (want - fetched > left)
            want = fetched + (left > 0 ? left : 0);
        if (want > fetched) {
            const int32 got = Fetch(buf + fetched, want - fetched, base + fetched);
            fetched += got > 0 ? got : 0;
        }
        buf[fetched] = 0;
    };
    auto atEnd = [&]() { return base + fetched >= Size(); };
    // runcolon at every offset would read up to 128 bytes each time. The first byte at or after
    // the offset that stops it (a colon, or a byte not above 32, the closing NUL included) is the
    // same for every offset of a run, so it is found once per run: runcolon(at) is then
    // stop - at when that byte is a colon less than 128 bytes on and not at the offset itself.
    int32 stop = -1;
    auto colonRun = [&](int32 at) -> int32 {
        if (stop < at) {
            stop = at;
            while (buf[stop] != ':' && static_cast<signed char>(buf[stop]) > 32)
                stop++;
        }
        const int32 a = stop - at;
        return (buf[stop] == ':' && a > 0 && a < 128) ? a : 0;
    };
    more(kFirstPiece);

    static const char kFile[] = "File \"";
    static const char kLine[] = "; Line";
    for (int32 q = 0; q < fetched; q++) {
        if (q + kLookahead > fetched && !atEnd()) {
            if (fetched == capacity) {
                memmove(buf, buf + q, size_t(fetched - q));
                base += q;
                fetched -= q;
                stop -= q;
                q = 0;
            }
            if (stop >= fetched)
                stop = -1;  // it stopped at the closing NUL, which more bytes replace
            more(fetched * 2 > q + kLookahead ? fetched * 2 : q + kLookahead);
        }
        int32 at = q;
        // The quoted form: File "name"; Line n
        if (mstrcmp(buf + q, kFile, 6) == 0) {
            const int32 copied = CopyToQuote(name, buf + q + 6, 250);
            const int32 r = q + 6 + copied + 1;
            if (r < fetched && mstrcmp(buf + r, kLine, 6) == 0) {
                *line = r + 7 <= fetched ? matol(buf + r + 7) : 0;
                // The message is the whole line two lines above the one holding File.
                nplace *m1 = root->FindPrev(PLACE_LINE_MARK, base + r);
                const int32 m1Pos = m1 != nullptr ? m1->pos : -1;
                nplace *m2 = m1Pos > 0 ? root->FindPrev(PLACE_LINE_MARK, m1Pos - 1) : nullptr;
                const int32 m2Pos = m2 != nullptr ? m2->pos : -1;
                nplace *m3 = m2Pos > 0 ? root->FindPrev(PLACE_LINE_MARK, m2Pos - 1) : nullptr;
                if (m3 != nullptr)
                    ShowRange(win, m3->pos + 1, m2Pos, 250);
                MoveTo(kErrorPoint, base + r);
                return 1;
            }
            at = r < fetched ? r : fetched - 1;
        }
        // The colon form: name:line: message
        const int32 a = colonRun(at);
        const int32 b = a > 0 ? runcolon(buf + at + a + 1, 32) : 0;
        if (a > 0 && b > 0) {
            nplace *e = root->FindNext(PLACE_LINE_MARK, base + at, 1);
            if (e != nullptr) {
                const int32 ePos = e->pos;
                ShowRange(win, base + at + a + b + 2, ePos, 200);
                memcpy(name, buf + at, size_t(a));
                name[a] = 0;
                *line = matol(buf + at + a + 1);
                MoveTo(kErrorPoint, ePos);
                return 1;
            }
        }
        q = at;
    }
    MoveTo(kErrorPoint, -1);
    return 0;
}
