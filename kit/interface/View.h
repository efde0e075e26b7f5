#pragma once
// BView: a rectangle of a drawing target (a bitmap now, a window's backing store later) with its own
// coordinate system, drawing state and children.
//
// Design: a view tree hangs off a BDrawingTarget. Drawing calls go straight to the target's Cairo
// image surface through a drawing context that the view makes on first use and keeps until its
// geometry, its clipping or the target's surface changes; the context is translated to the view's
// origin and clipped to the view's visible part (its bounds cut by every ancestor's, by the region
// given to ConstrainClippingRegion and, inside an update, by the update region). A view never
// redraws by itself: Invalidate asks the target, which (for a window) calls Draw later.
//
// Threads: a view is used only by the thread holding its target's lock (BBitmap::Lock, or the
// window's lock). The view owns its children: deleting a view deletes those still attached.
// A view is a BHandler so that a window can direct messages to it.

#include <memory>
#include <string>
#include <vector>

#include "kit/app/Handler.h"
#include "kit/interface/Font.h"
#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/Rect.h"
#include "kit/interface/Region.h"

class BBitmap;
class BDrawingTarget;
class BMessage;
class BWindow;
struct _cairo;
struct _cairo_surface;

// Resizing modes: how a view follows its parent's resizing. Four 4-bit rules, one per edge.
#define _VIEW_TOP_ 1UL
#define _VIEW_LEFT_ 2UL
#define _VIEW_BOTTOM_ 3UL
#define _VIEW_RIGHT_ 4UL
#define _VIEW_CENTER_ 5UL
#define _rule_(l, t, r, b) (((l) << 12) | ((t) << 8) | ((r) << 4) | (b))

enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = _rule_(_VIEW_LEFT_, 0, _VIEW_LEFT_, 0),
    B_FOLLOW_RIGHT = _rule_(_VIEW_RIGHT_, 0, _VIEW_RIGHT_, 0),
    B_FOLLOW_LEFT_RIGHT = _rule_(_VIEW_LEFT_, 0, _VIEW_RIGHT_, 0),
    B_FOLLOW_H_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0),
    B_FOLLOW_TOP = _rule_(0, _VIEW_TOP_, 0, _VIEW_TOP_),
    B_FOLLOW_BOTTOM = _rule_(0, _VIEW_BOTTOM_, 0, _VIEW_BOTTOM_),
    B_FOLLOW_TOP_BOTTOM = _rule_(0, _VIEW_TOP_, 0, _VIEW_BOTTOM_),
    B_FOLLOW_V_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),
    B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000UL,
    B_WILL_DRAW = 0x20000000UL,
    B_PULSE_NEEDED = 0x10000000UL,
    B_NAVIGABLE_JUMP = 0x08000000UL,
    B_FRAME_EVENTS = 0x04000000UL,
    B_NAVIGABLE = 0x02000000UL,
    B_SUBPIXEL_PRECISE = 0x01000000UL,
    B_DRAW_ON_CHILDREN = 0x00800000UL,
    B_INPUT_METHOD_AWARE = 0x00400000UL
};

// One recorded drawing call, in the view's coordinates (see BView::SetTracing).
struct view_trace_op {
    enum Kind { FILL_RECT, STROKE_RECT, STROKE_LINE, FILL_REGION, INVERT_RECT, DRAW_STRING,
                DRAW_BITMAP, COPY_BITS };
    Kind kind;
    BRect rect;       // FillRect/StrokeRect/InvertRect rect; region frame; bitmap or copy destination
    BRect source;     // DrawBitmap and CopyBits source
    BPoint from, to;  // StrokeLine ends; DrawString start point (from) and end pen (to)
    std::string text; // DrawString bytes
    rgb_color high;
    rgb_color low;
    pattern fill;
    drawing_mode mode;
    float fontSize;
    uint16 fontFace;  // B_BOLD_FACE, B_ITALIC_FACE, ... of the view's font
};

class BView : public BHandler {
public:
    BView(BRect frame, const char *name, uint32 resizingMode, uint32 flags);
    virtual ~BView();
    BView(const BView &) = delete;
    BView &operator=(const BView &) = delete;

    // --- hooks ---
    virtual void Draw(BRect updateRect);
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage *dragMessage);
    virtual void KeyDown(const char *bytes, int32 numBytes);
    virtual void KeyUp(const char *bytes, int32 numBytes);
    virtual void Pulse();
    virtual void MakeFocus(bool focus = true);
    bool IsFocus() const { return fFocus; }

    // --- hierarchy ---
    // Adds child (which must have no parent) on top of the others, or before `before`.
    void AddChild(BView *child, BView *before = nullptr);
    // Detaches child; the caller owns it again. False when it is not a child of this view.
    bool RemoveChild(BView *child);
    // Detaches this view from its parent or its target.
    bool RemoveSelf();
    BView *Parent() const { return fParent; }
    int32 CountChildren() const { return (int32)fChildren.size(); }
    BView *ChildAt(int32 index) const;
    BView *FindView(const char *name) const;
    BWindow *Window() const;
    // The bitmap the view draws into, if its target is one.
    BBitmap *Bitmap() const;
    BDrawingTarget *Target() const { return fTarget; }

    // --- geometry ---
    BRect Frame() const { return fFrame; }
    // (0, 0, width, height) in the view's own coordinates.
    BRect Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    uint32 ResizingMode() const { return fResizingMode; }
    void SetResizingMode(uint32 mode) { fResizingMode = mode; }
    uint32 Flags() const { return fFlags; }
    void SetFlags(uint32 flags) { fFlags = flags; }
    bool IsHidden() const { return fHidden; }
    void Hide();
    void Show();

    BPoint ConvertToParent(BPoint p) const;
    BRect ConvertToParent(BRect r) const;
    BPoint ConvertFromParent(BPoint p) const;
    BRect ConvertFromParent(BRect r) const;
    // To and from target coordinates (the bitmap's, or the window's content).
    BPoint ConvertToTarget(BPoint p) const;
    BRect ConvertToTarget(BRect r) const;
    BPoint ConvertFromTarget(BPoint p) const;
    BRect ConvertFromTarget(BRect r) const;
    // To and from the screen: through the window when there is one; a bitmap is its own screen.
    BPoint ConvertToScreen(BPoint p) const;
    BRect ConvertToScreen(BRect r) const;
    BPoint ConvertFromScreen(BPoint p) const;
    BRect ConvertFromScreen(BRect r) const;

    // --- drawing state ---
    void SetHighColor(rgb_color c) { fHigh = c; }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { fHigh = make_color(r, g, b, a); }
    rgb_color HighColor() const { return fHigh; }
    void SetLowColor(rgb_color c) { fLow = c; }
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { fLow = make_color(r, g, b, a); }
    rgb_color LowColor() const { return fLow; }
    // Colour the view is filled with before Draw (B_TRANSPARENT_COLOR: not filled).
    void SetViewColor(rgb_color c) { fViewColor = c; }
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { fViewColor = make_color(r, g, b, a); }
    rgb_color ViewColor() const { return fViewColor; }
    void SetDrawingMode(drawing_mode mode) { fMode = mode; }
    drawing_mode DrawingMode() const { return fMode; }
    // Copies the attributes named by mask from font.
    void SetFont(const BFont *font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont *font) const;
    void SetFontSize(float size);
    void GetFontHeight(font_height *height) const;
    void SetPenSize(float size) { fPenSize = size; }
    float PenSize() const { return fPenSize; }
    void MovePenTo(BPoint p) { fPen = p; }
    void MovePenTo(float x, float y) { fPen = BPoint(x, y); }
    void MovePenBy(float dx, float dy) { fPen += BPoint(dx, dy); }
    BPoint PenLocation() const { return fPen; }

    // --- drawing ---
    // Rects are inclusive: FillRect(BRect(0, 0, 9, 0)) paints ten pixels.
    void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
    // The one-pixel outline just inside rect.
    void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
    // A one-pixel line with both end pixels painted; from the pen when `start` is omitted. The pen
    // moves to `end`.
    void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint end, pattern p = B_SOLID_HIGH);
    void FillRegion(BRegion *region, pattern p = B_SOLID_HIGH);
    // Inverts every pixel of rect whatever the drawing mode; twice restores it exactly.
    void InvertRect(BRect rect);
    // Glyphs only (no background), anti-aliased, in the high colour; `point` is on the baseline at
    // the start of the text. The pen ends after the text.
    void DrawString(const char *text, BPoint point);
    void DrawString(const char *text, int32 length, BPoint point);
    void DrawString(const char *text);
    void DrawString(const char *text, int32 length);
    void DrawChar(char c);
    void DrawChar(char c, BPoint point);
    // Copies `source` (bitmap coordinates) scaled onto `dest`; or the whole bitmap at a point.
    void DrawBitmap(const BBitmap *bitmap, BRect source, BRect dest);
    void DrawBitmap(const BBitmap *bitmap, BRect dest);
    void DrawBitmap(const BBitmap *bitmap, BPoint where);
    void DrawBitmap(const BBitmap *bitmap);
    // Moves the view's own pixels from source to dest (same size; overlap is fine). Parts of dest
    // outside the view's clipping stay as they are.
    void CopyBits(BRect source, BRect dest);
    float StringWidth(const char *text) const;
    float StringWidth(const char *text, int32 length) const;

    // Limits drawing to region (view coordinates) on top of the view's own visible area; null
    // removes the limit.
    void ConstrainClippingRegion(BRegion *region);
    // The pixels drawing can reach now, in view coordinates.
    void GetClippingRegion(BRegion *region) const;

    void Invalidate(BRect rect);
    void Invalidate();
    // The pointer's position (view coordinates) and buttons, as the display server last saw them
    // for this view's window; outside a window (0, 0) and none. Never read from queued messages.
    void GetMouse(BPoint *location, uint32 *buttons, bool checkMessageQueue = true);
    void Flush() const;
    void Sync() const;

    // Test support: while tracing, every drawing call above is also recorded.
    void SetTracing(bool on);
    bool IsTracing() const { return fTrace != nullptr; }
    const std::vector<view_trace_op> &Trace() const;
    void ClearTrace();

    // For targets: attach a parentless view as a top-level view, or detach it.
    void AttachToTarget(BDrawingTarget *target);
    void DetachFromTarget();
    // For targets: fill with the view colour and call Draw on this view and its descendants for
    // the part of `update` (target coordinates) they cover.
    void DrawTree(const BRegion &update);

private:
    void SetTargetRecursive(BDrawingTarget *target);
    void DropContext();
    void DropContextTree();
    _cairo *Context();
    BPoint OriginInTarget() const;
    BRegion VisibleInTarget() const;
    bool BeginPattern(const pattern &p);
    // InvertRect by hand where that gives Cairo's pixels (whole pixels, no alpha); false leaves
    // the rect to Cairo.
    bool InvertPixels(BRect rect);
    // Solid fills by hand where that gives Cairo's pixels: the premultiplied pixel that pattern p
    // paints in the current mode when it is one opaque colour (false otherwise), and the fill of
    // the whole pixels `pixels` (view coordinates) with it, inside the clipping (false when the
    // surface is not one whose pixels are written by hand, and the fill is left to Cairo).
    bool OpaquePixel(const pattern &p, uint32 *pixel) const;
    bool FillPixels(const BRegion &pixels, uint32 pixel);
    // DrawBitmap by hand where that gives Cairo's pixels: a same-size copy of whole pixels
    // between surfaces of one 32-bit format, opaque or copied (false leaves it to Cairo).
    bool BlitPixels(_cairo_surface *from, BRect source, BRect dest, BRect bounds);
    // Cuts target (the drawing surface's pixels) to the surface and to the view's visible part.
    void ClipToDrawable(BRegion *target, long width, long height) const;
    void ChangedInView(BRect rect);
    void Record(view_trace_op &&op);
    view_trace_op Op(view_trace_op::Kind kind) const;
    void FollowParent(float dw, float dh);

    BRect fFrame;
    uint32 fResizingMode;
    uint32 fFlags;
    bool fHidden = false;
    bool fFocus = false;
    BView *fParent = nullptr;
    std::vector<BView *> fChildren;
    BDrawingTarget *fTarget = nullptr;

    rgb_color fHigh{0, 0, 0, 255};
    rgb_color fLow{255, 255, 255, 255};
    rgb_color fViewColor{255, 255, 255, 255};
    drawing_mode fMode = B_OP_COPY;
    BFont fFont;
    float fPenSize = 1;
    BPoint fPen;

    std::unique_ptr<BRegion> fUserClip;
    const BRegion *fUpdate = nullptr;  // target coordinates, only during DrawTree

    _cairo *fCairo = nullptr;
    uint32 fCairoGeneration = 0;
    std::unique_ptr<std::vector<view_trace_op>> fTrace;
};
