// The view hierarchy: attaching, geometry, following the parent, coordinates, updates, tracing.

#include <gtest/gtest.h>

#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"
#include "support/Canvas.h"

namespace {

// Remembers the hook calls it receives.
class Probe : public BView {
public:
    Probe(BRect frame, const char *name, uint32 mode, uint32 flags) : BView(frame, name, mode, flags) {}
    // Fills the full bounds instead of just update, so a pixel that changes outside the update
    // region shows that DrawTree did not clip the view.
    void Draw(BRect update) override
    {
        draws++;
        lastUpdate = update;
        FillRect(Bounds());  // only the update region may change
    }
    void FrameMoved(BPoint p) override { moved = p; }
    void FrameResized(float w, float h) override
    {
        resizedW = w;
        resizedH = h;
    }
    int draws = 0;
    BRect lastUpdate;
    // The -1 values mean that the hook was not called. They cannot be mistaken for a result,
    // because no frame expected in these tests has a corner or a size of -1.
    BPoint moved{-1, -1};
    float resizedW = -1, resizedH = -1;
};

TEST(ViewTree, AddRemoveAndFind)
{
    // The parent is on the stack and still holds a when the test ends. A deleted view takes its
    // children along, so a needs no delete of its own.
    BView parent(BRect(0, 0, 99, 99), "parent", 0, 0);
    BView *a = new BView(BRect(0, 0, 9, 9), "a", 0, 0);
    BView *b = new BView(BRect(0, 0, 9, 9), "b", 0, 0);
    BView *c = new BView(BRect(0, 0, 9, 9), "c", 0, 0);
    parent.AddChild(a);
    parent.AddChild(b);
    parent.AddChild(c, b);  // before b
    ASSERT_EQ(parent.CountChildren(), 3);
    EXPECT_EQ(parent.ChildAt(0), a);
    EXPECT_EQ(parent.ChildAt(1), c);
    EXPECT_EQ(parent.ChildAt(2), b);
    EXPECT_EQ(parent.ChildAt(3), nullptr);
    EXPECT_EQ(parent.ChildAt(-1), nullptr);
    EXPECT_EQ(c->Parent(), &parent);
    // A view with a parent cannot be added elsewhere; a view is not its own child.
    BView other(BRect(0, 0, 1, 1), "other", 0, 0);
    other.AddChild(a);
    EXPECT_EQ(other.CountChildren(), 0);
    a->AddChild(a);
    EXPECT_EQ(a->CountChildren(), 0);
    BView *deep = new BView(BRect(0, 0, 1, 1), "deep", 0, 0);
    b->AddChild(deep);
    EXPECT_EQ(parent.FindView("deep"), deep);
    EXPECT_EQ(parent.FindView("none"), nullptr);
    EXPECT_TRUE(parent.RemoveChild(c));
    // The second call fails because c is no longer a child, and the count below must show that it
    // took nothing else away.
    EXPECT_FALSE(parent.RemoveChild(c));
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(parent.CountChildren(), 2);
    // Once removed, c has no parent to delete it, so the test has to.
    delete c;
    EXPECT_TRUE(b->RemoveSelf());
    EXPECT_EQ(parent.CountChildren(), 1);
    delete b;  // takes deep with it
    EXPECT_EQ(parent.Window(), nullptr);
}

TEST(ViewTree, BoundsFrameAndConversions)
{
    Canvas canvas(100, 100);
    BView *child = new BView(BRect(10, 20, 49, 39), "child", 0, 0);
    // Moves the root view too, so that converting to the parent and converting to the target give
    // different answers.
    canvas.view->MoveTo(5, 5);
    canvas.view->AddChild(child);
    // Edges are inclusive and bounds start at the origin: 49 - 10 = 39 and 39 - 20 = 19, a view of
    // 40 by 20 pixels.
    EXPECT_EQ(child->Bounds(), BRect(0, 0, 39, 19));
    EXPECT_EQ(child->Frame(), BRect(10, 20, 49, 39));
    // Converting to the parent adds the child's left top corner: 1 + 10 = 11, 2 + 20 = 22.
    EXPECT_EQ(child->ConvertToParent(BPoint(1, 2)), BPoint(11, 22));
    EXPECT_EQ(child->ConvertFromParent(BPoint(11, 22)), BPoint(1, 2));
    EXPECT_EQ(child->ConvertToParent(BRect(0, 0, 1, 1)), BRect(10, 20, 11, 21));
    // Converting to the target adds the offsets of the whole chain of parents: 0 + 10 + 5 = 15 and
    // 0 + 20 + 5 = 25.
    EXPECT_EQ(child->ConvertToTarget(BPoint(0, 0)), BPoint(15, 25));
    EXPECT_EQ(child->ConvertFromTarget(BPoint(15, 25)), BPoint(0, 0));
    EXPECT_EQ(child->ConvertToScreen(BPoint(1, 1)), BPoint(16, 26));  // a bitmap is its own screen
    EXPECT_EQ(child->ConvertFromScreen(BRect(16, 26, 20, 30)), BRect(1, 1, 5, 5));
    EXPECT_EQ(child->Bitmap(), &canvas.bitmap);
    EXPECT_EQ(child->Target(), &canvas.bitmap);
}

TEST(ViewTree, ChildrenFollowTheirResizingMode)
{
    // A row gives a mode and the frame that a child at (10, 10, 19, 19) must have after its parent
    // grows by 20 and 40. Following the right or bottom shifts both edges by the full growth (10 +
    // 20 = 30, 10 + 40 = 50). Following two opposite sides moves just the far edge (19 + 20 = 39).
    // Centring shifts by half the growth (10 + 10 = 20, 10 + 20 = 30).
    struct Case {
        uint32 mode;
        BRect after;
    } cases[] = {
        {B_FOLLOW_NONE, BRect(10, 10, 19, 19)},
        {B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 19, 19)},
        {B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(30, 50, 39, 59)},
        {B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 39, 19)},
        {B_FOLLOW_ALL_SIDES, BRect(10, 10, 39, 59)},
        {B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 30, 29, 39)},
        {B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 19, 59)},
        {B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM, BRect(30, 10, 39, 59)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode);
        // Built anew for each row, because ResizeBy changes both the parent and the children it
        // holds.
        BView parent(BRect(0, 0, 49, 49), "parent", 0, 0);
        Probe *child = new Probe(BRect(10, 10, 19, 19), "child", c.mode, B_FRAME_EVENTS);
        Probe *quiet = new Probe(BRect(10, 10, 19, 19), "quiet", c.mode, 0);
        parent.AddChild(child);
        parent.AddChild(quiet);
        parent.ResizeBy(20, 40);
        EXPECT_EQ(parent.Bounds(), BRect(0, 0, 69, 89));
        EXPECT_EQ(child->Frame(), c.after);
        EXPECT_EQ(quiet->Frame(), c.after);
        // The hooks come only for a real change, with the new size and place.
        bool resized = c.after.Width() != 9 || c.after.Height() != 9;
        // Width() is right minus left, so the original child of 10 pixels has a width of 9. A
        // change in either direction brings both values, which is why one flag decides for the two
        // checks.
        EXPECT_EQ(child->resizedW, resized ? c.after.Width() : -1);
        EXPECT_EQ(child->resizedH, resized ? c.after.Height() : -1);
        EXPECT_EQ(child->moved, c.after.LeftTop() != BPoint(10, 10) ? c.after.LeftTop() : BPoint(-1, -1));
        // Without B_FRAME_EVENTS a view follows its parent all the same, but hears nothing.
        EXPECT_EQ(quiet->resizedW, -1);
        EXPECT_EQ(quiet->moved, BPoint(-1, -1));
    }
    BView v(BRect(0, 0, 9, 9), "v", 0, 0);
    // Takes a width and a height, not pixel counts: 19 and 4 give 20 by 5 pixels. The view has no
    // parent here, so resizing must work on a loose view.
    v.ResizeTo(19, 4);
    EXPECT_EQ(v.Frame(), BRect(0, 0, 19, 4));
}

TEST(ViewTree, DrawTreeFillsViewColourAndDrawsOnlyTheUpdate)
{
    Canvas canvas(20, 10);
    Probe *probe = new Probe(BRect(2, 2, 11, 7), "probe", 0, B_WILL_DRAW);
    probe->SetViewColor(200, 0, 0);
    probe->SetHighColor(Canvas::kPen);
    canvas.view->AddChild(probe);
    Probe *silent = new Probe(BRect(12, 0, 19, 9), "silent", 0, 0);  // without B_WILL_DRAW
    canvas.view->AddChild(silent);
    // With no colour of its own the root view paints nothing, and the dots in the picture stay as
    // they were.
    canvas.view->SetViewColor(B_TRANSPARENT_COLOR);
    // Columns 0 to 3 overlap the probe, which starts at column 2, in columns 2 and 3 alone.
    BRegion update(BRect(0, 0, 3, 9));
    // A single pixel inside the silent view, so that view is touched by the update and its missing
    // Draw is due to the flag.
    update.Include(BRect(13, 0, 13, 0));
    canvas.view->DrawTree(update);
    EXPECT_EQ(probe->draws, 1);
    EXPECT_EQ(silent->draws, 0);
    // The overlap is (2, 2, 3, 7) in the canvas. Less the probe's corner at (2, 2), that is (0, 0,
    // 1, 5).
    EXPECT_EQ(probe->lastUpdate, BRect(0, 0, 1, 5));  // the update in the probe's coordinates
    EXPECT_EQ(canvas.Picture(), std::string("....................\n"
                                            "....................\n"
                                            "..##................\n"
                                            "..##................\n"
                                            "..##................\n"
                                            "..##................\n"
                                            "..##................\n"
                                            "..##................\n"
                                            "....................\n"
                                            "....................\n"));
    // After the update, drawing reaches the whole view again.
    probe->FillRect(probe->Bounds());
    // The probe's bottom right pixel, 2 + 9 = 11 and 2 + 5 = 7. It lay outside the update, so it
    // would still be unpainted if the clip had stayed in force.
    EXPECT_EQ(canvas.bitmap.PixelAt(11, 7), Canvas::kPen);
}

TEST(ViewTrace, RecordsCallsWithState)
{
    Canvas canvas(20, 20);
    BView *v = canvas.view;
    v->FillRect(BRect(0, 0, 1, 1));  // before tracing: not recorded
    v->SetTracing(true);
    v->SetHighColor(1, 2, 3);
    v->SetLowColor(4, 5, 6);
    BFont f(be_bold_font);
    f.SetSize(15);
    v->SetFont(&f);
    v->FillRect(BRect(1, 2, 3, 4), B_SOLID_LOW);
    v->DrawString("hello", 4, BPoint(5, 15));
    v->SetDrawingMode(B_OP_OVER);
    v->StrokeLine(BPoint(0, 0), BPoint(5, 5));
    v->InvertRect(BRect(0, 0, 2, 2));
    const std::vector<view_trace_op> &t = v->Trace();
    // Four drawing calls, four entries. Setting colours, font or drawing mode adds none; those
    // values show up as fields of the drawing calls that follow. The size is asserted first
    // because the entries are then read by index.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].kind, view_trace_op::FILL_RECT);
    EXPECT_EQ(t[0].rect, BRect(1, 2, 3, 4));
    EXPECT_EQ(t[0].fill, B_SOLID_LOW);
    EXPECT_EQ(t[0].low, make_color(4, 5, 6));
    EXPECT_EQ(t[1].kind, view_trace_op::DRAW_STRING);
    // The length of 4 passed to DrawString cuts "hello" short.
    EXPECT_EQ(t[1].text, "hell");
    EXPECT_EQ(t[1].from, BPoint(5, 15));
    // The end point is the start plus the width of the four letters drawn, measured in the font
    // that was set, on the same baseline.
    EXPECT_EQ(t[1].to, BPoint(5 + f.StringWidth("hell"), 15));
    EXPECT_EQ(t[1].high, make_color(1, 2, 3));
    EXPECT_EQ(t[1].fontSize, 15);
    EXPECT_TRUE(t[1].fontFace & B_BOLD_FACE);
    // An entry keeps the state of its own moment: the string came before SetDrawingMode, the line
    // after it.
    EXPECT_EQ(t[1].mode, B_OP_COPY);
    EXPECT_EQ(t[2].kind, view_trace_op::STROKE_LINE);
    EXPECT_EQ(t[2].mode, B_OP_OVER);
    EXPECT_EQ(t[2].to, BPoint(5, 5));
    EXPECT_EQ(t[3].kind, view_trace_op::INVERT_RECT);
    // Emptied before tracing is switched off, so the last fill would be seen if it were still
    // recorded.
    v->ClearTrace();
    EXPECT_TRUE(v->Trace().empty());
    v->SetTracing(false);
    v->FillRect(BRect(0, 0, 1, 1));
    EXPECT_TRUE(v->Trace().empty());
    EXPECT_FALSE(v->IsTracing());
}

TEST(ViewTrace, WorksWithoutATarget)
{
    // Renderer tests may trace a view that draws nowhere.
    BView v(BRect(0, 0, 99, 99), "loose", 0, 0);
    v.SetTracing(true);
    v.DrawString("abc", BPoint(1, 2));
    v.FillRect(BRect(0, 0, 5, 5));
    ASSERT_EQ(v.Trace().size(), 2u);
    // The pen moves on by the width of the string even though nothing is painted: from 1 to 1 plus
    // the width of "abc".
    EXPECT_EQ(v.PenLocation(), BPoint(1 + v.StringWidth("abc"), 2));
}

}  // namespace
