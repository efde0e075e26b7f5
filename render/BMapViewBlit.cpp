// BMapView: repainting the screen from the offscreen surface.
//
// A repaint never draws text onto the screen directly. It moves the pixels that stay visible when
// the origin changes, then copies each out-of-date rectangle from a surface that holds that part
// of the document already rendered. The surface is rendered in whole lines and reused while the
// document's version stamp stands still and a request lies inside what it holds, so uncovering
// text costs a copy, not a render. Runs inside a pass: window, document and then surface locked.

#include <cmath>

#include "document/UBuffer.h"
#include "kit/kernel/OS.h"
#include "render/BMapView.h"
#include "render/Layout.h"
#include "render/ViewBase.h"
#include "store/NTree.h"
#include "syntax/SMap.h"

namespace {

// Rectangles copied per repaint: this bounds the time a pass holds the locks.
constexpr int32 kRectsPerPass = 21;
// Spare pixels a new surface gets each way, so that the next slightly larger request fits.
constexpr int32 kSpare = 256;
// The HTML preview is rendered this far above and below the request.
constexpr float kHtmlSlack = 36;

// A request's extent rounded up to whole 32 pixels plus one more block (truncating conversions).
int32 Rounded(float extent)
{
    return (int32)(extent + 63) & ~31;
}

}  // namespace

bool ProcSmp(SMap *&found, SMap *candidate, BRect area, int32 stamp)
{
    if (found != nullptr || candidate == nullptr || candidate->stamp != stamp ||
        !candidate->area.Contains(area))
        return false;
    found = candidate;
    return true;
}

void BMapView::MyDraw()
{
    leftover = 0;
    if (newOrigin != origin) {
        // What the scroll uncovers: the visible part at the new origin less that at the old one.
        BRegion before, after;
        GetClippingRegion(&before);
        after = before;
        before.OffsetBy((int32)origin.x, (int32)origin.y);
        after.OffsetBy((int32)newOrigin.x, (int32)newOrigin.y);
        after.Exclude(&before);
        dirty.Include(&after);
    }
    BRegion visible(bounds.OffsetByCopy(newOrigin.x, newOrigin.y));
    dirty.IntersectWith(&visible);

    for (int32 i = 0; i < kRectsPerPass; i++) {
        BRect r = dirty.RectAt(0);
        if (r.right < r.left || r.bottom < r.top)
            break;
        dirty.Exclude(r);

        SetDrawingMode(B_OP_OVER);
        BRect source;
        SMap *map = PrepareBlit(r, source);

        const bigtime_t copying = system_time();
        if (newOrigin != origin) {
            // Only the first rectangle of a repaint moves the pixels that stay in view.
            BRect s = bounds & bounds.OffsetByCopy(origin.x - newOrigin.x, origin.y - newOrigin.y);
            if (s.IsValid())
                CopyBits(s.OffsetByCopy(newOrigin.x - origin.x, newOrigin.y - origin.y), s);
            origin = newOrigin;
        }

        BRect dest = r.OffsetByCopy(-origin.x, -origin.y);
        DrawBitmap(map, source, dest);
        HalfCursor(dest);
        timing.copy += system_time() - copying;
    }
    // Nothing could be seen to move (the view is covered): what it shows next is drawn afresh.
    if (newOrigin != origin)
        origin = newOrigin;
    if (dirty.CountRects() > 0)
        leftover = 1;
}

SMap *BMapView::PrepareBlit(BRect area, BRect &source)
{
    const int32 stamp = doc->Now();

    // Pixels of another document, mode, scheme, font or preview width are of no use, whatever
    // their stamp says.
    const bool html = stats->view == VIEW_HTML;
    if (surface != nullptr &&
        (heldDoc != doc || heldMode != renderer->mode || heldScheme != renderer->scheme ||
         heldFontSize != font.Size() || (html && heldWidth != viewWidth)))
        surface->stamp = -1;

    SMap *found = nullptr;
    if (ProcSmp(found, surface, area, stamp)) {
        surface->Lock();
    } else {
        // The area to render: whole lines in the text and hex modes; in the preview some slack
        // above and below.
        BRect held = area;
        if (html) {
            held.top -= kHtmlSlack;
            held.bottom += kHtmlSlack;
        } else {
            held.top = std::floor(held.top / lineHeight) * lineHeight;
            held.bottom = std::floor(held.bottom / lineHeight) * lineHeight + lineHeight - 1;
        }
        if (held.top < 0)
            held.top = 0;

        const int32 w = Rounded(area.Width());
        const int32 h = Rounded(area.Height());
        // The held area may reach past the rounded request; it must fit too.
        if (surface == nullptr || surface->right < w || surface->bottom < h ||
            surface->right < held.Width() || surface->bottom < held.Height() ||
            surface->space != colorSpace) {
            delete surface;
            const int32 hw = (int32)std::ceil(held.Width());
            const int32 hh = (int32)std::ceil(held.Height());
            surface = new SMap(colorSpace, (w > hw ? w : hw) + kSpare, (h > hh ? h : hh) + kSpare);
        }

        surface->Lock();
        surface->view->SetFont(&font);
        surface->area = held;
        const bigtime_t rendering = system_time();
        renderer->Target(surface->view, lineHeight, glyphHeight, viewWidth, doc);
        renderer->Draw(held.OffsetToCopy(0, 0), held.left, held.top);
        renders++;
        heldDoc = doc;
        heldMode = renderer->mode;
        heldScheme = renderer->scheme;
        heldFontSize = font.Size();
        heldWidth = viewWidth;
        if (!html)
            MeasureLines(held);
        surface->view->Sync();
        timing.render += system_time() - rendering;
    }
    source = area.OffsetByCopy(-surface->area.left, -surface->area.top);
    surface->view->Sync();
    surface->stamp = stamp;
    // In use: it ages again from now.
    surface->age = 0;
    surface->Unlock();
    return surface;
}

void BMapView::MeasureLines(BRect held)
{
    // The right end of each line just rendered, for the horizontal scroll range. Locating is
    // capped to the first bytes of a line, as the caret is.
    if (stats->view != VIEW_VANILLA && stats->view != VIEW_CPP_TEXT)
        return;
    nnode *tree = doc->root;
    const int32 first = (int32)std::floor(held.top / lineHeight);
    const int32 last = (int32)std::floor(held.bottom / lineHeight);
    nplace *mark = tree->FindNext(PLACE_LINE_MARK, -1, first + 2);
    const float before = widest;
    for (int32 line = first; line <= last && mark != nullptr; line++) {
        float x = 0, y = 0;
        renderer->Locate(x, y, mark->pos);
        if (x > widest)
            widest = x;
        mark = tree->FindNext(PLACE_LINE_MARK, mark->pos + 1, 1);
    }
    if (widest > before)
        scrollersDirty = 1;
}
