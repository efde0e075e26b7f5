#pragma once
// BScrollBar: a vertical or horizontal bar with two arrow buttons, a track and a thumb sized by the
// proportion of the target's content that is visible.
//
// Every new value, whatever moved it (a drag of the thumb, an arrow, a click in the track, the
// mouse wheel, SetValue or SetRange), is reported once through the ValueChanged hook; setting the
// value it already has reports nothing. Values are kept within the range; a range whose maximum
// is below its minimum is taken as the single value min.
//
// Input: a press on an arrow steps by the small step and repeats while the button is held (after
// kRepeatDelay, every kRepeatInterval); a press in the track pages by the large step towards the
// pointer and repeats likewise until the thumb reaches it; a press on the thumb drags it (values
// beyond the ends are held at the ends). The wheel over the bar, or routed from its target with
// WheelMoved, steps three small steps per notch.
//
// Threads: a scroll bar is used by its window's thread, or a thread holding the window's lock;
// ValueChanged runs on that thread. The repeat timer posts to the bar's window, never calls it.

#include <memory>

#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/View.h"

class BMessageRunner;

#define B_V_SCROLL_BAR_WIDTH 14.0f
#define B_H_SCROLL_BAR_HEIGHT 14.0f

class BScrollBar : public BView {
public:
    // target may be null (a bar that only reports values, as most of ours are).
    BScrollBar(BRect frame, const char *name, BView *target, float min, float max,
               orientation direction);
    virtual ~BScrollBar();

    // Called for every new value. The default does nothing: views here scroll by origin of their
    // own, so the target learns of the value through its own subclass of the bar or WheelMoved.
    virtual void ValueChanged(float newValue);

    void SetValue(float value);
    float Value() const { return fValue; }
    // Fraction of the content that is visible, 0 to 1 (held there); sizes the thumb.
    void SetProportion(float proportion);
    float Proportion() const { return fProportion; }
    void SetRange(float min, float max);
    void GetRange(float *min, float *max) const;
    // Small step: an arrow, a wheel notch is three of them. Large step: a track click.
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float *smallStep, float *largeStep) const;

    void SetTarget(BView *target);
    // The view the bar belongs to (not the drawing target of BView::Target).
    BView *Target() const { return fScrollTarget; }
    orientation Orientation() const { return fOrientation; }

    // The wheel: deltas in notches (positive down or right), as B_MOUSE_WHEEL_CHANGED carries
    // them. A vertical bar follows dy (dx when dy is 0); a horizontal one dx (dy when dx is 0).
    // Answers whether the value moved.
    bool WheelMoved(float dx, float dy);

    // Geometry, in the bar's coordinates (for drawing and for tests).
    BRect ArrowRect(bool decrement) const;
    BRect TrackRect() const;
    BRect ThumbRect() const;

    // --- BView hooks ---
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage *dragMessage) override;
    void MessageReceived(BMessage *message) override;
    void DetachedFromWindow() override;
    void FrameResized(float newWidth, float newHeight) override;

    static constexpr bigtime_t kRepeatDelay = 300000;
    static constexpr bigtime_t kRepeatInterval = 50000;

private:
    enum class Press { kNone, kDecrement, kIncrement, kPageUp, kPageDown, kThumb };

    float Along(BPoint p) const;
    float ThumbLength() const;
    float ValueForThumbStart(float start) const;
    void Step(Press press);
    void StartRepeat();
    void StopRepeat();
    void DrawArrow(BRect r, bool decrement, bool pressed);

    BView *fScrollTarget;
    orientation fOrientation;
    float fMin;
    float fMax;
    float fValue;
    float fProportion = 0;
    float fSmallStep = 1;
    float fLargeStep = 10;

    Press fPress = Press::kNone;
    BPoint fPressPoint;         // where the current press is now (for page repeats)
    float fGrabOffset = 0;      // pointer offset from the thumb's start during a drag
    std::unique_ptr<BMessageRunner> fRepeat;
};
