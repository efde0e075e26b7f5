// BView: hierarchy, geometry, coordinate conversion, drawing state, clipping and updates.

#include "kit/interface/View.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/interface/Bitmap.h"
#include "kit/interface/DrawingTarget.h"
#include "kit/interface/Window.h"

// Keeps a tree of views, converts coordinates between them, and prepares the cairo context through
// which each one draws into its target. A child takes its target from its parent through
// SetTargetRecursive, which also calls the window hooks. Frames are relative to the parent, so a
// position in the target is the sum of the frames up to the root. A context has the clip and
// origin built in, so changes of frame, visibility, clipping or target drop it and Context makes a
// new one on demand. Invalidate only reports a rectangle to the target; DrawTree does the drawing,
// parents before children.
BDrawingTarget::~BDrawingTarget() = default;

BView::BView(BRect frame, const char *name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fFrame(frame), fResizingMode(resizingMode), fFlags(flags)
{
}

BView::~BView()
{
    // Detaching first lets the children get their DetachedFromWindow calls while they are still
    // whole objects.
    RemoveSelf();
    // Children go with their parent; detach each first so that none points back at us.
    while (!fChildren.empty()) {
        BView *child = fChildren.back();
        RemoveChild(child);
        delete child;
    }
    DropContext();
}

// --- hooks: nothing by default -------------------------------------------------------------

void BView::Draw(BRect) {}
void BView::AttachedToWindow() {}
void BView::DetachedFromWindow() {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage *) {}
void BView::KeyDown(const char *, int32) {}
void BView::KeyUp(const char *, int32) {}
void BView::Pulse() {}

void BView::MakeFocus(bool focus)
{
    if (fFocus == focus)
        return;
    // Set before the window is told, so a call back with the same value stops at the test above.
    fFocus = focus;
    if (BWindow *window = Window())
        window->_ViewFocused(this, focus);
}

// --- hierarchy -------------------------------------------------------------------------------

void BView::AddChild(BView *child, BView *before)
{
    // A child must be free: without a parent and not the root of a target. Once added it belongs
    // to this view, whose destructor deletes it.
    if (!child || child == this || child->fParent || child->fTarget)
        return;
    // A null or unknown before is not found, so the child goes to the end, where it is drawn last
    // and on top of its siblings.
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(at, child);
    // The parent is linked before the target is set, so that AttachedToWindow can already convert
    // coordinates through it.
    child->fParent = this;
    child->SetTargetRecursive(fTarget);
}

bool BView::RemoveChild(BView *child)
{
    auto it = std::find(fChildren.begin(), fChildren.end(), child);
    if (!child || it == fChildren.end())
        return false;
    fChildren.erase(it);
    // The child is unlinked, not deleted: it belongs to the caller again.
    child->fParent = nullptr;
    child->SetTargetRecursive(nullptr);
    return true;
}

bool BView::RemoveSelf()
{
    if (fParent)
        return fParent->RemoveChild(this);
    if (fTarget) {
        // A bitmap's root view is taken out through the bitmap; from other targets the view simply
        // detaches itself.
        if (BBitmap *bitmap = dynamic_cast<BBitmap *>(fTarget))
            return bitmap->RemoveChild(this);
        DetachFromTarget();
        return true;
    }
    return false;
}

BView *BView::ChildAt(int32 index) const
{
    if (index < 0 || index >= (int32)fChildren.size())
        return nullptr;
    return fChildren[index];
}

BView *BView::FindView(const char *name) const
{
    if (!name)
        return nullptr;
    // Searches depth first: a child's whole subtree comes before its next sibling. The view itself
    // is not tested.
    for (BView *child : fChildren) {
        if (child->Name() && strcmp(child->Name(), name) == 0)
            return child;
        if (BView *found = child->FindView(name))
            return found;
    }
    return nullptr;
}

BWindow *BView::Window() const
{
    return fTarget ? fTarget->TargetWindow() : nullptr;
}

BBitmap *BView::Bitmap() const
{
    return dynamic_cast<BBitmap *>(fTarget);
}

void BView::AttachToTarget(BDrawingTarget *target)
{
    // Only a root attaches directly; a view with a parent shares the parent's target.
    if (fParent || fTarget)
        return;
    SetTargetRecursive(target);
}

void BView::DetachFromTarget()
{
    if (!fParent)
        SetTargetRecursive(nullptr);
}

void BView::SetTargetRecursive(BDrawingTarget *target)
{
    BWindow *oldWindow = Window();
    // The cached context draws on the old target's surface, so it goes before the target changes.
    DropContext();
    fTarget = target;
    BWindow *newWindow = Window();
    // fTarget is already replaced, so Window() no longer gives the old window inside
    // DetachedFromWindow. A change that stays within one window calls neither hook.
    if (oldWindow && oldWindow != newWindow) {
        oldWindow->_ViewDetached(this);
        DetachedFromWindow();
    }
    if (newWindow && oldWindow != newWindow) {
        newWindow->_ViewAttached(this);
        AttachedToWindow();
    }
    // Children follow after this view's own hook. A child that AttachedToWindow has just added
    // already has the target, so this second pass calls no hook for it.
    for (BView *child : fChildren)
        child->SetTargetRecursive(target);
}

// --- geometry --------------------------------------------------------------------------------

void BView::MoveTo(BPoint where)
{
    if (where == fFrame.LeftTop())
        return;
    fFrame.OffsetTo(where);
    // The whole subtree is dropped, since each descendant's context has this view's position in
    // its origin and clip.
    DropContextTree();
    if (fFlags & B_FRAME_EVENTS)
        FrameMoved(where);
}

void BView::MoveBy(float dx, float dy)
{
    MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void BView::ResizeTo(float width, float height)
{
    ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void BView::ResizeBy(float dw, float dh)
{
    if (dw == 0 && dh == 0)
        return;
    fFrame.right += dw;
    fFrame.bottom += dh;
    // Children are laid out before FrameResized runs, so the hook finds them in their new places.
    for (BView *child : fChildren)
        child->FollowParent(dw, dh);
    DropContextTree();
    if (fFlags & B_FRAME_EVENTS)
        FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::FollowParent(float dw, float dh)
{
    // Gives how far one edge of the child moves: the full change if it follows the parent's far
    // edge, half if it follows the centre, otherwise nothing.
    auto shift = [](uint32 rule, float delta, uint32 far) -> float {
        if (rule == far)
            return delta;
        if (rule == _VIEW_CENTER_)
            return delta / 2;
        return 0;
    };
    uint32 m = fResizingMode;
    // The mode holds four bits per edge, from the top: left, top, right, bottom. If the parent
    // grows by 20, a child with left fixed and right following gets l = 0 and r = 20 and widens by
    // 20; with both following it moves by 20.
    float l = shift((m >> 12) & 0xF, dw, _VIEW_RIGHT_), r = shift((m >> 4) & 0xF, dw, _VIEW_RIGHT_);
    float t = shift((m >> 8) & 0xF, dh, _VIEW_BOTTOM_), b = shift(m & 0xF, dh, _VIEW_BOTTOM_);
    if (l != 0 || t != 0)
        MoveBy(l, t);
    // MoveBy has already shifted the right and bottom edges along with the others, so only the
    // difference remains as a change of size.
    if (r - l != 0 || b - t != 0)
        ResizeBy(r - l, b - t);
}

void BView::Hide()
{
    if (!fHidden) {
        fHidden = true;
        // Children are not visible under a hidden ancestor, so their contexts, clipped for the old
        // state, must go as well.
        DropContextTree();
    }
}

void BView::Show()
{
    if (fHidden) {
        fHidden = false;
        DropContextTree();
    }
}

BPoint BView::ConvertToParent(BPoint p) const
{
    return p + fFrame.LeftTop();
}

BRect BView::ConvertToParent(BRect r) const
{
    return r.OffsetByCopy(fFrame.left, fFrame.top);
}

BPoint BView::ConvertFromParent(BPoint p) const
{
    return p - fFrame.LeftTop();
}

BRect BView::ConvertFromParent(BRect r) const
{
    return r.OffsetByCopy(-fFrame.left, -fFrame.top);
}

BPoint BView::OriginInTarget() const
{
    BPoint origin;
    // A view at (10, 5) in a root at (100, 50) has its origin at (110, 55); the root's own frame
    // counts too.
    for (const BView *v = this; v; v = v->fParent)
        origin += v->fFrame.LeftTop();
    return origin;
}

BPoint BView::ConvertToTarget(BPoint p) const
{
    return p + OriginInTarget();
}

BRect BView::ConvertToTarget(BRect r) const
{
    BPoint o = OriginInTarget();
    return r.OffsetByCopy(o.x, o.y);
}

BPoint BView::ConvertFromTarget(BPoint p) const
{
    return p - OriginInTarget();
}

BRect BView::ConvertFromTarget(BRect r) const
{
    BPoint o = OriginInTarget();
    return r.OffsetByCopy(-o.x, -o.y);
}

BPoint BView::ConvertToScreen(BPoint p) const
{
    p = ConvertToTarget(p);
    return fTarget ? fTarget->TargetToScreen(p) : p;
}

BRect BView::ConvertToScreen(BRect r) const
{
    // Only the corner is converted; the size stays as it is.
    BPoint lt = ConvertToScreen(r.LeftTop());
    return r.OffsetToCopy(lt.x, lt.y);
}

BPoint BView::ConvertFromScreen(BPoint p) const
{
    // The conversion to the screen is taken as a pure shift, so subtracting the screen position of
    // the view's (0, 0) undoes it.
    BPoint zero = ConvertToScreen(BPoint(0, 0));
    return p - zero;
}

BRect BView::ConvertFromScreen(BRect r) const
{
    BPoint lt = ConvertFromScreen(r.LeftTop());
    return r.OffsetToCopy(lt.x, lt.y);
}

// --- state -----------------------------------------------------------------------------------

void BView::SetFont(const BFont *font, uint32 mask)
{
    if (!font)
        return;
    // The full mask copies the font in one go; a partial one leaves the unnamed attributes as they
    // were. No redraw is requested here, so a caller such as BTextView::SetFontAndColor
    // invalidates for itself.
    if ((mask & B_FONT_ALL) == B_FONT_ALL) {
        fFont = *font;
        return;
    }
    if (mask & B_FONT_FAMILY_AND_STYLE)
        fFont.SetFamilyAndStyle(font->FamilyName(), font->StyleName());
    if (mask & B_FONT_SIZE)
        fFont.SetSize(font->Size());
    if (mask & B_FONT_SHEAR)
        fFont.SetShear(font->Shear());
    if (mask & B_FONT_ROTATION)
        fFont.SetRotation(font->Rotation());
    if (mask & B_FONT_SPACING)
        fFont.SetSpacing(font->Spacing());
    if (mask & B_FONT_ENCODING)
        fFont.SetEncoding(font->Encoding());
    if (mask & B_FONT_FACE)
        fFont.SetFace(font->Face());
    if (mask & B_FONT_FLAGS)
        fFont.SetFlags(font->Flags());
}

void BView::GetFont(BFont *font) const
{
    if (font)
        *font = fFont;
}

void BView::SetFontSize(float size)
{
    fFont.SetSize(size);
}

void BView::GetFontHeight(font_height *height) const
{
    fFont.GetHeight(height);
}

float BView::StringWidth(const char *text) const
{
    return fFont.StringWidth(text);
}

float BView::StringWidth(const char *text, int32 length) const
{
    return fFont.StringWidth(text, length);
}

// --- clipping --------------------------------------------------------------------------------

BRegion BView::VisibleInTarget() const
{
    // The view's bounds cut by each ancestor's; an ancestor's own clipping region does not limit
    // its children.
    BRegion visible;
    if (!fTarget)
        return visible;
    BRect r = ConvertToTarget(Bounds());
    for (const BView *v = this; v; v = v->fParent) {
        // One hidden ancestor is enough to make the result empty.
        if (v->fHidden)
            return visible;
        if (v != this)
            r = r & v->ConvertToTarget(v->Bounds());
    }
    visible.Set(r);
    if (fUserClip) {
        // The stored clip is in view coordinates and has to survive a later move, so a copy is
        // shifted into the target's.
        BRegion user = *fUserClip;
        BPoint o = OriginInTarget();
        user.OffsetBy(o);
        visible.IntersectWith(&user);
    }
    // Set only while DrawTree runs, and already in target coordinates, so it needs no shift.
    if (fUpdate)
        visible.IntersectWith(fUpdate);
    return visible;
}

void BView::ConstrainClippingRegion(BRegion *region)
{
    // The region is copied, so the caller keeps its own. The context is dropped because its clip
    // was fixed when it was made.
    if (region)
        fUserClip = std::make_unique<BRegion>(*region);
    else
        fUserClip.reset();
    DropContext();
}

void BView::GetClippingRegion(BRegion *region) const
{
    if (!region)
        return;
    *region = VisibleInTarget();
    // Only the target's own pixels can be drawn: a view larger than its bitmap reaches no further
    // (the line walk of StrokeLine, for one, is bounded by this region).
    if (fTarget) {
        cairo_surface_t *surface = fTarget->DrawingSurface();
        if (!surface) {
            region->MakeEmpty();
            return;
        }
        BPoint offset = fTarget->DrawingOffset();
        // The surface's pixels expressed in target coordinates: 200 pixels wide with an offset of
        // 10 gives -10 to 189.
        region->IntersectWith(BRect(-offset.x, -offset.y, cairo_image_surface_get_width(surface) - 1 - offset.x,
                                    cairo_image_surface_get_height(surface) - 1 - offset.y));
    }
    BPoint o = OriginInTarget();
    region->OffsetBy(-o);
}

void BView::DropContext()
{
    if (fCairo) {
        cairo_destroy((cairo_t *)fCairo);
        fCairo = nullptr;
    }
}

void BView::DropContextTree()
{
    DropContext();
    for (BView *child : fChildren)
        child->DropContextTree();
}

_cairo *BView::Context()
{
    if (!fTarget)
        return nullptr;
    // A context that went into an error state draws nothing ever again: make a new one then.
    if (fCairo && fCairoGeneration == fTarget->SurfaceGeneration() &&
        cairo_status((cairo_t *)fCairo) == CAIRO_STATUS_SUCCESS)
        return fCairo;
    DropContext();
    // Reached when there is no context, the surface generation has changed, or the old context is
    // in error.
    cairo_surface_t *surface = fTarget->DrawingSurface();
    if (!surface)
        return nullptr;
    cairo_t *cr = cairo_create(surface);
    // cairo_create reports failure through the status of the context it returns, not by null, and
    // that context must still be destroyed.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    BPoint offset = fTarget->DrawingOffset();
    BRegion visible = VisibleInTarget();
    visible.OffsetBy(offset);
    // Only the surface's own pixels can be drawn; cutting the clip to them also keeps its edges
    // within the range of cairo's fixed-point paths for views far larger than the surface.
    visible.IntersectWith(BRect(0, 0, cairo_image_surface_get_width(surface) - 1,
                                cairo_image_surface_get_height(surface) - 1));
    cairo_new_path(cr);
    for (int32 i = 0; i < visible.CountRects(); i++) {
        BRect r = visible.RectAt(i);
        // Rectangles include their right and bottom edges, hence the + 1: 0 to 9 has Width() 9 but
        // covers 10 pixels. With no rectangles the path is empty, and clipping to it shuts out all
        // drawing.
        cairo_rectangle(cr, r.left, r.top, r.Width() + 1, r.Height() + 1);
    }
    cairo_clip(cr);
    BPoint origin = OriginInTarget() + offset;
    // The clip is already in surface coordinates, so it is set before this shift. Rounding keeps
    // view coordinates on whole surface pixels.
    cairo_translate(cr, std::round(origin.x), std::round(origin.y));
    // Shapes cover whole pixels (those whose centres they contain); text has its own options.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fCairo = cr;
    fCairoGeneration = fTarget->SurfaceGeneration();
    return fCairo;
}

// --- updates ---------------------------------------------------------------------------------

void BView::Invalidate(BRect rect)
{
    if (!fTarget || !rect.IsValid())
        return;
    // Cut to this view's own bounds only; ancestors and hidden state are taken into account when
    // DrawTree works out the visible region.
    BRect r = ConvertToTarget(rect) & ConvertToTarget(Bounds());
    if (!r.IsValid())
        return;
    BPoint offset = fTarget->DrawingOffset();
    fTarget->InvalidateRect(r.OffsetByCopy(offset.x, offset.y));
}

void BView::Invalidate()
{
    Invalidate(Bounds());
}

void BView::Flush() const
{
    if (fTarget)
        fTarget->FlushTarget();
}

void BView::Sync() const
{
    if (fTarget)
        fTarget->SyncTarget();
}

void BView::DrawTree(const BRegion &update)
{
    if (fHidden || !fTarget)
        return;
    // Borrowed from the caller, so it is cleared again below before this view is done.
    fUpdate = &update;
    // A context made earlier does not have the update region in its clip. The second drop, after
    // drawing, keeps this limited clip from lasting beyond the update.
    DropContext();
    BRegion visible = VisibleInTarget();
    // Without B_WILL_DRAW a view paints no background and gets no Draw call, but its children are
    // still drawn.
    if (!visible.IsEmpty() && (fFlags & B_WILL_DRAW)) {
        if (fViewColor != B_TRANSPARENT_COLOR) {
            if (cairo_t *cr = (cairo_t *)Context()) {
                // Draw may go on to use the same context, so the operator and colour set here are
                // put back.
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_rgb(cr, fViewColor.red / 255.0, fViewColor.green / 255.0,
                                     fViewColor.blue / 255.0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
        // The hook gets the bounding box of the visible part in view coordinates; the clip itself
        // may be smaller.
        Draw(ConvertFromTarget(visible.Frame()));
    }
    fUpdate = nullptr;
    DropContext();
    // Drawn after the parent and in list order, so children cover it and later siblings cover
    // earlier ones.
    for (BView *child : fChildren)
        child->DrawTree(update);
}

// --- tracing ---------------------------------------------------------------------------------

void BView::SetTracing(bool on)
{
    // Turning tracing on twice keeps what was recorded; turning it off discards it.
    if (on && !fTrace)
        fTrace = std::make_unique<std::vector<view_trace_op>>();
    else if (!on)
        fTrace.reset();
}

const std::vector<view_trace_op> &BView::Trace() const
{
    // Gives the returned reference something lasting to refer to when tracing is off.
    static const std::vector<view_trace_op> empty;
    return fTrace ? *fTrace : empty;
}

void BView::ClearTrace()
{
    if (fTrace)
        fTrace->clear();
}

view_trace_op BView::Op(view_trace_op::Kind kind) const
{
    // Starts zeroed and takes a snapshot of the present colours, mode and font, so later changes
    // of state do not alter a recorded operation.
    view_trace_op op{};
    op.kind = kind;
    op.high = fHigh;
    op.low = fLow;
    op.fill = B_SOLID_HIGH;
    op.mode = fMode;
    op.fontSize = fFont.Size();
    op.fontFace = fFont.Face();
    return op;
}

void BView::Record(view_trace_op &&op)
{
    // Needs tracing to be on, since fTrace is null otherwise; the caller has to test that first.
    fTrace->push_back(std::move(op));
}
