// The editing view's repaint: what reaches the screen equals a direct render of the same area,
// and renders happen only where the document changed or text came into view; the offscreen
// surface's sizes and reuse; repaints in batches of rectangles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kit/interface/Region.h"
#include "messages/Messages.h"
#include "render/ViewBase.h"
#include "support/MapViewRig.h"
#include "syntax/SMap.h"

namespace {

std::string Lines(int32 count)
{
    std::string text;
    for (int32 i = 0; i < count; i++)
        text += "int line" + std::to_string(i) + " = " + std::to_string(i * 7) + "; // note\n";
    return text;
}

TEST(MapViewDraw, TheFirstPassPaintsTheWholeViewAsADirectRenderDoes)
{
    MapViewRig rig(Lines(100));
    rig.Settle();
    ExpectScreenMatches(rig);
}

TEST(MapViewDraw, TypingRepaintsOnlyTheChangedLinesAndMatchesADirectRender)
{
    // Brackets, commas and descenders hang below their line into the next one's top rows: what
    // the typed line moves there must be repainted too.
    std::string hanging;
    for (int32 i = 0; i < 100; i++)
        hanging += "void f" + std::to_string(i) + "(gy, qj) { return; }\n";
    for (const std::string &text : {Lines(100), hanging}) {
        SCOPED_TRACE(text.substr(0, 12));
        MapViewRig rig(text);
        rig.Settle();
        int32 renders = 0;
        {
            MapViewRig::Hold hold(rig, false);
            renders = rig.view->renders;
        }
        rig.Type("abc");
        rig.Settle();
        EXPECT_EQ(rig.Text().substr(0, 12), "abc" + text.substr(0, 9));
        ExpectScreenMatches(rig);
        MapViewRig::Hold hold(rig, false);
        EXPECT_LE(rig.view->renders - renders, 3);
        ASSERT_NE(rig.view->surface, nullptr);
        // The last render held the typed line only, not the view.
        EXPECT_LT(rig.view->surface->area.Height(), 2 * rig.view->lineHeight);
    }
}

TEST(MapViewDraw, AnEditThatRecoloursTheBytesBeforeItMatchesADirectRender)
{
    // Each edit changes the colour of bytes before it, in the same run of non-blank bytes: the
    // word becomes a keyword, the "/" a comment, the number a name; or splits or joins a word.
    const std::string line = "\tvalue = unsigne + 12x /c; // unsigne\n";
    struct Case {
        const char *name;
        const char *after;  // the edit is made right after the first occurrence of this
        const char *keys;   // typed there ("\b" is Backspace)
    } cases[] = {
        {"a word becomes a keyword", "unsigne", "d"},
        {"a slash becomes a comment", "12x /", "/"},
        {"a keyword loses its end", "unsigne", "d\b\b"},
        {"a word is split", "uns", " "},
        {"a number grows", "+ 12", "3"},
        {"two words are joined", "value", "\b\b\b\b\b\b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int32 i = 0; i < 30; i++)
            text += line;
        MapViewRig rig(text);
        rig.Settle();
        {
            MapViewRig::Hold hold(rig, true);
            rig.doc->MoveTo(Buff::kCursor,
                            1 + (int32)(line.find(c.after) + strlen(c.after)) + (int32)line.size());
        }
        rig.Settle();
        for (const char *k = c.keys; *k != 0; k++) {
            if (*k == '\b')
                rig.Key("\b");
            else
                rig.Type(std::string(1, *k));
        }
        rig.Settle();
        ExpectScreenMatches(rig);
    }
}

TEST(MapViewDraw, ScrollingByALineRendersOnlyTheLineThatComesIntoView)
{
    MapViewRig rig(Lines(500));
    rig.Settle();
    int32 renders = 0;
    float lineHeight = 0;
    {
        MapViewRig::Hold hold(rig, false);
        renders = rig.view->renders;
        lineHeight = rig.view->lineHeight;
        rig.vBar->SetValue(10 * lineHeight);
    }
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        renders = rig.view->renders;
        rig.vBar->SetValue(11 * lineHeight);
    }
    rig.Settle();
    ExpectScreenMatches(rig);
    MapViewRig::Hold hold(rig, false);
    EXPECT_EQ(rig.view->origin.y, 11 * lineHeight);
    EXPECT_EQ(rig.view->renders - renders, 1);
    // The strip that came in, in whole lines: one, or two where it straddles a line.
    EXPECT_LE(rig.view->surface->area.Height(), 2 * lineHeight - 1);
}

TEST(MapViewDraw, DeletingLinesAboveTheViewKeepsTheTextStill)
{
    // Also with the view scrolled sideways, where the view's left edge is inside the lines.
    for (float sideways : {0.0f, 120.0f}) {
        SCOPED_TRACE(sideways);
        MapViewRig rig(Lines(500));
        rig.Settle();
        float lineHeight = 0;
        {
            MapViewRig::Hold hold(rig, false);
            lineHeight = rig.view->lineHeight;
            rig.vBar->SetValue(200 * lineHeight);
            rig.hBar->SetValue(sideways);
        }
        rig.Settle();
        std::vector<uint32> before = rig.DirectPixels(BRect(0, 0, 300, 100));

        // Another window's cursor removes lines 10 to 19: this view must not follow it.
        const int32 a = rig.PosOf(10, 0), b = rig.PosOf(20, 0);
        {
            MapViewRig::Hold hold(rig, true);
            rig.doc->Capture();
            rig.doc->Remove(a, b);
            rig.doc->Change(1);
            rig.doc->cur = 144;
            rig.doc->TX(PORT_RELAYOUT, a, a);
        }
        rig.Settle();
        ExpectScreenMatches(rig);
        EXPECT_EQ(rig.DirectPixels(BRect(0, 0, 300, 100)), before);
        MapViewRig::Hold hold(rig, false);
        EXPECT_EQ(rig.view->origin.y, 190 * lineHeight);
        EXPECT_EQ(rig.view->origin.x, sideways);
        EXPECT_EQ(rig.vBar->Value(), 190 * lineHeight);
    }
}

TEST(MapViewDraw, UncoveringWithoutAnEditCopiesFromTheSurface)
{
    MapViewRig rig(Lines(100));
    rig.Settle();
    int32 renders = 0;
    {
        MapViewRig::Hold hold(rig, false);
        renders = rig.view->renders;
        // Shrinking uncovers nothing and asks for no pass.
        rig.view->ResizeBy(-100, -100);
        rig.view->FrameResized(0, 0);
        EXPECT_EQ(port_count(rig.port), 0);
    }
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        rig.view->ResizeBy(100, 100);
        rig.view->FrameResized(0, 0);
        EXPECT_EQ(port_count(rig.port), 1);
    }
    rig.Settle();
    ExpectScreenMatches(rig);
    MapViewRig::Hold hold(rig, false);
    EXPECT_EQ(rig.view->renders, renders);
}

TEST(MapViewDraw, MovingTheCaretRendersNothingAndLeavesTheStampAlone)
{
    MapViewRig rig(Lines(100));
    rig.Settle();
    int32 renders = 0, stamp = 0;
    {
        MapViewRig::Hold hold(rig, true);
        renders = rig.view->renders;
        stamp = rig.doc->Now();
    }
    rig.Key("\x1f", 0x62);  // down
    rig.Key("\x1d", 0x63);  // right
    rig.Settle();
    ExpectScreenMatches(rig);
    EXPECT_EQ(rig.Cursor(), rig.PosOf(1, 1));
    MapViewRig::Hold hold(rig, true);
    EXPECT_EQ(rig.view->renders, renders);
    EXPECT_EQ(rig.doc->Now(), stamp);
    // Drawn one pixel left of the position's caret point, by inversion on the screen only.
    float x = 0, y = 0;
    rig.view->renderer->Target(rig.view, rig.view->lineHeight, rig.view->glyphHeight,
                               rig.view->viewWidth, rig.doc);
    rig.view->renderer->Locate(x, y, rig.PosOf(1, 1));
    EXPECT_EQ(rig.view->drawnCaret, BPoint(std::floor(x) - 1, y));
}

TEST(MapViewDraw, ABurstOfKeysFoldsIntoOnePass)
{
    MapViewRig::Options o;
    o.show = true;
    MapViewRig rig(Lines(50), o);
    rig.Settle();
    int32 passes = 0;
    {
        // Held while the keys queue, so that the window translates them in one go and the
        // document applies them in one batch.
        MapViewRig::Hold hold(rig, false);
        passes = rig.view->passes;
        for (int32 i = 0; i < 50; i++)
            rig.Key("z", 0x4c);
    }
    rig.Drain();
    // The document's notes, beyond what the port holds at once, reach it as it empties: count
    // the passes the whole burst costs.
    rig.Settle();
    EXPECT_EQ(rig.Text().substr(0, 50), std::string(50, 'z'));
    MapViewRig::Hold hold(rig, false);
    // One pass for what the port held and one for the notes that waited, and the one that the
    // scroll bars' answer to the caret's move asks for.
    EXPECT_LE(rig.view->passes - passes, 4);
}

TEST(MapViewDraw, SurfacesAreSizedWithSpareRoomAndRemadeOnlyWhenARequestOutgrowsThem)
{
    MapViewRig rig(Lines(40));
    rig.Settle();
    MapViewRig::Hold hold(rig, true);
    BMapView *v = rig.view;
    delete v->surface;
    v->surface = nullptr;
    BRect source;

    SMap *first = v->PrepareBlit(BRect(10, 0, 110, 20), source);
    EXPECT_EQ(first->right + 1, 416);  // 100 + 63 = 163, low five bits off 160, + 256
    EXPECT_EQ(source.LeftTop(), BPoint(0, 0));
    const int32 renders = v->renders;

    // Held already: no render.
    v->PrepareBlit(BRect(20, 2, 100, 10), source);
    EXPECT_EQ(v->renders, renders);
    EXPECT_EQ(source.LeftTop(), BPoint(10, 2));

    // Up to 352 wide, the same surface is rendered anew.
    SMap *same = v->PrepareBlit(BRect(0, 0, 352, 20), source);
    EXPECT_EQ(same, first);
    EXPECT_EQ(v->renders, renders + 1);

    // One pixel wider needs a bigger one: 353 + 63 = 416, + 256.
    SMap *bigger = v->PrepareBlit(BRect(0, 0, 353, 20), source);
    EXPECT_EQ(bigger->right + 1, 672);
    EXPECT_EQ(v->renders, renders + 2);

    // Whole lines are rendered, so a request inside a rendered line's band is a copy.
    const float lh = v->lineHeight;
    v->PrepareBlit(BRect(0, 5 * lh + 3, 100, 5 * lh + 4), source);
    EXPECT_EQ(v->renders, renders + 3);
    EXPECT_EQ(v->surface->area.top, 5 * lh);
    EXPECT_EQ(v->surface->area.bottom, 6 * lh - 1);
    EXPECT_EQ(source.top, 3);
    const int32 after = v->renders;
    v->PrepareBlit(BRect(50, 5 * lh, 60, 6 * lh - 1), source);
    EXPECT_EQ(v->renders, after);

    // A change of the document's stamp makes the same request render again.
    rig.doc->MoveTo(Buff::kSelStart, 3);
    v->PrepareBlit(BRect(50, 5 * lh, 60, 6 * lh - 1), source);
    EXPECT_EQ(v->renders, after + 1);
}

TEST(MapViewDraw, ProcSmpTakesOnlyAMatchingSurfaceWhileNothingWasFound)
{
    SMap held(B_RGB32, 64, 64);
    held.area = BRect(0, 0, 63, 63);
    held.stamp = 7;
    SMap other(B_RGB32, 8, 8);
    struct Case {
        const char *name;
        SMap *found;
        SMap *candidate;
        BRect area;
        int32 stamp;
        bool taken;
    } cases[] = {
        {"match", nullptr, &held, BRect(1, 1, 10, 10), 7, true},
        {"whole area", nullptr, &held, BRect(0, 0, 63, 63), 7, true},
        {"already found", &other, &held, BRect(1, 1, 10, 10), 7, false},
        {"no candidate", nullptr, nullptr, BRect(1, 1, 10, 10), 7, false},
        {"stale stamp", nullptr, &held, BRect(1, 1, 10, 10), 8, false},
        {"outside", nullptr, &held, BRect(60, 60, 70, 70), 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SMap *found = c.found;
        EXPECT_EQ(ProcSmp(found, c.candidate, c.area, c.stamp), c.taken);
        EXPECT_EQ(found, c.taken ? c.candidate : c.found);
    }
}

TEST(MapViewDraw, ThirtyDirtyRectanglesAreRepaintedTwentyOneThenNine)
{
    MapViewRig rig(Lines(40));
    rig.Settle();
    MapViewRig::Hold hold(rig, true);
    BMapView *v = rig.view;
    for (int32 i = 0; i < 30; i++)
        v->dirty.Include(BRect(i * 20, 10, i * 20 + 9, 19));
    ASSERT_EQ(v->dirty.CountRects(), 30);
    v->SetTracing(true);
    auto copies = [&] {
        int32 n = 0;
        for (const view_trace_op &op : v->Trace())
            n += op.kind == view_trace_op::DRAW_BITMAP;
        v->ClearTrace();
        return n;
    };
    v->MyDraw();
    EXPECT_EQ(copies(), 21);
    EXPECT_EQ(v->dirty.CountRects(), 9);
    v->MyDraw();
    EXPECT_EQ(copies(), 9);
    EXPECT_EQ(v->dirty.CountRects(), 0);
    v->SetTracing(false);
}

TEST(MapViewDraw, APassWithoutARegisteredPairSaysSoAndStillDraws)
{
    MapViewRig rig(Lines(10));
    rig.Settle();
    {
        MapViewRig::Hold hold(rig, false);
        rig.view->visPair = 0;
    }
    // The pass may be made by the window's thread while it handles the key, or by the drawing
    // thread after it.
    testing::internal::CaptureStdout();
    rig.Type("q");
    rig.Settle();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("no targetnum!!!\n"), std::string::npos);
    ExpectScreenMatches(rig);
}

}  // namespace
