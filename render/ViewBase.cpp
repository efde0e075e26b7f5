// ViewBase: targeting, the mode switch and the text and hex layouts with their hit testing.

#include "render/ViewBase.h"

#include <cmath>
#include <cstdio>

#include "document/UBuffer.h"
#include "kit/interface/View.h"
#include "kit/support/Utf8.h"
#include "render/Layout.h"
#include "store/NTree.h"
#include "syntax/Schemes.h"

namespace {

using layout::kFetchBuffer;
using layout::kLocateBytes;
using layout::kMargin;
using layout::kMassageBuffer;
// The status column looks at most this many bytes back from the position.
constexpr int32 kColumnBytes = 200;
// Place gives up after this many probes (a text of 2^31 bytes needs 32).
constexpr int32 kMaxProbes = 50;
// The longest UTF-8 character has three bytes after its lead.
constexpr int32 kMaxTrail = 3;

// How many bytes at the end of text[0, n) begin a UTF-8 character whose bytes run on past n;
// text[n, avail) holds the bytes that follow. A character counts when the font would draw it as
// one: a lead byte followed by all its continuation bytes, making a valid code point. Anything
// else is drawn one replacement glyph per byte, and every gap between those bytes is a place of
// its own. Measuring text cut inside a character would measure a replacement glyph instead of the
// character, wider or narrower than the whole: such a cut is a place inside a character.
int32 CutCharacter(const char *text, int32 n, int32 avail)
{
    for (int32 back = 1; back <= kMaxTrail && back <= n; back++) {
        const uint8 c = (uint8)text[n - back];
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: the lead lies further back
        // A valid character from the lead that runs past n (a bad one decodes as one byte).
        const int32 start = n - back;
        int32 used = 1;
        DecodeUtf8(reinterpret_cast<const unsigned char *>(text) + start, avail - start, &used);
        return used > back ? back : 0;
    }
    return 0;
}

}  // namespace

ViewBase::ViewBase()
    : mode(VIEW_CPP_TEXT),
      scheme(nullptr),
      doc(nullptr),
      target(nullptr),
      lineHeight(0),
      glyphHeight(0),
      viewWidth(0),
      tree(nullptr)
{
    // The owner sets mode and scheme right after making the object and calls Target before every
    // use; the values above only keep an untargeted object harmless.
}

void ViewBase::Target(BView *view, float lh, float gh, float width, Buff *document)
{
    target = view;
    lineHeight = lh;
    glyphHeight = gh;
    viewWidth = width;
    doc = document;
    tree = document ? document->root : nullptr;
}

void ViewBase::Draw(BRect rect, float originX, float originY)
{
    if (!target || !tree || !rect.IsValid())
        return;
    if (mode == VIEW_HTML) {
        DrawHTML(rect, originX, originY);
        return;
    }
    // The line walks divide by the line pitch: a view without metrics has nothing to show.
    if (!(lineHeight > 0))
        return;
    if (mode == VIEW_HEX_DUMP) {
        DrawHex(rect, originX, originY);
        return;
    }
    if (!scheme) {
        // The owner sets the scheme when it makes the object; the Dark one is the default.
        MakeSchemes();
        scheme = schemetab[SCHEME_DARK];
    }
    DrawTxt(rect, originX, originY);
}

void ViewBase::Locate(float &x, float &y, int32 pos)
{
    switch (mode) {
    case VIEW_HEX_DUMP:
        LocHex(x, y, pos);
        break;
    case VIEW_HTML:
        x = 0;
        y = 0;
        break;
    default:
        LocTxt(x, y, pos);
        break;
    }
}

void ViewBase::Locate2(int32 &column, int32 &line, int32 pos)
{
    LocTxt2(column, line, pos);
}

void ViewBase::SHC(const rgb_color &c)
{
    target->SetHighColor(c);
}

int32 ViewBase::MassageTxt(const char *in, int32 n, char *out)
{
    int32 written = 0;
    for (int32 i = 0; i < n; i++) {
        uint8 c = (uint8)in[i];
        if (c >= 32) {
            out[written++] = (char)c;
        } else if (c == '\t') {
            // No tab stops: a tab is four spaces wherever it stands.
            for (int k = 0; k < 4; k++)
                out[written++] = ' ';
        }
    }
    return written;
}

float ViewBase::LineTop(int32 pos)
{
    // The line number is the count of line marks before pos, less the leading line feed.
    return lineHeight * (float)(tree->Count(PLACE_LINE_MARK, -1, pos) - 1);
}

void ViewBase::LocTxt(float &x, float &y, int32 pos)
{
    x = kMargin;
    y = 0;
    if (!tree)
        return;
    y = LineTop(pos);
    nplace *mark = tree->FindPrev(PLACE_LINE_MARK, pos - 1);
    if (!mark || !target)
        return;
    int32 start = mark->pos + 1;
    int32 n = pos - start;
    if (n <= 0)
        return;
    if (n > kLocateBytes)
        n = kLocateBytes;
    // A few bytes more than are measured, to tell whether pos stands inside a character.
    char fetched[kFetchBuffer];
    int32 ahead = tree->len - (start + n);
    ahead = ahead < 0 ? 0 : ahead > kMaxTrail ? kMaxTrail : ahead;
    const int32 got = tree->Fetch(fetched, n + ahead, start);
    if (got < n)
        n = got;
    if (n <= 0)
        return;
    // A place inside a character locates where the character begins.
    n -= CutCharacter(fetched, n, got);
    if (mode == VIEW_CPP_TEXT) {
        char massaged[kMassageBuffer];
        int32 m = MassageTxt(fetched, n, massaged);
        x = kMargin + target->StringWidth(massaged, m);
    } else {
        x = kMargin + target->StringWidth(fetched, n);
    }
}

void ViewBase::LocTxt2(int32 &column, int32 &line, int32 pos)
{
    column = 0;
    line = -1;
    if (!tree)
        return;
    line = tree->Count(PLACE_LINE_MARK, -1, pos) - 1;
    nplace *mark = tree->FindPrev(PLACE_LINE_MARK, pos - 1);
    if (!mark)
        return;
    // The bytes from the line break itself up to pos, so a line start has one byte (the break).
    int32 start = mark->pos;
    int32 n = pos - start;
    if (n > kColumnBytes)
        n = kColumnBytes;
    if (n <= 0)
        return;
    char fetched[kFetchBuffer];
    n = tree->Fetch(fetched, n, start);
    if (n < 0)
        n = 0;
    column = mode == VIEW_CPP_TEXT ? UTFWidth(fetched, n) : n;
}

void ViewBase::LocHex(float &x, float &y, int32 pos)
{
    float w = target ? target->StringWidth("W") : 0;
    int32 row = (pos - 1) / 8;
    int32 column = (pos - 1) & 7;
    // The column offset is rounded to single precision before it is added, as the renderer does.
    float cell = (float)(column * (2.5 * (double)w));
    x = 6 * w + 4 + 3 + cell;
    y = (float)row * lineHeight;
}

int32 ViewBase::Place(float x, float y)
{
    if (!tree)
        return 0;
    // In the text modes a probe's line decides alone unless the probe is on the point's line,
    // so its x is measured only then (the line count is cheap, the measuring is not).
    const bool text = mode != VIEW_HEX_DUMP && mode != VIEW_HTML;
    int32 lo = 0;
    int32 hi = tree->len;
    if (text && lineHeight > 0 && y >= 0) {
        // The search starts on the point's line, found by number: the break that ends the line
        // above is before the point, the start of the line below is not. Searching the whole
        // text instead counts lines at every probe, which a large text makes slow.
        const int32 line = (int32)std::floor(y / lineHeight);
        if (nplace *above = tree->FindNext(PLACE_LINE_MARK, -1, line + 1))
            lo = above->pos;
        if (nplace *below = tree->FindNext(PLACE_LINE_MARK, -1, line + 2);
            below != nullptr && below->pos + 1 < hi)
            hi = below->pos + 1;
    }
    int32 previous = -1;
    int32 probes = 0;
    while (hi > lo) {
        // (lo + hi) / 2 without the sum, which overflows in a text over 1 GB.
        int32 mid = lo + ((hi - lo) >> 1);
        if (mid == previous)
            hi--;  // only when hi is lo + 1: the search has converged on lo
        float mx = 0, my;
        if (text) {
            my = LineTop(mid);
            if (my <= y && my > y - lineHeight)
                LocTxt(mx, my, mid);
        } else {
            Locate(mx, my, mid);
        }
        // Before the point: on a line above the point's line, or on its line band and left of it.
        // A band runs from its top row (included) to the next band's top.
        if (my <= y && (my <= y - lineHeight || mx < x))
            lo = mid;
        else
            hi = mid;
        if (probes++ > kMaxProbes) {
            printf("big file %d,%d\n", lo, hi);
            break;
        }
        previous = mid;
    }
    // Round to the nearer gap when the next position is on the same line band. When it starts
    // the point's line instead, the point lies left of that line's first character: the answer is
    // the line start, not the end of the line above. The text's last position is the furthest.
    float nx, ny, lx, ly;
    Locate(nx, ny, lo + 1);
    Locate(lx, ly, lo);
    int32 result = lo;
    if (ny == ly) {
        if (lx - x < x - nx)
            result = lo + 1;
    } else if (ny <= y && y < ny + lineHeight) {
        result = lo + 1;
    }
    if (result > tree->len - 1)
        result = tree->len - 1;
    if (text && result > 0) {
        // A place inside a character shares the x of the character's start (LocTxt): answer
        // the start, so that a click never splits a character.
        const int32 from = result > kMaxTrail ? result - kMaxTrail : 0;
        char around[2 * kMaxTrail];
        const int32 to = tree->len - result < kMaxTrail ? tree->len : result + kMaxTrail;
        const int32 got = tree->Fetch(around, to - from, from);
        if (got >= result - from)
            result -= CutCharacter(around, result - from, got);
    }
    return result;
}
