// The editing view's mouse and pulse: clicks place the caret where the glyphs are drawn, a drag
// selects and scrolls and ends on a release outside the window; the caret blinks, stops after a
// minute, and a view that cannot be seen slows its pulse and gives up its surface. Input goes in
// at the display server, the way real input does.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/interface/InterfaceDefs.h"
#include "kit/server/ServerTesting.h"
#include "render/ViewBase.h"
#include "support/MapViewRig.h"
#include "syntax/SMap.h"

namespace {

using kit_private::testing::inject_mouse_button;
using kit_private::testing::inject_mouse_move;

std::string Lines(int32 count)
{
    std::string text;
    for (int32 i = 0; i < count; i++)
        text += "row " + std::to_string(i) + " of the text\n";
    return text;
}

// The document point of a position, as the view lays it out.
BPoint Where(MapViewRig &rig, int32 pos)
{
    MapViewRig::Hold hold(rig, true);
    float x = 0, y = 0;
    rig.view->renderer->Target(rig.view, rig.view->lineHeight, rig.view->glyphHeight,
                               rig.view->viewWidth, rig.doc);
    rig.view->renderer->Locate(x, y, pos);
    return BPoint(x, y);
}

int32 Place(MapViewRig &rig, int32 which)
{
    MapViewRig::Hold hold(rig, true);
    return rig.doc->Pos(which);
}

TEST(MapViewMouse, AClickPlacesTheCaretBetweenTheGlyphsItFalls)
{
    const std::string text = "short\nthe second line\nend\n";
    struct Case {
        const char *name;
        int32 line, byte;  // the gap aimed at
        float dx;          // pixels right of that gap's caret point
        int32 clicks;
        int32 wantByte;
    } cases[] = {
        {"start of a line", 1, 0, 1, 1, 0},
        {"inside a word", 1, 5, 1, 1, 5},
        {"right of the line's end", 0, 5, 200, 1, 5},
        {"triple click acts as one", 1, 7, 1, 3, 7},
        {"fourth click as well", 2, 1, 1, 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapViewRig rig(text);
        rig.Settle();
        BPoint p = Where(rig, rig.PosOf(c.line, c.byte));
        p.x += c.dx;
        p.y += 3;
        ASSERT_EQ(inject_mouse_button(rig.window, p, B_PRIMARY_MOUSE_BUTTON, true, c.clicks), B_OK);
        ASSERT_EQ(inject_mouse_button(rig.window, p, B_PRIMARY_MOUSE_BUTTON, false, c.clicks),
                  B_OK);
        kit_private::testing::wait_idle();
        rig.Settle();
        const int32 want = rig.PosOf(c.line, c.wantByte);
        EXPECT_EQ(rig.Cursor(), want);
        // A click empties the selection at the click.
        EXPECT_EQ(Place(rig, Buff::kSelStart), want);
        EXPECT_EQ(Place(rig, Buff::kSelEnd), want);
        MapViewRig::Hold hold(rig, false);
        EXPECT_EQ(rig.view->tracking, 0);
    }
}

TEST(MapViewMouse, ADragBelowTheViewSelectsAndScrollsUntilReleasedOutsideTheWindow)
{
    MapViewRig rig(Lines(400));
    rig.Settle();
    float bottom = 0;
    {
        MapViewRig::Hold hold(rig, false);
        bottom = rig.view->bounds.bottom;
    }
    const int32 start = rig.PosOf(2, 4);
    BPoint p = Where(rig, start);
    p.y += 3;
    ASSERT_EQ(inject_mouse_button(rig.window, p, B_PRIMARY_MOUSE_BUTTON, true), B_OK);
    // Held below the text's last visible line: each pass places the caret further down and the
    // view scrolls after it.
    const BPoint below(40, bottom + 8);
    ASSERT_EQ(inject_mouse_move(rig.window, below, B_PRIMARY_MOUSE_BUTTON), B_OK);
    kit_private::testing::wait_idle();
    rig.Drain();
    float scrolled = 0;
    for (int32 pass = 0; pass < 2000 && scrolled < 30 * 16; pass++) {
        ASSERT_GE(rig.view->DrawStep(B_INFINITE_TIMEOUT), 0);
        rig.Drain();
        MapViewRig::Hold hold(rig, false);
        ASSERT_GT(rig.view->tracking, 0) << "the drag ended while the button was held";
        scrolled = rig.view->origin.y;
    }
    EXPECT_GE(scrolled, 30 * 16);

    // Let go outside the window: the next pass ends the drag.
    const BPoint outside(-30, bottom + 200);
    ASSERT_EQ(inject_mouse_move(rig.window, outside, B_PRIMARY_MOUSE_BUTTON), B_OK);
    ASSERT_EQ(inject_mouse_button(rig.window, outside, B_PRIMARY_MOUSE_BUTTON, false), B_OK);
    kit_private::testing::wait_idle();
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        EXPECT_EQ(rig.view->tracking, 0);
        EXPECT_EQ(rig.view->mouse, BPoint(-1, -1));
    }
    // The first end stays where the press put it; the second end moved with the caret.
    EXPECT_EQ(Place(rig, Buff::kSelStart), start);
    EXPECT_EQ(Place(rig, Buff::kSelEnd), rig.Cursor());
    EXPECT_GT(rig.Cursor(), rig.PosOf(30, 0));
}

// Pulses the view n times as the window would, running the pass a hidden caret asks for.
std::vector<bool> Pulses(MapViewRig &rig, int32 n)
{
    std::vector<bool> shown;
    for (int32 i = 0; i < n; i++) {
        {
            MapViewRig::Hold hold(rig, false);
            rig.view->Pulse();
        }
        rig.Settle();
        MapViewRig::Hold hold(rig, false);
        shown.push_back(rig.view->drawnCaret.x >= 0);
    }
    return shown;
}

TEST(MapViewMouse, TheCaretBlinksAfterAnActionAndRestsHiddenAfterAMinute)
{
    MapViewRig rig(Lines(20));
    rig.Settle();
    rig.Type("k");
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        ASSERT_GE(rig.view->drawnCaret.x, 0) << "an action through the view shows the caret";
        EXPECT_EQ(rig.view->blink, 2);
    }
    const std::vector<bool> shown = Pulses(rig, 140);
    // Shown until the second pulse, then toggled every pulse: hidden on even counts.
    EXPECT_TRUE(shown[0]);
    int32 toggles = 0, last = -1;
    for (size_t i = 1; i < shown.size(); i++)
        if (shown[i] != shown[i - 1]) {
            toggles++;
            last = (int32)i;
        }
    EXPECT_FALSE(shown[1]);
    // 122 pulses after the action the count rests at -120; that last toggle hides the caret.
    EXPECT_EQ(last, 121);
    EXPECT_EQ(toggles, 121);
    EXPECT_FALSE(shown.back());
    {
        MapViewRig::Hold hold(rig, false);
        EXPECT_EQ(rig.view->blink, -120);
    }
    // The pixels agree: where the caret was, the screen shows the text again.
    const BRect all(0, 0, 200, 60);
    EXPECT_EQ(rig.ViewPixels(all), rig.DirectPixels(all));
}

TEST(MapViewMouse, AViewThatCannotBeSeenStopsBlinkingSlowsItsPulseAndDropsItsSurface)
{
    MapViewRig rig(Lines(20));
    rig.Settle();
    rig.Type("k");
    rig.Settle();
    int32 renders = 0;
    {
        MapViewRig::Hold hold(rig, false);
        ASSERT_NE(rig.view->surface, nullptr);
        rig.view->Hide();
        rig.view->Pulse();
        EXPECT_EQ(rig.view->idle, 1);
        EXPECT_EQ(rig.view->surface, nullptr);
        EXPECT_EQ(rig.window->PulseRate(), 1500000);
        EXPECT_EQ(rig.view->pulseRate, 1500000);
        // Hidden, it blinks no more.
        const int32 blink = rig.view->blink;
        const BPoint drawn = rig.view->drawnCaret;
        for (int32 i = 0; i < 5; i++)
            rig.view->Pulse();
        EXPECT_EQ(rig.view->blink, blink);
        EXPECT_EQ(rig.view->drawnCaret, drawn);
        renders = rig.view->renders;
        rig.view->Show();
    }
    // Seen again: the next pass renders anew and the pulse is back to half a second.
    rig.Type("j");
    rig.Settle();
    MapViewRig::Hold hold(rig, false);
    EXPECT_EQ(rig.view->idle, 0);
    EXPECT_GT(rig.view->renders, renders);
    rig.view->Pulse();
    EXPECT_EQ(rig.window->PulseRate(), 500000);
}

TEST(MapViewMouse, AnUnusedSurfaceIsGivenUpAfterAMinuteOfPulses)
{
    MapViewRig rig(Lines(20));
    rig.Settle();
    MapViewRig::Hold hold(rig, false);
    ASSERT_NE(rig.view->surface, nullptr);
    rig.view->blink = -120;  // no caret to repaint
    for (int32 i = 0; i < 120; i++)
        rig.view->Pulse();
    EXPECT_NE(rig.view->surface, nullptr);
    rig.view->Pulse();
    EXPECT_EQ(rig.view->surface, nullptr);
}

}  // namespace
