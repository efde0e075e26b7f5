// BMapView: the caret, its blinking and the pulse.
//
// The caret is a one-pixel vertical line, glyphHeight tall, drawn by inverting the screen's pixels
// one pixel left of its position's caret point; it has no colour of its own and is never drawn
// into the surface. Drawing it inverts at once; hiding it only marks its box dirty, and the next
// pass copies the box back from the surface.

#include <cmath>

#include "document/UBuffer.h"
#include "kit/interface/Window.h"
#include "messages/PortCodes.h"
#include "render/BMapView.h"
#include "render/ViewBase.h"
#include "syntax/SMap.h"

namespace {

constexpr float kPulseRate = 500000;
// A surface left unused for this many pulses (about a minute) is given up.
constexpr int32 kMaxAge = 120;
// The blink count rests here: the caret stops blinking about a minute after the last action.
constexpr int32 kBlinkRest = -120;

}  // namespace

void BMapView::PlaceCursor()
{
    if (stats->view == VIEW_HTML || doc == nullptr)
        return;
    doc->Lock();
    const int32 pos = doc->Pos(stats->cursor);
    if (pos >= 0) {
        SetFont(&font);
        renderer->Target(this, lineHeight, glyphHeight, viewWidth, doc);
        float x = 0, y = 0;
        renderer->Locate(x, y, pos);
        // Whole pixels, so that inverting twice restores the screen exactly.
        caret.x = std::floor(x) - 1;
        caret.y = std::floor(y);
    }
    doc->Unlock();
}

void BMapView::DrawCursor()
{
    if (stats->view > VIEW_CPP_TEXT || caret.x < 0 || caret == drawnCaret)
        return;
    const float x = caret.x - origin.x;
    const float y = caret.y - origin.y;
    InvertRect(BRect(x, y, x, y + glyphHeight));
    drawnCaret = caret;
}

void BMapView::HideCursor()
{
    if (drawnCaret.x < 0)
        return;
    dirty.Include(BRect(drawnCaret.x, drawnCaret.y, drawnCaret.x, drawnCaret.y + glyphHeight));
    drawnCaret.x = -1;
}

void BMapView::HalfCursor(BRect &rect)
{
    if (drawnCaret.x < 0)
        return;
    const float x = drawnCaret.x - origin.x;
    const float y = drawnCaret.y - origin.y;
    if (rect.left > x || x > rect.right)
        return;
    const float top = std::fmin(rect.bottom, std::fmax(y, rect.top));
    const float bottom = std::fmin(rect.bottom, std::fmax(y + glyphHeight, rect.top));
    if (y <= top && bottom <= y + glyphHeight)
        InvertRect(BRect(x, top, x, bottom));
}

void BMapView::Pulse()
{
    float rate = kPulseRate;
    if (idle && surface == nullptr)
        return;

    BRegion clip;
    GetClippingRegion(&clip);
    if (clip.CountRects() == 0) {
        blink = 1;
        idle = 1;
    }
    if (idle) {
        if (surface != nullptr)
            surface->age = kMaxAge;
        rate = 3 * kPulseRate;
    }
    if (rate != pulseRate) {
        if (Window() != nullptr)
            Window()->SetPulseRate((bigtime_t)rate);
        pulseRate = rate;
    }
    if (surface != nullptr) {
        surface->age++;
        if (surface->age > kMaxAge) {
            delete surface;
            surface = nullptr;
        }
    }
    if (idle)
        return;

    if (blink > kBlinkRest) {
        blink--;
        if (blink <= 0) {
            if (drawnCaret.x >= 0) {
                HideCursor();
                // The box is repainted from the surface by a pass.
                PostPort(PORT_SCROLL);
            } else {
                PlaceCursor();
                DrawCursor();
            }
            Flush();
        }
    }
    if (scrollersDirty)
        CleanScrollers();
}

void BMapView::SeekCursor()
{
    if (doc == nullptr)
        return;
    doc->Lock();
    const int32 pos = doc->Pos(stats->cursor);
    float cx = 0, cy = 0;
    if (pos >= 0) {
        SetFont(&font);
        renderer->Target(this, lineHeight, glyphHeight, viewWidth, doc);
        renderer->Locate(cx, cy, pos);
    }
    doc->Unlock();
    if (pos < 0)
        return;

    const float h = bounds.bottom - bounds.top;
    goal.x = std::fmax(goal.x, cx - viewWidth + 20);
    goal.y = std::fmax(goal.y, cy - h + 3.5f * lineHeight);
    goal.x = std::fmin(goal.x, cx - 20);
    goal.y = std::fmin(goal.y, cy - 2.5f * lineHeight);
    if (goal.x < 0)
        goal.x = 0;
    if (goal.y < 0)
        goal.y = 0;
}
