// The editing view's scrolling: page moves with and without smoothing, the per-document positions
// of the scroll bars, showing a position, the ranges and the wheel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "messages/Messages.h"
#include "render/ViewBase.h"
#include "support/MapViewRig.h"

namespace {

// Moves the view with page keys, scroll bars, the wheel and requests to show a position, then
// checks where its origin and the bars end up. The rig-based tests settle the rig after a cause
// and read the view's fields inside a Hold. The texts consist of numbered lines of equal height,
// so an expected origin is a line number times lineHeight. The last test needs no rig: it calls
// the smoothing step alone, with chosen distances and times.
std::string Lines(int32 count, const char *stem = "line")
{
    std::string text;
    for (int32 i = 0; i < count; i++)
        text += std::string(stem) + " " + std::to_string(i) + "\n";
    return text;
}

MapViewRig::Options Smooth(bool on)
{
    MapViewRig::Options o;
    o.smooth = on;
    return o;
}

// Runs the passes of one burst, remembering the origin after each.
std::vector<float> PassOrigins(MapViewRig &rig)
{
    // The keys' messages have to reach the document before the first pass, or there would be
    // nothing to move yet.
    rig.Drain();
    std::vector<float> ys;
    // A timeout of 0 keeps the pass from waiting for more work. The call that returns 0 or less
    // ends the burst, and the origin after it is not recorded. The Hold inside the loop is
    // released before the next pass starts.
    while (rig.view->DrawStep(0) > 0) {
        MapViewRig::Hold hold(rig, false);
        ys.push_back(rig.view->origin.y);
    }
    return ys;
}

TEST(MapViewScroll, PageDownWithoutSmoothingArrivesInOnePassAndWithItOnTheSamePixel)
{
    float arrivals[2] = {0, 0};
    for (int smooth = 0; smooth < 2; smooth++) {
        SCOPED_TRACE(smooth ? "smooth" : "not smooth");
        MapViewRig rig(Lines(2000), Smooth(smooth));
        rig.Settle();
        // Two pages down, so that the caret leaves the view and the origin must move.
        rig.Key("\x0c", 0x36);
        rig.Key("\x0c", 0x36);
        std::vector<float> ys = PassOrigins(rig);
        rig.Settle();
        MapViewRig::Hold hold(rig, false);
        const float final = rig.view->origin.y;
        ASSERT_FALSE(ys.empty());
        EXPECT_GT(final, 0);
        if (!smooth) {
            // Without smoothing the first recorded pass must already stand at the final place.
            EXPECT_EQ(ys.front(), final);
        } else {
            EXPECT_LT(ys.front(), final);
            EXPECT_GT(ys.size(), 3u);
            // The goal may have a fraction while the origin rests on a whole pixel, so the goal is
            // rounded down before comparing.
            EXPECT_EQ(final, std::floor(rig.view->goal.y));
        }
        arrivals[smooth] = final;
    }
    // An exact comparison: smoothing may change the way there, but not the pixel it ends on.
    EXPECT_EQ(arrivals[0], arrivals[1]);
}

TEST(MapViewScroll, AWindowReturnsToEachDocumentWhereItLeftIt)
{
    MapViewRig rig(Lines(2000));
    rig.Settle();
    Buff *a = rig.doc;
    Buff *b = new Buff();
    // The text goes in before Run starts the document's own loop. The 6 is the length in bytes of
    // "other\n".
    b->AddCharReal(Buff::kCursor, "other\n", 6);
    b->Run();

    // Scrolled to line 500 with the bar, as a user would.
    float lineHeight = 0;
    {
        MapViewRig::Hold hold(rig, false);
        lineHeight = rig.view->lineHeight;
        rig.vBar->SetValue(500 * lineHeight);
    }
    rig.Settle();

    // The document window's switch: deregister, register, tell the view, keep the pair.
    auto show = [&](Buff *doc) {
        MapViewRig::Hold hold(rig, false);
        // Must come before ChangeBuff, because view->doc still names the old document here, the
        // one the view's stats are registered with.
        rig.view->doc->DeRegister(rig.view->stats);
        const int32 pair = doc->Register(rig.view->stats);
        rig.view->ChangeBuff(doc);
        rig.view->visPair = pair;
        rig.doc = doc;
        rig.window->doc = doc;
        // The port message is only its code; it carries no data, hence the null buffer and size 0.
        write_port(rig.port, PORT_SCROLL, nullptr, 0);
    };
    show(b);
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        EXPECT_EQ(rig.view->origin.y, 0) << "a document shown for the first time shows its caret";
    }
    show(a);
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        EXPECT_EQ(rig.view->origin.y, 500 * lineHeight);
        EXPECT_EQ(rig.vBar->Value(), 500 * lineHeight);
    }
    // A looper that was run is ended by Quit with its lock held, and Quit also deletes it, so b
    // must not be used or deleted afterwards.
    b->Lock();
    b->DeRegister(rig.view->stats);
    b->Quit();
}

TEST(MapViewScroll, ShowingAPositionNearTheTopLeavesTheBarAtZero)
{
    MapViewRig rig(Lines(200));
    rig.Settle();
    rig.ScrollTo(rig.PosOf(3, 2));
    rig.Settle();
    MapViewRig::Hold hold(rig, false);
    EXPECT_EQ(rig.vBar->Value(), 0);
    EXPECT_EQ(rig.view->origin.y, 0);
}

TEST(MapViewScroll, ShowingAPositionFarDownPutsItsLineInTheMiddle)
{
    MapViewRig rig(Lines(400));
    rig.Settle();
    const int32 pos = rig.PosOf(300, 0);
    rig.ScrollTo(pos);
    rig.Settle();
    MapViewRig::Hold hold(rig, false);
    const float h = rig.view->bounds.bottom - rig.view->bounds.top;
    const float lineTop = 300 * rig.view->lineHeight;
    EXPECT_EQ(rig.view->origin.y, std::floor(lineTop - 0.5f * (h - rig.view->lineHeight)));
}

TEST(MapViewScroll, VerticalRangeFollowsTheTextAndIsZeroForAnEmptyDocument)
{
    struct Case {
        int32 lines;
        bool zero;
    } cases[] = {{0, true}, {3, true}, {500, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        MapViewRig rig(Lines(c.lines));
        rig.Settle();
        MapViewRig::Hold hold(rig, false);
        rig.view->CleanScrollers();
        // Starting at -1 makes the checks fail if the range is never filled in.
        float min = -1, max = -1;
        rig.vBar->GetRange(&min, &max);
        EXPECT_EQ(min, 0);
        if (c.zero) {
            EXPECT_EQ(max, 0);
        } else {
            // The last line can come up to three lines above the bottom edge.
            const float h = rig.view->bounds.bottom - rig.view->bounds.top;
            // With 500 lines of 16 pixels in a view 480 high this is 8000 - 480 + 48 = 7568. A
            // text that fits, like the three lines above, must give 0 and never a negative range.
            EXPECT_EQ(max, c.lines * rig.view->lineHeight - h + 3 * rig.view->lineHeight);
        }
        float small = 0, large = 0;
        rig.vBar->GetSteps(&small, &large);
        EXPECT_EQ(small, rig.view->lineHeight);
        EXPECT_EQ(large, rig.view->lineHeight * rig.view->stats->page);
    }
}

TEST(MapViewScroll, HorizontalRangeReachesTheEndOfTheWidestLineLaidOut)
{
    // 240 bytes: wider than the view plus 600 pixels in any usual font.
    const std::string wide(240, 'W');
    MapViewRig rig("short\n" + wide + "\nshort\n");
    rig.Settle();
    MapViewRig::Hold hold(rig, true);
    rig.view->CleanScrollers();
    float min = -1, max = -1;
    rig.hBar->GetRange(&min, &max);
    float x = 0, y = 0;
    // Target prepares the renderer for this view and document, so it has to come before Locate,
    // which writes the position's point into x and y.
    rig.view->renderer->Target(rig.view, rig.view->lineHeight, rig.view->glyphHeight,
                               rig.view->viewWidth, rig.doc);
    rig.view->renderer->Locate(x, y, rig.PosOf(1, 240));
    ASSERT_GT(x, rig.view->viewWidth + 600) << "the case needs a line wider than the old range";
    // The maximum is the leftmost visible pixel when scrolled fully right, so the view's width is
    // added to get the right edge. For x = 1900 and a width of 600, the range must reach at least
    // 1300.
    EXPECT_GE(max + rig.view->viewWidth, x);
}

TEST(MapViewScroll, TheWheelMovesTheBarsThreeLinesANotch)
{
    struct Case {
        float dy;
        int32 modifiers;
        bool horizontal;
    } cases[] = {{1, 0, false}, {2, 0, false}, {1, B_SHIFT_KEY, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dy);
        // Long lines and many of them, so that both bars have room to move by the expected step.
        MapViewRig rig(Lines(300, std::string(100, 'x').c_str()));
        rig.Settle();
        MapViewRig::Hold hold(rig, false);
        BMessage wheel(B_MOUSE_WHEEL_CHANGED);
        wheel.AddFloat("be:wheel_delta_x", 0);
        wheel.AddFloat("be:wheel_delta_y", c.dy);
        wheel.AddInt32(FIELD_MODIFIERS, c.modifiers);
        const float v0 = rig.vBar->Value(), h0 = rig.hBar->Value();
        rig.view->MessageReceived(&wheel);
        // Two notches with 16 pixel lines give 3 * 2 * 16 = 96. The bar not meant to move is
        // checked against its old value, so Shift must redirect the step, not add one.
        const float step = 3 * c.dy * rig.view->lineHeight;
        EXPECT_EQ(rig.vBar->Value(), c.horizontal ? v0 : v0 + step);
        EXPECT_EQ(rig.hBar->Value(), c.horizontal ? h0 + step : h0);
    }
}

TEST(MapViewScroll, TheViewFollowsADraggedBarUntilTheUserTypes)
{
    MapViewRig rig(Lines(1000));
    rig.Settle();
    float lineHeight = 0;
    {
        MapViewRig::Hold hold(rig, false);
        lineHeight = rig.view->lineHeight;
        rig.vBar->SetValue(300 * lineHeight);
    }
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        EXPECT_EQ(rig.view->origin.y, 300 * lineHeight);
    }
    // Typing at the caret (line 0) brings it back into view.
    rig.Type("x");
    rig.Settle();
    MapViewRig::Hold hold(rig, false);
    EXPECT_EQ(rig.view->origin.y, 0);
}

TEST(MapViewScroll, SmoothingStepsShrinkTheDistanceAndEndInsideTheGoalPixel)
{
    struct Case {
        float from, to;
        bigtime_t elapsed;
    } cases[] = {{0, 1000, 10000}, {5000, 17.25f, 5000}, {3, 0.75f, 32768}, {10, 11, 5000},
                  // Beyond 2^24 pixels floats are four apart: it must still arrive.
                  {0, 6.0e7f, 5000}, {6.1e7f, 6.0e7f + 4, 10000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        float pos = c.from;
        float distance = std::fabs(pos - c.to);
        int32 steps = 0;
        // Arrival means the same whole pixel, not an equal value, which float steps might never
        // reach.
        while (std::floor(pos) != std::floor(c.to)) {
            BMapView::Closer(pos, c.to, c.elapsed);
            // Steps aim at the middle of the goal's pixel, so the distance is taken from there: a
            // goal of 17.25 is measured from 17.5.
            const float now = std::fabs(pos - (std::floor(c.to) + 0.5f));
            // The half pixel of slack is needed for the first step, whose earlier distance was
            // taken from the goal itself: 0 to 1000 starts at 1000, but is 1000.5 from the pixel's
            // middle.
            ASSERT_LT(now, distance + 0.5f);
            distance = now;
            // Turns a step that gets stuck into a failure instead of an endless loop.
            ASSERT_LT(++steps, 100000);
        }
        EXPECT_EQ(std::floor(pos), std::floor(c.to));
    }
    // Far off, a 32768 microsecond step leaves about 0.65 of the way; near, 0.95.
    float far = 0;
    BMapView::Closer(far, 100000, 32768);
    // Computes the share of the way still left, again to the pixel's middle. A share of 0.65 means
    // the step went about 35000 pixels, while the near case below moves only about 0.075.
    EXPECT_NEAR((100000.5 - far) / 100000.5, 0.65, 0.01);
    float near = 0;
    BMapView::Closer(near, 1, 32768);
    EXPECT_NEAR((1.5 - near) / 1.5, 0.95, 0.01);
}

}  // namespace
