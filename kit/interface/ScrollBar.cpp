// BScrollBar: value keeping, geometry, input and drawing.

#include "kit/interface/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "kit/app/AppDefs.h"
#include "kit/app/Message.h"
#include "kit/app/MessageRunner.h"
#include "kit/app/Messenger.h"

namespace {

// The repeat timer's tick, sent to the bar itself.
const uint32 kRepeatTick = '_SBT';

// Shortest thumb in pixels, so that a tiny proportion still leaves something to grab. ThumbLength
// lowers it when the track itself is shorter.
const float kMinThumb = 16;
const int kWheelStepsPerNotch = 3;

const rgb_color kTrack = {208, 208, 208, 255};
const rgb_color kEdge = {152, 152, 152, 255};
const rgb_color kThumb = {236, 236, 236, 255};
const rgb_color kThumbPressed = {196, 196, 196, 255};
const rgb_color kButton = {228, 228, 228, 255};
const rgb_color kButtonPressed = {188, 188, 188, 255};
const rgb_color kGlyph = {88, 88, 88, 255};
const rgb_color kGlyphOff = {168, 168, 168, 255};

}  // namespace

// The follow flags keep a vertical bar at its parent's right edge and stretch it with the height;
// a horizontal one keeps to the bottom and stretches with the width. The value starts at min
// without a ValueChanged call.
BScrollBar::BScrollBar(BRect frame, const char *name, BView *target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? (B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM)
                                    : (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
            B_WILL_DRAW | B_FRAME_EVENTS),
      fScrollTarget(target),
      fOrientation(direction),
      fMin(min),
      fMax(std::max(min, max)),
      fValue(min)
{
    SetViewColor(kTrack);
}

BScrollBar::~BScrollBar() = default;

void BScrollBar::ValueChanged(float) {}

void BScrollBar::SetValue(float value)
{
    // NaN has to leave here: its comparisons are all false, so clamp would pass it through and the
    // equality test below would not stop it.
    if (std::isnan(value))
        return;
    value = std::clamp(value, fMin, fMax);
    if (value == fValue)
        return;
    // Stored before the hook runs, so a ValueChanged that reads Value() sees the new value, and
    // one that sets the same value again returns at the test above.
    fValue = value;
    Invalidate();
    ValueChanged(fValue);
}

void BScrollBar::SetProportion(float proportion)
{
    if (std::isnan(proportion))
        proportion = 0;
    proportion = std::clamp(proportion, 0.0f, 1.0f);
    if (proportion == fProportion)
        return;
    fProportion = proportion;
    Invalidate();
}

void BScrollBar::SetRange(float min, float max)
{
    if (std::isnan(min) || std::isnan(max))
        return;
    max = std::max(min, max);
    // The same range again changes nothing on screen: no redraw.
    if (min == fMin && max == fMax)
        return;
    // Both limits must be in place before SetValue, which clamps against them. When 0..100 shrinks
    // to 0..50, a value of 80 becomes 50 and is reported.
    fMin = min;
    fMax = max;
    Invalidate();
    // The value stays where it is when it still fits; otherwise it moves in, and that is a change.
    SetValue(fValue);
}

void BScrollBar::GetRange(float *min, float *max) const
{
    if (min)
        *min = fMin;
    if (max)
        *max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
    // Each step is checked on its own, and zero, negative or NaN keeps the old one: SetSteps(5, 0)
    // changes only the small step.
    if (!std::isnan(smallStep) && smallStep > 0)
        fSmallStep = smallStep;
    if (!std::isnan(largeStep) && largeStep > 0)
        fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float *smallStep, float *largeStep) const
{
    if (smallStep)
        *smallStep = fSmallStep;
    if (largeStep)
        *largeStep = fLargeStep;
}

void BScrollBar::SetTarget(BView *target)
{
    fScrollTarget = target;
}

bool BScrollBar::WheelMoved(float dx, float dy)
{
    float notches = fOrientation == B_VERTICAL ? (dy != 0 ? dy : dx) : (dx != 0 ? dx : dy);
    if (notches == 0 || std::isnan(notches))
        return false;
    // Remembered because SetValue may clamp the whole move away: at fMax, another notch down
    // changes nothing and the answer is false.
    float before = fValue;
    SetValue(fValue + notches * kWheelStepsPerNotch * fSmallStep);
    return fValue != before;
}

// --- geometry ----------------------------------------------------------------------------------
// Lengths are in whole pixels: a bar of frame height 99 is 100 pixels long.

namespace {

// The bar's size named by direction instead of by x and y, so that one set of formulas serves both
// orientations.
struct Extent {
    float length;     // pixels along the bar
    float thickness;  // pixels across
};

Extent ExtentOf(BRect bounds, orientation o)
{
    float w = std::floor(bounds.Width()) + 1, h = std::floor(bounds.Height()) + 1;
    return o == B_VERTICAL ? Extent{h, w} : Extent{w, h};
}

float ArrowLength(Extent e)
{
    // Arrows are square until two of them no longer fit. A bar 20 long and 14 thick gets arrows of
    // 10 and no track.
    return std::floor(std::min(e.thickness, e.length / 2));
}

}  // namespace

BRect BScrollBar::ArrowRect(bool decrement) const
{
    Extent e = ExtentOf(Bounds(), fOrientation);
    float a = ArrowLength(e);
    // For a bar 100 long and 14 thick the arrows cover 0..13 and 86..99; the -1 below turns a
    // length into an inclusive edge.
    float from = decrement ? 0 : e.length - a;
    if (fOrientation == B_VERTICAL)
        return BRect(0, from, e.thickness - 1, from + a - 1);
    return BRect(from, 0, from + a - 1, e.thickness - 1);
}

BRect BScrollBar::TrackRect() const
{
    // The same bar has its track at 14..85, which is 72 pixels. When the arrows use up the whole
    // length, the end falls before the start and the rect is invalid.
    Extent e = ExtentOf(Bounds(), fOrientation);
    float a = ArrowLength(e);
    if (fOrientation == B_VERTICAL)
        return BRect(0, a, e.thickness - 1, e.length - a - 1);
    return BRect(a, 0, e.length - a - 1, e.thickness - 1);
}

float BScrollBar::ThumbLength() const
{
    Extent e = ExtentOf(Bounds(), fOrientation);
    float track = e.length - 2 * ArrowLength(e);
    if (track <= 0)
        return 0;
    if (fMax <= fMin)
        return track;
    // A proportion of 0 counts as not set and gives a thumb twice as long as the bar is thick. On
    // a track of 72, 0.25 gives 18 pixels, while 0.1 gives 7 and is raised to 16.
    float len = fProportion > 0 ? std::floor(fProportion * track) : 2 * e.thickness;
    // The inner min keeps the lower bound from passing the upper one, which std::clamp requires.
    return std::clamp(len, std::min(kMinThumb, track), track);
}

BRect BScrollBar::ThumbRect() const
{
    Extent e = ExtentOf(Bounds(), fOrientation);
    float a = ArrowLength(e);
    float track = e.length - 2 * a;
    float len = ThumbLength();
    if (len <= 0)
        return BRect();
    float start = a;
    // Spreads the range over the pixels the thumb can travel, rounded to the nearest. With range
    // 0..100, value 50, track 72 and thumb 18, the travel is 54 and the thumb starts at 14 + 27 =
    // 41.
    if (fMax > fMin)
        start += std::floor((fValue - fMin) / (fMax - fMin) * (track - len) + 0.5f);
    if (fOrientation == B_VERTICAL)
        return BRect(0, start, e.thickness - 1, start + len - 1);
    return BRect(start, 0, start + len - 1, e.thickness - 1);
}

float BScrollBar::Along(BPoint p) const
{
    return fOrientation == B_VERTICAL ? p.y : p.x;
}

// The inverse of ThumbRect, used while dragging. Results are rounded to whole values, so in the
// example of ThumbRect a start of 41 gives 50 and 42 gives 52.
float BScrollBar::ValueForThumbStart(float start) const
{
    Extent e = ExtentOf(Bounds(), fOrientation);
    float a = ArrowLength(e);
    float travel = e.length - 2 * a - ThumbLength();
    // Without travel or range there is nothing to map, and the division below needs a travel above
    // zero.
    if (travel <= 0 || fMax <= fMin)
        return fMin;
    float v = fMin + (start - a) / travel * (fMax - fMin);
    return std::clamp(std::round(v), fMin, fMax);
}

// --- input -------------------------------------------------------------------------------------

void BScrollBar::Step(Press press)
{
    switch (press) {
    case Press::kDecrement:
        SetValue(fValue - fSmallStep);
        break;
    case Press::kIncrement:
        SetValue(fValue + fSmallStep);
        break;
    case Press::kPageUp:
        // The thumb is measured afresh at each step, so a repeat stops paging once the thumb
        // reaches the pointer instead of jumping back and forth around it.
        if (Along(fPressPoint) < Along(ThumbRect().LeftTop()))
            SetValue(fValue - fLargeStep);
        break;
    case Press::kPageDown:
        if (Along(fPressPoint) > Along(ThumbRect().RightBottom()))
            SetValue(fValue + fLargeStep);
        break;
    default:
        break;
    }
}

void BScrollBar::StartRepeat()
{
    StopRepeat();
    if (Looper() == nullptr)
        return;
    BMessage tick(kRepeatTick);
    // This runner sends a single tick after the long delay. The flag tells MessageReceived to
    // replace it with the fast, unlimited one.
    tick.AddBool("first", true);
    fRepeat = std::make_unique<BMessageRunner>(BMessenger(this), tick, kRepeatDelay, 1);
}

void BScrollBar::StopRepeat()
{
    fRepeat.reset();
}

void BScrollBar::MouseDown(BPoint where)
{
    if (fMax <= fMin) {
        fPress = Press::kNone;
        return;
    }
    // Set before Step runs, since paging compares this point with the thumb.
    fPressPoint = where;
    BRect thumb = ThumbRect();
    if (ArrowRect(true).Contains(where))
        fPress = Press::kDecrement;
    else if (ArrowRect(false).Contains(where))
        fPress = Press::kIncrement;
    else if (thumb.IsValid() && thumb.Contains(where)) {
        fPress = Press::kThumb;
        // Keeps the grabbed spot under the pointer: a thumb starting at 41 and pressed at 45 has
        // offset 4, so moving to 50 puts its start at 46.
        fGrabOffset = Along(where) - Along(thumb.LeftTop());
        Invalidate();
        return;
    } else if (Along(where) < Along(thumb.LeftTop()))
        fPress = Press::kPageUp;
    else
        fPress = Press::kPageDown;
    Invalidate();
    // The first step happens at once; the timer only adds the later ones.
    Step(fPress);
    StartRepeat();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage *)
{
    if (fPress == Press::kNone)
        return;
    // Kept current for arrows and track too, because the repeat ticks test this point: leaving an
    // arrow pauses it and coming back resumes it.
    fPressPoint = where;
    if (fPress == Press::kThumb)
        SetValue(ValueForThumbStart(Along(where) - fGrabOffset));
}

void BScrollBar::MouseUp(BPoint where)
{
    // The release point counts as the last drag position, even if no move was delivered for it.
    if (fPress == Press::kThumb)
        SetValue(ValueForThumbStart(Along(where) - fGrabOffset));
    fPress = Press::kNone;
    StopRepeat();
    Invalidate();
}

void BScrollBar::MessageReceived(BMessage *message)
{
    switch (message->what) {
    case kRepeatTick: {
        // A tick already queued when the button went up can still arrive after StopRepeat, so the
        // press state decides, not the timer.
        if (fPress == Press::kNone || fPress == Press::kThumb) {
            StopRepeat();
            return;
        }
        // An arrow repeats only while the pointer is still on it.
        bool onIt = true;
        if (fPress == Press::kDecrement)
            onIt = ArrowRect(true).Contains(fPressPoint);
        else if (fPress == Press::kIncrement)
            onIt = ArrowRect(false).Contains(fPressPoint);
        if (onIt)
            Step(fPress);
        bool first = false;
        if (message->FindBool("first", &first) == B_OK && first) {
            BMessage tick(kRepeatTick);
            // Ticks of this runner carry no "first", so the switch to the short interval is not
            // repeated. It happens even when the pointer is off the arrow, which keeps the ticks
            // coming for its return.
            fRepeat = std::make_unique<BMessageRunner>(BMessenger(this), tick, kRepeatInterval);
        }
        return;
    }
    case B_MOUSE_WHEEL_CHANGED: {
        // A delta missing from the message stays 0, and WheelMoved then goes by the other axis.
        float dx = 0, dy = 0;
        message->FindFloat("be:wheel_delta_x", &dx);
        message->FindFloat("be:wheel_delta_y", &dy);
        WheelMoved(dx, dy);
        return;
    }
    default:
        BView::MessageReceived(message);
    }
}

void BScrollBar::DetachedFromWindow()
{
    // The mouse-up may not reach a detached bar, so the press is dropped here along with its
    // timer.
    fPress = Press::kNone;
    StopRepeat();
}

void BScrollBar::FrameResized(float, float)
{
    // Arrows, track and thumb are all computed from the bounds, so a new size can move each of
    // them.
    Invalidate();
}

// --- drawing -----------------------------------------------------------------------------------

void BScrollBar::DrawArrow(BRect r, bool decrement, bool pressed)
{
    SetHighColor(pressed ? kButtonPressed : kButton);
    FillRect(r);
    SetHighColor(kEdge);
    StrokeRect(r);
    // A solid triangle of whole-pixel rows, pointing away from the track's middle.
    bool enabled = fMax > fMin;
    SetHighColor(enabled ? kGlyph : kGlyphOff);
    float size = std::floor(std::min(r.Width(), r.Height()) / 4);
    if (size < 1)
        return;
    float cx = std::floor((r.left + r.right) / 2), cy = std::floor((r.top + r.bottom) / 2);
    // Row i is 2i + 1 pixels wide. A 14-pixel button has size 3, giving rows of 1, 3 and 5 pixels;
    // a vertical decrement arrow draws them at cy - 1, cy and cy + 1, and the increment arrow
    // mirrors that.
    for (float i = 0; i < size; i++) {
        float tip = -std::floor(size / 2) + i;  // distance from the middle, tip first
        if (fOrientation == B_VERTICAL) {
            float y = decrement ? cy + tip : cy - tip;
            StrokeLine(BPoint(cx - i, y), BPoint(cx + i, y));
        } else {
            float x = decrement ? cx + tip : cx - tip;
            StrokeLine(BPoint(x, cy - i), BPoint(x, cy + i));
        }
    }
}

void BScrollBar::Draw(BRect)
{
    BRect bounds = Bounds();
    SetHighColor(kTrack);
    FillRect(bounds);
    // The edge towards the content.
    SetHighColor(kEdge);
    if (fOrientation == B_VERTICAL)
        StrokeLine(BPoint(0, 0), BPoint(0, bounds.bottom));
    else
        StrokeLine(BPoint(0, 0), BPoint(bounds.right, 0));

    DrawArrow(ArrowRect(true), true, fPress == Press::kDecrement);
    DrawArrow(ArrowRect(false), false, fPress == Press::kIncrement);

    // With no range the track stays empty, in line with MouseDown, which ignores presses then.
    if (fMax <= fMin)
        return;
    BRect thumb = ThumbRect();
    if (!thumb.IsValid())
        return;
    SetHighColor(fPress == Press::kThumb ? kThumbPressed : kThumb);
    FillRect(thumb);
    SetHighColor(kEdge);
    StrokeRect(thumb);
    // Three grip lines in the middle of a thumb long enough to hold them.
    float mid = std::floor(fOrientation == B_VERTICAL ? (thumb.top + thumb.bottom) / 2
                                                      : (thumb.left + thumb.right) / 2);
    float len = fOrientation == B_VERTICAL ? thumb.Height() : thumb.Width();
    // The length is last pixel minus first, so 14 means fifteen pixels, room for lines at -3, 0
    // and 3 around the middle.
    if (len >= 14) {
        for (float d = -3; d <= 3; d += 3) {
            if (fOrientation == B_VERTICAL)
                StrokeLine(BPoint(thumb.left + 4, mid + d), BPoint(thumb.right - 4, mid + d));
            else
                StrokeLine(BPoint(mid + d, thumb.top + 4), BPoint(mid + d, thumb.bottom - 4));
        }
    }
}
