// BWindow drawing: the backing store, invalidation and the update pass, resizing that keeps the
// pixels that stay, Flush and Sync.

#include <cairo.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "kit/interface/Window.h"
#include "kit/interface/WindowServerLink.h"

namespace {

// What shows where no view covers the window.
const rgb_color kWindowBackground = {216, 216, 216, 255};

// How far an edge of a view moves when its parent grows by delta (the view's resizing rule for
// that edge).
float edge_shift(uint32 rule, float delta)
{
    if (rule == _VIEW_RIGHT_ || rule == _VIEW_BOTTOM_)
        return delta;
    if (rule == _VIEW_CENTER_)
        return delta / 2;
    return 0;
}

void collect_frames(BView *view, std::map<BView *, BRect> &frames)
{
    frames[view] = view->ConvertToTarget(view->Bounds());
    for (int32 i = 0; i < view->CountChildren(); i++)
        collect_frames(view->ChildAt(i), frames);
}

}  // namespace

void BWindow::MakeBackingStore(int32 width, int32 height)
{
    width = std::max<int32>(width, 1);
    height = std::max<int32>(height, 1);
    cairo_surface_t *store = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(store) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(store);
        return;
    }
    cairo_t *cr = cairo_create(store);
    cairo_set_source_rgb(cr, kWindowBackground.red / 255.0, kWindowBackground.green / 255.0,
                         kWindowBackground.blue / 255.0);
    cairo_paint(cr);
    if (fStore != nullptr) {
        // The pixels that stay are kept; the rest waits for Draw.
        cairo_set_source_surface(cr, fStore, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, 0, 0, std::min(width, cairo_image_surface_get_width(fStore)),
                        std::min(height, cairo_image_surface_get_height(fStore)));
        cairo_fill(cr);
        cairo_surface_destroy(fStore);
    }
    cairo_destroy(cr);
    cairo_surface_flush(store);
    fStore = store;
    fGeneration++;
}

_cairo_surface *BWindow::DrawingSurface()
{
    return fStore;
}

void BWindow::PixelsChanged(BRect surfaceRect)
{
    surfaceRect = surfaceRect & Bounds();
    if (surfaceRect.IsValid())
        fChanged.Include(surfaceRect);
}

void BWindow::InvalidateRect(BRect surfaceRect)
{
    surfaceRect = surfaceRect & Bounds();
    if (!surfaceRect.IsValid())
        return;
    fInvalid.Include(surfaceRect);
    ScheduleUpdate();
}

void BWindow::ScheduleUpdate()
{
    if (fUpdatePending)
        return;
    fUpdatePending = true;
    PostMessage(kit_private::WINDOW_UPDATE);
}

bool BWindow::NeedsUpdate() const
{
    return !fInvalid.IsEmpty();
}

void BWindow::UpdateIfNeeded()
{
    if (NeedsUpdate())
        DrawUpdate();
}

namespace {

// ONDLE_FIRST_FRAME=print writes one line on standard output when the first window has been
// drawn whole and presented; ONDLE_FIRST_FRAME=exit writes it and ends the process there, so
// that start-up can be timed from outside. Read once; without the variable the cost is a load.
enum class FrameTrace { kOff, kPrint, kExit };

FrameTrace frame_trace()
{
    static const FrameTrace trace = [] {
        const char *how = getenv("ONDLE_FIRST_FRAME");
        if (how == nullptr)
            return FrameTrace::kOff;
        if (strcmp(how, "exit") == 0)
            return FrameTrace::kExit;
        return strcmp(how, "print") == 0 ? FrameTrace::kPrint : FrameTrace::kOff;
    }();
    return trace;
}

std::atomic<bool> gFrameTraced{false};

bool covers(const BRegion &region, BRect rect)
{
    BRegion rest(rect);
    rest.Exclude(&region);
    return rest.IsEmpty();
}

}  // namespace

void BWindow::DrawUpdate()
{
    if (fInvalid.IsEmpty() || fStore == nullptr)
        return;
    BRegion update = fInvalid;
    fInvalid.MakeEmpty();

    // The background shows only where no top view lies.
    BRegion background = update;
    for (BView *child : fChildren) {
        if (!child->IsHidden())
            background.Exclude(child->Frame());
    }
    if (!background.IsEmpty()) {
        cairo_t *cr = cairo_create(fStore);
        cairo_set_source_rgb(cr, kWindowBackground.red / 255.0, kWindowBackground.green / 255.0,
                             kWindowBackground.blue / 255.0);
        for (int32 i = 0; i < background.CountRects(); i++) {
            BRect r = background.RectAt(i);
            cairo_rectangle(cr, r.left, r.top, r.Width() + 1, r.Height() + 1);
        }
        cairo_fill(cr);
        cairo_destroy(cr);
        fChanged.Include(&background);
    }
    for (BView *child : fChildren)
        child->DrawTree(update);
    // Whatever the views painted reported itself; the whole update is presented in any case,
    // since the views' fills of their colour do not.
    fChanged.Include(&update);
    Flush();
    if (frame_trace() != FrameTrace::kOff && !gFrameTraced.load(std::memory_order_relaxed)
        && covers(update, Bounds()) && !gFrameTraced.exchange(true)) {
        Sync();
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        printf("first frame %s at %.1f ms\n", Title(),
               now.tv_sec * 1e3 + now.tv_nsec / 1e6);
        fflush(stdout);
        if (frame_trace() == FrameTrace::kExit)
            _exit(0);
    }
}

void BWindow::ApplyResize(float width, float height)
{
    BRect old = Bounds();
    float dw = width - old.Width(), dh = height - old.Height();
    if (dw == 0 && dh == 0)
        return;
    std::map<BView *, BRect> before;
    for (BView *child : fChildren)
        collect_frames(child, before);

    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    MakeBackingStore((int32)width + 1, (int32)height + 1);
    fChanged.Include(Bounds());

    for (BView *child : fChildren) {
        uint32 m = child->ResizingMode();
        float l = edge_shift((m >> 12) & 0xF, dw), r = edge_shift((m >> 4) & 0xF, dw);
        float t = edge_shift((m >> 8) & 0xF, dh), b = edge_shift(m & 0xF, dh);
        if (l != 0 || t != 0)
            child->MoveBy(l, t);
        if (r - l != 0 || b - t != 0)
            child->ResizeBy(r - l, b - t);
    }

    // Only what is new is asked for: the window's new area, views that moved (whole, and where
    // they were), the new parts of views that grew, and views that want a full update.
    BRegion ask(Bounds());
    ask.Exclude(old);
    std::map<BView *, BRect> after;
    for (BView *child : fChildren)
        collect_frames(child, after);
    for (auto &[view, now] : after) {
        auto it = before.find(view);
        if (it == before.end()) {
            ask.Include(now);
            continue;
        }
        BRect was = it->second;
        if (was == now)
            continue;
        if (was.LeftTop() != now.LeftTop()) {
            ask.Include(now);
            ask.Include(was & Bounds());
        } else if ((view->Flags() & B_FULL_UPDATE_ON_RESIZE) && view->Bounds().IsValid()) {
            ask.Include(now);
        } else {
            BRegion grown(now);
            grown.Exclude(was);
            ask.Include(&grown);
        }
    }
    ask.IntersectWith(Bounds());
    if (!ask.IsEmpty()) {
        fInvalid.Include(&ask);
        ScheduleUpdate();
    }
}

void BWindow::ServerResized(float width, float height)
{
    if (width != fFrame.Width() || height != fFrame.Height())
        ApplyResize(width, height);
    // The screen's copy was made anew: present everything.
    fChanged.Include(Bounds());
    if (BRect(0, 0, width, height) != fReportedSize) {
        fReportedSize = BRect(0, 0, width, height);
        FrameResized(width, height);
    }
    if (fInvalid.IsEmpty())
        Flush();
}

void BWindow::Flush() const
{
    if (fUpdatesDisabled > 0 || fChanged.IsEmpty() || fStore == nullptr)
        return;
    if (fServer) {
        cairo_surface_flush(fStore);
        fServer->Present(fStore, fChanged);
    }
    fChanged.MakeEmpty();
}

void BWindow::Sync() const
{
    Flush();
    if (fServer)
        fServer->Sync();
}

void BWindow::DisableUpdates()
{
    fUpdatesDisabled++;
}

void BWindow::EnableUpdates()
{
    if (fUpdatesDisabled > 0 && --fUpdatesDisabled == 0)
        Flush();
}
