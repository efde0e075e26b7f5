// BMapView: construction, metrics, direct drawing and the cursor place.

#include "render/BMapView.h"

#include <cmath>

#include "document/UBuffer.h"
#include "kit/interface/Screen.h"
#include "kit/interface/Window.h"
#include "messages/PortCodes.h"
#include "render/BSBar.h"
#include "render/ViewBase.h"
#include "syntax/SMap.h"
#include "syntax/Schemes.h"

namespace {

constexpr uint32 kViewFlags = B_WILL_DRAW | B_PULSE_NEEDED | B_NAVIGABLE_JUMP | B_FRAME_EVENTS |
                              B_NAVIGABLE | B_INPUT_METHOD_AWARE;
// The window's pulse interval while the view can be seen, in microseconds.
constexpr float kPulseRate = 500000;

}  // namespace

BMapView::BMapView(BWindow *window, Buff *d, BRect frame, const char *name, BSBar *v, BSBar *h,
                   port_id port)
    : BView(frame, name, B_FOLLOW_ALL_SIDES, kViewFlags),
      stats(new WinStats{}),
      smooth(0),
      visPair(0),
      lineHeight(0),
      glyphHeight(0),
      doc(d),
      vBar(v),
      hBar(h),
      colorSpace(B_CMAP8),
      renderer(nullptr),
      bounds(0, 0, -1, -1),
      origin(0, 0),
      viewWidth(0),
      topLine(-1),
      blink(0),
      idle(0),
      pulseRate(kPulseRate),
      surface(nullptr),
      prevShift(0),
      scrollersDirty(0),
      tracking(0),
      shownColumn(0),
      shownLine(0),
      goal(0, 0),
      smoothPos(0, 0),
      newOrigin(0, 0),
      prevTime(0),
      thisTime(0),
      mouse(-1, -1),
      caret(-1, -1),
      drawnCaret(-1, -1),
      widest(0),
      renders(0)
{
    stats->win = window;
    stats->cursor = Buff::kCursor;
    stats->port = port;
    stats->dir = 0;

    MakeSchemes();
    renderer = new ViewBase();
    renderer->mode = VIEW_CPP_TEXT;
    renderer->scheme = schemetab[0];
    renderer->doc = nullptr;
    renderer->target = nullptr;
    renderer->tree = nullptr;
    renderer->lineHeight = renderer->glyphHeight = renderer->viewWidth = 0;
    stats->view = VIEW_CPP_TEXT;

    // The text font grows with the screen: three points from 900 pixels wide, six from 1180.
    font = *be_plain_font;
    float size = font.Size();
    if (window != nullptr) {
        BScreen screen(window);
        if (screen.IsValid()) {
            colorSpace = screen.ColorSpace();
            const BRect f = screen.Frame();
            if (f.right - f.left > 900)
                size += 3;
            if (f.right - f.left > 1180)
                size += 3;
        }
    }
    font.SetSize(size);
    SetFont(&font);

    // Registers with the document while the cursor is still 140; the window then gives the real
    // cursor with ChangeCursor.
    FrameResized(0, 0);
    stats->cursor = 0;

    SetViewColor(B_TRANSPARENT_COLOR);
    smooth = 1;
}

BMapView::~BMapView()
{
    delete surface;
    surface = nullptr;
    delete renderer;
    delete stats;
}

BWindow *BMapView::Owner() const
{
    return static_cast<BWindow *>(stats->win);
}

void BMapView::FrameResized(float, float)
{
    const BRect old = bounds;
    bounds = Bounds();
    viewWidth = bounds.right - bounds.left;

    if (Window() != nullptr) {
        BRegion clip(bounds);
        ConstrainClippingRegion(&clip);
    }

    // What the new size uncovers, in document coordinates. The HTML preview flows to the width,
    // so there every change redraws the whole view.
    bool added = false;
    if (stats->view == VIEW_HTML) {
        dirty.Include(BRect(origin.x, origin.y, origin.x + bounds.right, origin.y + bounds.bottom));
        added = true;
    } else {
        if (bounds.right > old.right) {
            dirty.Include(BRect(origin.x + old.right, origin.y, origin.x + bounds.right,
                                origin.y + bounds.bottom));
            added = true;
        }
        if (bounds.bottom > old.bottom) {
            dirty.Include(BRect(origin.x, origin.y + old.bottom, origin.x + bounds.right,
                                origin.y + bounds.bottom));
            added = true;
        }
    }
    if (added)
        PostPort(PORT_SCROLL);

    font_height fh;
    font.GetHeight(&fh);
    lineHeight = std::floor(fh.ascent) + 2;
    glyphHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
    int32 page = (int32)((bounds.bottom - bounds.top) / lineHeight) - 3;
    stats->page = page < 2 ? 2 : page;

    CleanScrollers();

    // The document's copy of the record must carry the new page. Registering again may hand out
    // another pair when a lower one fell free; the view keeps whichever it now owns.
    if (doc != nullptr) {
        const int32 pair = doc->Register(stats);
        if (visPair != 0)
            visPair = pair;
    }
}

void BMapView::Draw(BRect rect)
{
    if (doc == nullptr)
        return;
    doc->Lock();
    SetFont(&font);
    renderer->Target(this, lineHeight, glyphHeight, viewWidth, doc);
    renderer->Draw(rect, origin.x, origin.y);
    doc->Unlock();
    HalfCursor(rect);
}

void BMapView::ChangeCursor(int32 place)
{
    if (doc != nullptr) {
        doc->Lock();
        if (doc->Pos(place) < 0)
            doc->MoveTo(place, 1);
        doc->Unlock();
    }
    stats->cursor = place;
}

void BMapView::PostPort(int32 code) const
{
    // Never waits: a full port already holds a pass's worth of codes, and the drawing thread may
    // be waiting for the window's lock that the caller holds.
    write_port_etc(stats->port, code, nullptr, 0, B_RELATIVE_TIMEOUT, 0);
}
