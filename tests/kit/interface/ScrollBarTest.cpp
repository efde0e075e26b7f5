// BScrollBar: values from arrows, track clicks, drags and the wheel, each new value reported once;
// the thumb drawn where the value puts it. The hooks are called directly on a bar in a bitmap.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "kit/app/AppDefs.h"
#include "kit/app/Message.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/ScrollBar.h"

namespace {

class RecordingBar : public BScrollBar {
public:
    RecordingBar(BRect frame, float min, float max, orientation o)
        : BScrollBar(frame, "bar", nullptr, min, max, o)
    {
    }
    void ValueChanged(float v) override { values.push_back(v); }
    std::vector<float> values;
};

// A vertical bar 15 x 100 pixels: arrows 15 long at both ends, a track from y 15 to 84, a thumb 30
// long (no proportion set), so the thumb travels 40 pixels for the range 0 .. 100.
BRect VerticalFrame()
{
    return BRect(0, 0, 14, 99);
}

TEST(ScrollBar, GeometryOfAVerticalBar)
{
    RecordingBar bar(VerticalFrame(), 0, 100, B_VERTICAL);
    EXPECT_EQ(bar.ArrowRect(true), BRect(0, 0, 14, 14));
    EXPECT_EQ(bar.ArrowRect(false), BRect(0, 85, 14, 99));
    EXPECT_EQ(bar.TrackRect(), BRect(0, 15, 14, 84));
    EXPECT_EQ(bar.ThumbRect(), BRect(0, 15, 14, 44));
    bar.SetValue(100);
    EXPECT_EQ(bar.ThumbRect(), BRect(0, 55, 14, 84));
    bar.SetValue(50);
    EXPECT_EQ(bar.ThumbRect(), BRect(0, 35, 14, 64));
    bar.SetProportion(0.5f);
    EXPECT_EQ(bar.ThumbRect().Height() + 1, 35);  // half the track
    bar.SetProportion(0.01f);
    EXPECT_EQ(bar.ThumbRect().Height() + 1, 16);  // never too small to grab
    bar.SetProportion(7);
    EXPECT_FLOAT_EQ(bar.Proportion(), 1);
}

TEST(ScrollBar, SetValueAndSetRangeReportEachNewValueOnce)
{
    RecordingBar bar(VerticalFrame(), 0, 100, B_VERTICAL);
    bar.SetValue(40);
    bar.SetValue(40);    // the same value: nothing
    bar.SetValue(500);   // held at the end
    bar.SetValue(-3);    // and at the start
    bar.SetValue(0);     // already there
    bar.SetRange(10, 50);  // the value moves in
    bar.SetRange(0, 60);   // still fits: no change
    bar.SetRange(30, 20);  // max below min: the single value 30
    EXPECT_EQ(bar.values, (std::vector<float>{40, 100, 0, 10, 30}));
    float min, max;
    bar.GetRange(&min, &max);
    EXPECT_FLOAT_EQ(min, 30);
    EXPECT_FLOAT_EQ(max, 30);
}

struct PressCase {
    const char *name;
    float start;
    BPoint down;
    std::vector<float> expected;
};

void PrintTo(const PressCase &c, std::ostream *out)
{
    *out << c.name;
}

class ScrollBarPress : public testing::TestWithParam<PressCase> {};

TEST_P(ScrollBarPress, OneStepPerPress)
{
    const PressCase &c = GetParam();
    RecordingBar bar(VerticalFrame(), 0, 100, B_VERTICAL);
    bar.SetSteps(4, 25);
    bar.SetValue(c.start);
    bar.values.clear();
    bar.MouseDown(c.down);
    bar.MouseUp(c.down);
    EXPECT_EQ(bar.values, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollBarPress,
    testing::Values(PressCase{"down arrow steps by the small step", 50, BPoint(7, 92), {54}},
                    PressCase{"up arrow steps back", 50, BPoint(7, 3), {46}},
                    PressCase{"up arrow at the start changes nothing", 0, BPoint(7, 3), {}},
                    PressCase{"down arrow near the end stops at it", 98, BPoint(7, 92), {100}},
                    PressCase{"track below the thumb pages down", 0, BPoint(7, 70), {25}},
                    PressCase{"track above the thumb pages up", 100, BPoint(7, 20), {75}},
                    PressCase{"press on the thumb moves nothing", 0, BPoint(7, 30), {}}));

TEST(ScrollBar, DragsFollowThePointerAndHoldAtTheEnds)
{
    RecordingBar bar(VerticalFrame(), 0, 100, B_VERTICAL);
    bar.MouseDown(BPoint(7, 20));  // 5 pixels into the thumb
    bar.MouseMoved(BPoint(7, 30), B_INSIDE_VIEW, nullptr);   // thumb start 25: 10 of 40 pixels
    bar.MouseMoved(BPoint(7, 30), B_INSIDE_VIEW, nullptr);   // no movement, no report
    bar.MouseMoved(BPoint(7, 400), B_OUTSIDE_VIEW, nullptr); // far beyond the end
    bar.MouseMoved(BPoint(7, 500), B_OUTSIDE_VIEW, nullptr); // still at the end
    bar.MouseMoved(BPoint(7, -300), B_OUTSIDE_VIEW, nullptr);  // beyond the start
    bar.MouseUp(BPoint(7, -300));
    EXPECT_EQ(bar.values, (std::vector<float>{25, 100, 0}));
    // After the release, moves change nothing.
    bar.MouseMoved(BPoint(7, 60), B_INSIDE_VIEW, nullptr);
    EXPECT_EQ(bar.values.size(), 3u);
}

TEST(ScrollBar, TheWheelStepsThreeSmallStepsPerNotch)
{
    RecordingBar vertical(VerticalFrame(), 0, 100, B_VERTICAL);
    vertical.SetSteps(2, 10);
    BMessage wheel(B_MOUSE_WHEEL_CHANGED);
    wheel.AddFloat("be:wheel_delta_x", 0);
    wheel.AddFloat("be:wheel_delta_y", 2);
    vertical.MessageReceived(&wheel);
    EXPECT_TRUE(vertical.WheelMoved(0, -1));
    EXPECT_FALSE(vertical.WheelMoved(0, 0));
    EXPECT_EQ(vertical.values, (std::vector<float>{12, 6}));

    RecordingBar horizontal(BRect(0, 0, 99, 14), 0, 600, B_HORIZONTAL);
    EXPECT_TRUE(horizontal.WheelMoved(1, 0));
    EXPECT_TRUE(horizontal.WheelMoved(0, 1));   // a plain wheel also moves a horizontal bar
    EXPECT_TRUE(horizontal.WheelMoved(0, -5));   // held at the start
    EXPECT_FALSE(horizontal.WheelMoved(-1, 0));  // already there
    EXPECT_EQ(horizontal.values, (std::vector<float>{3, 6, 0}));
}

TEST(ScrollBar, ABarWithoutRangeIgnoresPresses)
{
    RecordingBar bar(VerticalFrame(), 0, 0, B_VERTICAL);
    bar.MouseDown(BPoint(7, 92));
    bar.MouseUp(BPoint(7, 92));
    EXPECT_FALSE(bar.WheelMoved(0, 3));
    EXPECT_TRUE(bar.values.empty());
}

TEST(ScrollBar, TheThumbIsDrawnWhereTheValuePutsIt)
{
    BBitmap bitmap(BRect(0, 0, 14, 99), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    RecordingBar *bar = new RecordingBar(VerticalFrame(), 0, 100, B_VERTICAL);
    bitmap.AddChild(bar);
    bitmap.Lock();
    auto draw = [&] {
        BRegion all(bitmap.Bounds());
        bar->DrawTree(all);
    };
    draw();
    rgb_color track = bitmap.PixelAt(7, 70);
    rgb_color thumb = bitmap.PixelAt(7, 20);
    EXPECT_NE(track, thumb);
    bar->SetValue(100);
    draw();
    EXPECT_EQ(bitmap.PixelAt(7, 20), track);
    EXPECT_EQ(bitmap.PixelAt(7, 60), thumb);
    // The arrows' glyphs are drawn in the middle of their boxes, darker than the box.
    rgb_color box = bitmap.PixelAt(2, 92), glyph = bitmap.PixelAt(7, 92);
    EXPECT_LT(glyph.red, box.red);
    bitmap.Unlock();
}

}  // namespace
