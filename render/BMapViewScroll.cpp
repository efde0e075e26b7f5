// BMapView: scrolling. Three values say where the view is going: goal, where the origin should end
// up; smoothPos, where it is on the way; origin, what the screen shows. Each pass sets goal (from
// the caret or from the bars), moves smoothPos towards it and repaints at floor(smoothPos). The
// bars never scroll anything themselves: their changes only post to the drawing port.

#include <cmath>

#include "document/UBuffer.h"
#include "messages/PortCodes.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "render/ViewBase.h"
#include "syntax/SMap.h"

namespace {

// The horizontal range reaches at least this far, and past the widest line by this margin (the
// caret keeps that far from the right edge).
constexpr float kMinHorizontal = 600;
constexpr float kRightMargin = 20;
// The preview is given a height of this many lines.
constexpr float kHtmlLines = 100;

}  // namespace

void BMapView::CleanScrollers()
{
    const float h = bounds.bottom - bounds.top;
    float range = 0;
    if (doc != nullptr) {
        doc->Lock();
        float height = 0;
        if (stats->view == VIEW_HTML) {
            height = kHtmlLines * lineHeight;
        } else {
            float x = 0;
            renderer->Target(this, lineHeight, glyphHeight, viewWidth, doc);
            renderer->Locate(x, height, doc->Size() - 1);
        }
        doc->Unlock();
        range = height - h + 3 * lineHeight;
    }
    if (range < 0)
        range = 0;
    if (vBar != nullptr) {
        // An unchanged range costs nothing: the bar redraws only for a new one.
        vBar->SetRange(0, range);
        vBar->SetSteps(lineHeight, lineHeight * (float)stats->page);
    }
    if (hBar != nullptr) {
        // The end of the widest line seen so far must be reachable with the bar.
        float across = std::ceil(widest + kRightMargin - viewWidth);
        if (across < kMinHorizontal)
            across = kMinHorizontal;
        hBar->SetRange(0, across);
    }
    scrollersDirty = 0;
}

void BMapView::SeekScrollBar()
{
    if (hBar != nullptr)
        goal.x = hBar->Value();
    if (vBar != nullptr)
        goal.y = vBar->Value();
}

void BMapView::MyScrollTo(int32 pos)
{
    if (pos < 0 || doc == nullptr)
        return;
    float x = 0, y = 0;
    doc->Lock();
    renderer->Target(this, lineHeight, glyphHeight, viewWidth, doc);
    renderer->Locate(x, y, pos);
    doc->Unlock();
    MyScrollTo(x - 0.75f * viewWidth, y - 0.5f * (bounds.bottom - bounds.top - lineHeight));
}

void BMapView::MyScrollTo(float x, float y)
{
    goal = BPoint(x, y);
    if (hBar != nullptr)
        hBar->SetValue(x < 0 ? 0 : x);
    if (vBar != nullptr)
        vBar->SetValue(y < 0 ? 0 : y);
    PostPort(PORT_SCROLL);
}

void BMapView::FlickTo(float x, float y)
{
    smoothPos = BPoint(x, y);
    if (hBar != nullptr)
        hBar->SetValue(x);
    if (vBar != nullptr)
        vBar->SetValue(y);
}

void BMapView::ChangeBuff(Buff *d)
{
    doc = d;
    if (vBar != nullptr)
        vBar->Capture(glyphHeight);
    if (hBar != nullptr)
        hBar->Capture(glyphHeight);
    // The surface holds the old document's pixels, whatever its stamp.
    if (surface != nullptr)
        surface->stamp = -1;
    CleanScrollers();
    SeekCursor();
    if (hBar != nullptr)
        hBar->ChangeIndex(glyphHeight, doc, goal.x);
    if (vBar != nullptr)
        vBar->ChangeIndex(glyphHeight, doc, goal.y);
    FlickTo(hBar != nullptr ? hBar->Value() : goal.x, vBar != nullptr ? vBar->Value() : goal.y);
    Invalidate();
    topLine = -1;
}

void BMapView::Closer(float &pos, float target, bigtime_t elapsed)
{
    const double d = std::fabs((double)pos - (double)target);
    double base = 0.95 - 0.3 * (1 - 1 / (1 + 0.004 * d));
    if (base < 0.4)
        base = 0.4;
    if (base > 0.95)
        base = 0.95;
    const float aim = (float)(std::floor(target) + 0.5);
    const double f = std::pow(base, (double)elapsed / 32768.0);
    const float next = (float)(pos + (1 - f) * (aim - pos));
    // Far down a long document single precision has no room for the step (or for the middle
    // of a pixel): there the position arrives at once, or the animation would never end.
    pos = next == pos ? target : next;
}
