// BMapView: the drawing thread and its passes.
//
// The thread sleeps on the drawing port. A burst of codes (edits, cursor moves, scroll bar changes)
// folds into one pass; the pass holds the window's lock and then the document's from start to
// end, so nothing it reads can change under it and the window's handlers wait meanwhile.

#include "render/BMapView.h"

#include <cmath>
#include <cstdio>

#include "document/UBuffer.h"
#include "kit/interface/Window.h"
#include "messages/PortCodes.h"
#include "render/BSBar.h"
#include "render/Layout.h"
#include "render/ViewBase.h"
#include "store/NTree.h"
#include "syntax/SMap.h"

namespace {

// Rest after each pass, so that a drag or an animation leaves the window's thread room to run.
constexpr bigtime_t kRest = 5000;
// How long a pass waits for the window's lock before it looks whether the window is going.
constexpr bigtime_t kLockProbe = 50000;
// Elapsed time assumed for the first step of an animation.
constexpr bigtime_t kFirstStep = 10000;
// A text change reaches this far below its first line when the line structure changed.
constexpr float kFarDown = 40000;

}  // namespace

status_t BMapViewDrawEntry(void *arg)
{
    return static_cast<BMapView *>(arg)->DrawThread();
}

int32 BMapView::DrawThread()
{
    while (DrawStep(B_INFINITE_TIMEOUT) >= 0) {
    }
    return 0;
}

int32 BMapView::DrawStep(bigtime_t timeout)
{
    // Only the first code is waited for, with nothing held, and left in the port: the window's
    // thread may be drawing it already (PassNow), and then this thread finds it gone once it has
    // the step. The rest of a burst is already there.
    const ssize_t waiting = timeout == B_INFINITE_TIMEOUT
                                ? port_buffer_size(stats->port)
                                : port_buffer_size_etc(stats->port, B_RELATIVE_TIMEOUT, timeout);
    if (waiting == B_WOULD_BLOCK || waiting == B_TIMED_OUT)
        return 0;
    if (waiting < 0)
        return -1;
    std::unique_lock<std::mutex> step(stepMutex);
    const int32 folded = FoldWaiting();
    if (folded <= 0)
        return folded;
    // The window stays locked from here to the end of the pass: one lock, not two.
    if (!LockWindow())
        return -1;
    const int32 changed = PassFolded();
    step.unlock();

    snooze(kRest);

    if (!LockWindow())
        return -1;
    AfterPass(changed);
    Owner()->Unlock();
    return 1;
}

bool BMapView::PassNow(std::unique_lock<std::mutex> &step)
{
    // Nothing waiting (the drawing thread took it), or the port is gone.
    if (FoldWaiting() <= 0 || !LockWindow())
        return false;
    const int32 changed = PassFolded();
    step.unlock();
    // No rest: the window's own thread made the pass, so it has not been kept waiting.
    AfterPass(changed);
    return true;
}

int32 BMapView::FoldWaiting()
{
    // Bursts fold into one pass, with follow taken from the last code read.
    for (int32 folded = 0;; folded++) {
        PortCode code;
        code.code = 0;
        const ssize_t got = read_port_etc(stats->port, &code.code, code.payload.bytes,
                                          sizeof code.payload.bytes, B_RELATIVE_TIMEOUT, 0);
        if (got == B_WOULD_BLOCK)
            return folded;
        if (got < 0)
            return -1;
        Fold(code, got);
    }
}

void BMapView::Fold(const PortCode &code, ssize_t got)
{
    const bool hasChange = got >= (ssize_t)sizeof(PortChange);
    const PortChange &change = code.payload.change;
    lastActor = -1;
    switch (code.code) {
    case PORT_REPAINT:
        // From now on the bars lead, unless a later code comes from this view's cursor.
        repainted = true;
        actors.clear();
        break;
    case PORT_CHANGED:
    case PORT_RELAYOUT:
        if (hasChange && change.last > change.first) {
            if (change.first < drawFrom)
                drawFrom = change.first;
            if (change.last > drawTo)
                drawTo = change.last;
        }
        // Bits, not a sum: two changes in a burst are not a relayout.
        drawFlags |= code.code == PORT_CHANGED ? 1 : 2;
        [[fallthrough]];
    case PORT_MOVED:
        // Whose cursor made the change is weighed under the window's lock, in PassFolded.
        if (hasChange) {
            lastActor = change.actor;
            actors.push_back(lastActor);
        }
        break;
    default:  // PORT_SCROLL and anything else only wake the thread
        break;
    }
}

int32 BMapView::PassFolded()
{
    // A change made through this view's own cursor brings the caret back into view (a relayout,
    // such as Enter changing the visible line count, included); follow goes by the last code.
    const int32 cursor = stats->cursor;
    bool own = false;
    for (int32 actor : actors)
        own = own || actor == cursor;
    if (own)
        drawMode = 1;
    else if (repainted)
        drawMode = 2;
    drawFollow = lastActor >= 0 && lastActor == cursor ? 1 : 0;
    if (stats->view == VIEW_HTML)
        drawMode = 2;
    actors.clear();
    repainted = false;
    lastActor = -1;

    Pass(drawFlags, drawMode, drawFrom, drawTo, drawFollow);
    if (afterPass)
        afterPass();
    drawFrom = INT32_MAX;
    drawTo = 0;
    const int32 changed = drawFlags;
    drawFlags = 0;
    return changed;
}

void BMapView::AfterPass(int32 changed)
{
    if (changed != 0)
        scrollersDirty = 1;
    idle = 0;
    // The animation or the drag goes on; so does a repaint that had more rectangles than one
    // pass takes.
    if (tracking != 0 || std::floor(smoothPos.x) != std::floor(goal.x) ||
        std::floor(smoothPos.y) != std::floor(goal.y) || leftover != 0)
        PostPort(PORT_SCROLL);
    prevTime = port_count(stats->port) > 0 ? thisTime : 0;
}

bool BMapView::LockWindow()
{
    BWindow *window = Owner();
    for (;;) {
        if (port_count(stats->port) < 0)
            return false;
        const status_t status = window->LockWithTimeout(kLockProbe);
        if (status == B_OK) {
            if (port_count(stats->port) < 0) {
                window->Unlock();
                return false;
            }
            return true;
        }
    }
}

int32 BMapView::VisiblePlace(float x, float y)
{
    // In the text modes a point left of the margin is the start of its line, found by line
    // number; anything else goes through the renderer's search.
    if ((stats->view == VIEW_VANILLA || stats->view == VIEW_CPP_TEXT) && x < layout::kMargin &&
        lineHeight > 0) {
        if (y < 0)
            return 1;
        const int32 line = (int32)std::floor(y / lineHeight);
        nplace *mark = doc->root->FindNext(PLACE_LINE_MARK, -1, line + 1);
        if (mark == nullptr || mark->pos + 1 >= doc->Size())
            return doc->Size() - 1;
        return mark->pos + 1;
    }
    return renderer->Place(x, y);
}

void BMapView::Scribble(int32 flags, int32 mode, int32 from, int32 to, int32 follow)
{
    if (LockWindow())
        Pass(flags, mode, from, to, follow);
}

void BMapView::Pass(int32 flags, int32 mode, int32 from, int32 to, int32 follow)
{
    Buff *d = doc;
    if (d != nullptr)
        d->Lock();
    timing.start = system_time();

    if (to < from)
        to = from;
    float fx = 0, fy = 0;
    if (d != nullptr) {
        renderer->Target(this, lineHeight, glyphHeight, viewWidth, d);
        renderer->Locate(fx, fy, from);
    }
    BRect area(0, 0, -1, -1);

    if (visPair == 0) {
        printf("no targetnum!!!\n");
        fflush(stdout);
    }

    if (d != nullptr) {
        if (stats->view == VIEW_VANILLA || stats->view == VIEW_CPP_TEXT) {
            // Keep the text still when lines come or go above the view: everything shifts in
            // document coordinates by what changed, so the screen shows the same lines.
            if (visPair != 0) {
                const int32 count = d->Count(PLACE_LINE_MARK, 0, d->Pos(visPair));
                if (topLine != -1 && count != topLine) {
                    const float shift = lineHeight * (float)(count - topLine);
                    origin.y += shift;
                    goal.y += shift;
                    newOrigin.y += shift;
                    smoothPos.y += shift;
                    caret.y += shift;
                    drawnCaret.y += shift;
                    dirty.OffsetBy(0, (int32)shift);
                    if (surface != nullptr)
                        surface->stamp = -1;
                    if (vBar != nullptr)
                        vBar->SetValue(vBar->Value() + shift);
                    topLine = count;
                }
            }
            if (flags & 2) {
                area = BRect(0, fy, layout::kFarRight, fy + kFarDown);
            } else if (from != to) {
                // Down to the changed text's lowest ink: glyphs hang below their line's band by
                // their descent, which reaches up to two rows past glyphHeight (the band is
                // floor(ascent) + 2 high, glyphHeight ceil(ascent) + ceil(descent)).
                float tx = 0, ty = 0;
                renderer->Locate(tx, ty, to);
                area = BRect(0, fy, layout::kFarRight, ty + glyphHeight + 2);
            }
        } else {
            area = BRect(0, fy, layout::kFarRight, fy + kFarDown);
        }
    }
    if (area.left <= area.right && area.top <= area.bottom)
        dirty.Include(area);

    if (d != nullptr) {
        if (drawnCaret.x >= 0 || follow) {
            PlaceCursor();
            if (caret != drawnCaret) {
                HideCursor();
                DrawCursor();
            }
        }
        if (follow)
            blink = 2;

        if (tracking != 0)
            SeekMouse();

        int32 column = 0, line = 0;
        renderer->Target(this, lineHeight, glyphHeight, viewWidth, d);
        renderer->Locate2(column, line, d->Pos(stats->cursor));
        if (column != shownColumn || line != shownLine) {
            shownColumn = column;
            shownLine = line;
            if (moveCurs)
                moveCurs(column, line);
        }
    }

    if (mode == 1) {
        if (d != nullptr)
            SeekCursor();
        // The vertical range must already cover the text the caret is in, or the bar would hold
        // the goal back.
        if (scrollersDirty)
            CleanScrollers();
        if (hBar != nullptr)
            hBar->SetValue(goal.x);
        if (vBar != nullptr)
            vBar->SetValue(goal.y);
    } else {
        SeekScrollBar();
    }

    thisTime = system_time();
    if (smooth) {
        const bigtime_t elapsed = prevTime != 0 ? thisTime - prevTime : kFirstStep;
        Closer(smoothPos.x, goal.x, elapsed);
        Closer(smoothPos.y, goal.y, elapsed);
    } else {
        smoothPos = goal;
    }
    if (smoothPos.x < 0)
        smoothPos.x = 0;
    if (smoothPos.y < 0)
        smoothPos.y = 0;
    newOrigin.x = std::floor(smoothPos.x);
    newOrigin.y = std::floor(smoothPos.y);
    if (newOrigin.x < 0)
        newOrigin.x = 0;
    if (newOrigin.y < 0)
        newOrigin.y = 0;

    timing.render = timing.copy = 0;
    if (d != nullptr) {
        MyDraw();
        if (visPair != 0) {
            // The view's visible text plus one line on each side. The limits are only ever
            // counted in lines, so in the text modes they are taken at the start of their lines,
            // found by line number, whatever the view's x: the same counts, without a search
            // through the text's bytes at every pass of a view scrolled sideways.
            renderer->Target(this, lineHeight, glyphHeight, viewWidth, d);
            const bool lined = stats->view == VIEW_VANILLA || stats->view == VIEW_CPP_TEXT;
            const float x = lined ? 0 : origin.x;
            int32 top = VisiblePlace(x, origin.y - lineHeight);
            if (top < 1)
                top = 1;
            int32 bottom = VisiblePlace(x, (bounds.bottom - bounds.top) + origin.y + lineHeight);
            if (bottom < 2)
                bottom = 2;
            d->MoveTo(visPair, top);
            d->MoveTo(visPair + 1, bottom);
            topLine = d->Count(PLACE_LINE_MARK, 0, d->Pos(visPair));
        }
    }

    // The pixels go to the screen now; the wait for the screen to catch up is spent without the
    // document's lock, so that its loop and its other views go on meanwhile.
    Flush();
    timing.work = system_time() - timing.start;
    passes++;
    if (d != nullptr)
        d->Unlock();
    const bigtime_t synced = system_time();
    Sync();
    timing.present = system_time() - synced;
    Owner()->Unlock();
}
