// Pixel-exact drawing: every case draws on a small black canvas in white and compares the result
// with a picture ('.' untouched, '#' white, '+' any other colour).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "support/Canvas.h"
#include "kit/interface/Region.h"

namespace {

struct DrawCase {
    const char *name;
    std::function<void(BView *)> draw;
    std::string expected;
};

// Test listings name a case by its text, not by a dump of the bytes (and pointers) it holds.
void PrintTo(const DrawCase &c, std::ostream *out)
{
    *out << c.name;
}

const pattern kChecker = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

const DrawCase kCases[] = {
    {"FillRect is inclusive", [](BView *v) { v->FillRect(BRect(1, 1, 3, 2)); },
     Pic({"........", ".###....", ".###....", "........", "........", "........"})},
    {"FillRect of one pixel", [](BView *v) { v->FillRect(BRect(7, 5, 7, 5)); },
     Pic({"........", "........", "........", "........", "........", ".......#"})},
    {"FillRect invalid draws nothing", [](BView *v) { v->FillRect(BRect(3, 3, 2, 2)); },
     Pic({"........", "........", "........", "........", "........", "........"})},
    {"FillRect clipped to the view", [](BView *v) { v->FillRect(BRect(-5, 4, 100, 100)); },
     Pic({"........", "........", "........", "........", "########", "########"})},
    {"FillRect reaching a billion pixels out",
     [](BView *v) {
         v->FillRect(BRect(-1e9f, 1, 1e9f, 2));
         v->FillRect(BRect(3, -1e9f, 3, 1e9f));
     },
     Pic({"...#....", "########", "########", "...#....", "...#....", "...#...."})},
    {"FillRegion and InvertRect reaching a billion pixels out",
     [](BView *v) {
         BRegion wide(BRect(-1e9f, 1, 1e9f, 2));
         v->FillRegion(&wide);
         v->InvertRect(BRect(5, -1e9f, 5, 1e9f));
     },
     Pic({".....#..", "#####.##", "#####.##", ".....#..", ".....#..", ".....#.."})},
    {"FillRect with the low pattern paints the low colour",
     [](BView *v) {
         v->SetLowColor(255, 255, 255);
         v->FillRect(BRect(0, 0, 1, 1), B_SOLID_LOW);
     },
     Pic({"##......", "##......", "........", "........", "........", "........"})},
    {"FillRect with a checker pattern",
     [](BView *v) { v->FillRect(BRect(0, 0, 3, 1), kChecker); },
     Pic({"#.#.....", ".#.#....", "........", "........", "........", "........"})},
    {"B_OP_OVER leaves the low half of a pattern alone",
     [](BView *v) {
         v->SetLowColor(200, 0, 0);
         v->SetDrawingMode(B_OP_OVER);
         v->FillRect(BRect(0, 0, 3, 0), kChecker);
         v->FillRect(BRect(0, 2, 3, 2), B_SOLID_LOW);
     },
     Pic({"#.#.....", "........", "........", "........", "........", "........"})},
    {"B_OP_ERASE paints the low colour",
     [](BView *v) {
         v->SetLowColor(255, 255, 255);
         v->SetHighColor(200, 0, 0);
         v->SetDrawingMode(B_OP_ERASE);
         v->FillRect(BRect(2, 1, 3, 1));
     },
     Pic({"........", "..##....", "........", "........", "........", "........"})},
    {"StrokeRect paints the outline inside the rect",
     [](BView *v) { v->StrokeRect(BRect(1, 1, 5, 4)); },
     Pic({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"})},
    {"StrokeRect of a single row", [](BView *v) { v->StrokeRect(BRect(1, 2, 4, 2)); },
     Pic({"........", "........", ".####...", "........", "........", "........"})},
    {"StrokeRect in B_OP_INVERT touches each pixel once",
     [](BView *v) {
         v->SetDrawingMode(B_OP_INVERT);
         v->StrokeRect(BRect(0, 0, 2, 2));
     },
     Pic({"###.....", "#.#.....", "###.....", "........", "........", "........"})},
    {"StrokeRect in B_OP_INVERT of a single column and of two rows",
     [](BView *v) {
         v->SetDrawingMode(B_OP_INVERT);
         v->StrokeRect(BRect(1, 0, 1, 3));
         v->StrokeRect(BRect(3, 1, 6, 2));
     },
     Pic({".#......", ".#.####.", ".#.####.", ".#......", "........", "........"})},
    {"StrokeLine horizontal, both ends", [](BView *v) { v->StrokeLine(BPoint(5, 1), BPoint(1, 1)); },
     Pic({"........", ".#####..", "........", "........", "........", "........"})},
    {"StrokeLine vertical, both ends", [](BView *v) { v->StrokeLine(BPoint(6, 1), BPoint(6, 4)); },
     Pic({"........", "......#.", "......#.", "......#.", "......#.", "........"})},
    {"StrokeLine diagonal", [](BView *v) { v->StrokeLine(BPoint(0, 0), BPoint(5, 5)); },
     Pic({"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."})},
    {"StrokeLine anti-diagonal", [](BView *v) { v->StrokeLine(BPoint(5, 0), BPoint(0, 5)); },
     Pic({".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."})},
    {"StrokeLine shallow slope has one pixel per column",
     [](BView *v) { v->StrokeLine(BPoint(0, 0), BPoint(7, 2)); },
     Pic({"##......", "..####..", "......##", "........", "........", "........"})},
    {"StrokeLine steep slope has one pixel per row",
     [](BView *v) { v->StrokeLine(BPoint(0, 0), BPoint(2, 5)); },
     Pic({"#.......", "#.......", ".#......", ".#......", "..#.....", "..#....."})},
    {"StrokeLine single point", [](BView *v) { v->StrokeLine(BPoint(3, 3), BPoint(3, 3)); },
     Pic({"........", "........", "........", "...#....", "........", "........"})},
    {"StrokeLine rounds fractional ends to the nearest pixel",
     [](BView *v) { v->StrokeLine(BPoint(0.6f, 1.4f), BPoint(3.4f, 1.2f)); },
     Pic({"........", ".###....", "........", "........", "........", "........"})},
    {"StrokeLine from the pen",
     [](BView *v) {
         v->MovePenTo(1, 0);
         v->StrokeLine(BPoint(1, 2));
         v->StrokeLine(BPoint(3, 2));
     },
     Pic({".#......", ".#......", ".###....", "........", "........", "........"})},
    {"InvertRect inverts", [](BView *v) { v->InvertRect(BRect(0, 0, 1, 0)); },
     Pic({"##......", "........", "........", "........", "........", "........"})},
    {"InvertRect twice restores",
     [](BView *v) {
         v->FillRect(BRect(0, 0, 2, 2));
         v->InvertRect(BRect(1, 1, 4, 4));
         v->InvertRect(BRect(1, 1, 4, 4));
     },
     Pic({"###.....", "###.....", "###.....", "........", "........", "........"})},
    {"InvertRect ignores the drawing mode",
     [](BView *v) {
         v->SetDrawingMode(B_OP_OVER);
         v->InvertRect(BRect(0, 0, 0, 0));
     },
     Pic({"#.......", "........", "........", "........", "........", "........"})},
    {"FillRegion paints every rect once",
     [](BView *v) {
         BRegion r(BRect(0, 0, 2, 1));
         r.Include(BRect(1, 1, 4, 3));
         r.Exclude(BRect(2, 2, 2, 2));
         v->SetDrawingMode(B_OP_INVERT);
         v->FillRegion(&r);
     },
     Pic({"###.....", "#####...", ".#.##...", ".####...", "........", "........"})},
    {"ConstrainClippingRegion limits drawing",
     [](BView *v) {
         BRegion clip(BRect(0, 0, 1, 5));
         clip.Include(BRect(5, 2, 7, 2));
         v->ConstrainClippingRegion(&clip);
         v->FillRect(BRect(0, 1, 7, 3));
     },
     Pic({"........", "##......", "##...###", "##......", "........", "........"})},
    {"ConstrainClippingRegion(null) lifts the limit",
     [](BView *v) {
         BRegion clip(BRect(0, 0, 0, 0));
         v->ConstrainClippingRegion(&clip);
         v->ConstrainClippingRegion(nullptr);
         v->FillRect(BRect(0, 0, 7, 0));
     },
     Pic({"########", "........", "........", "........", "........", "........"})},
    {"an empty clipping region hides everything",
     [](BView *v) {
         BRegion clip;
         v->ConstrainClippingRegion(&clip);
         v->FillRect(BRect(0, 0, 7, 5));
     },
     Pic({"........", "........", "........", "........", "........", "........"})},
};

class DrawTable : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawTable, MatchesPicture)
{
    Canvas c(8, 6);
    GetParam().draw(c.view);
    EXPECT_EQ(c.Picture(), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Pixels, DrawTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawCase> &info) {
                             std::string n;
                             for (const char *p = info.param.name; *p; p++)
                                 n += isalnum((unsigned char)*p) ? *p : '_';
                             return n;
                         });

// --- CopyBits ---------------------------------------------------------------------------------

// A 6×6 canvas whose pixel (x, y) holds a unique colour, so that every moved pixel is traceable.
rgb_color Tag(int x, int y)
{
    return make_color(10 + x * 20, 10 + y * 20, 99);
}

void FillTags(Canvas &c)
{
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            c.view->SetHighColor(Tag(x, y));
            c.view->FillRect(BRect(x, y, x, y));
        }
}

struct CopyCase {
    const char *name;
    BRect source, dest;
};

TEST(CopyBits, OverlappingMovesInAllFourDirections)
{
    const CopyCase cases[] = {
        {"down", BRect(1, 0, 4, 3), BRect(1, 2, 4, 5)},
        {"up", BRect(1, 2, 4, 5), BRect(1, 0, 4, 3)},
        {"right", BRect(0, 1, 3, 4), BRect(2, 1, 5, 4)},
        {"left", BRect(2, 1, 5, 4), BRect(0, 1, 3, 4)},
        {"diagonal down-right", BRect(0, 0, 3, 3), BRect(1, 1, 4, 4)},
        {"diagonal up-left", BRect(1, 1, 4, 4), BRect(0, 0, 3, 3)},
    };
    for (const CopyCase &k : cases) {
        Canvas c(6, 6);
        FillTags(c);
        c.view->CopyBits(k.source, k.dest);
        int mx = (int)(k.dest.left - k.source.left), my = (int)(k.dest.top - k.source.top);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 6; x++) {
                rgb_color want = k.dest.Contains(BPoint(x, y)) ? Tag(x - mx, y - my) : Tag(x, y);
                ASSERT_EQ(c.bitmap.PixelAt(x, y), want) << k.name << " at " << x << "," << y;
            }
    }
}

TEST(CopyBits, KeepsPixelsOutsideTheClippingAndTheSurface)
{
    Canvas c(6, 6);
    FillTags(c);
    BRegion clip(BRect(0, 0, 5, 5));
    clip.Exclude(BRect(3, 3, 3, 3));  // a hole makes the destination several rectangles
    c.view->ConstrainClippingRegion(&clip);
    // Part of the source lies left of the surface: those destination pixels stay as they were.
    c.view->CopyBits(BRect(-2, 2, 3, 4), BRect(0, 1, 5, 3));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            bool moved = y >= 1 && y <= 3 && x >= 2 && !(x == 3 && y == 3);
            rgb_color want = moved ? Tag(x - 2, y + 1) : Tag(x, y);
            ASSERT_EQ(c.bitmap.PixelAt(x, y), want) << x << "," << y;
        }
}

TEST(CopyBits, RectsOfNoPixelsChangeNothing)
{
    const CopyCase cases[] = {
        {"invalid source", BRect(3, 3, 2, 2), BRect(0, 0, 1, 1)},
        {"invalid destination", BRect(0, 0, 1, 1), BRect(4, 4, 3, 3)},
        {"far source", BRect(-1e30f, 0, 5, 3), BRect(0, 0, 5, 3)},
        {"far destination", BRect(0, 0, 1, 1), BRect(0, 0, 1e30f, 1)},
        {"not a number", BRect(0, 0, NAN, 1), BRect(0, 0, 1, 1)},
    };
    for (const CopyCase &k : cases) {
        Canvas c(6, 6);
        FillTags(c);
        c.view->CopyBits(k.source, k.dest);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 6; x++)
                ASSERT_EQ(c.bitmap.PixelAt(x, y), Tag(x, y)) << k.name << " at " << x << "," << y;
    }
}

TEST(CopyBits, DifferentSizesScale)
{
    Canvas c(8, 6);
    c.view->FillRect(BRect(0, 0, 1, 0));
    c.view->CopyBits(BRect(0, 0, 1, 0), BRect(0, 2, 3, 3));
    EXPECT_EQ(c.Picture(), Pic({"##......", "........", "####....", "####....", "........", "........"}));

    // A source half beyond the surface's left edge: that half of the destination stays as it was.
    c.Clear(Canvas::kPen);
    c.view->SetHighColor(Canvas::kBack);
    c.view->FillRect(BRect(0, 0, 1, 0));
    c.view->CopyBits(BRect(-2, 0, 1, 0), BRect(0, 4, 7, 5));
    EXPECT_EQ(c.Picture(), Pic({"..######", "########", "########", "########", "####....", "####...."}));
}

TEST(CopyBits, ScalingASourceFarLargerThanTheSurface)
{
    // 80000 source pixels onto 10000: destination pixel x shows a source pixel near 8x + 4, so only
    // the first destination pixel of the row samples the canvas. The view keeps drawing afterwards.
    Canvas c(8, 6);
    c.view->FillRect(BRect(2, 0, 6, 0));
    c.view->CopyBits(BRect(0, 0, 79999, 0), BRect(0, 2, 9999, 2));
    EXPECT_EQ(c.Picture(), Pic({"..#####.", "........", "#.......", "........", "........", "........"}));
    c.view->FillRect(BRect(7, 5, 7, 5));
    EXPECT_EQ(c.Picture(), Pic({"..#####.", "........", "#.......", "........", "........", ".......#"}));
}

// --- DrawBitmap -------------------------------------------------------------------------------

TEST(DrawBitmap, CopiesTheSourceRectAtItsOffset)
{
    BBitmap source(BRect(0, 0, 5, 5), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *sv = new BView(source.Bounds(), "source", 0, 0);
    source.AddChild(sv);
    source.Lock();
    sv->SetHighColor(Canvas::kBack);
    sv->FillRect(source.Bounds());
    sv->SetHighColor(Canvas::kPen);
    sv->FillRect(BRect(2, 2, 3, 2));  // inside the source rect
    sv->FillRect(BRect(4, 4, 5, 5));  // outside it: must not appear
    source.Unlock();

    Canvas c(8, 6);
    c.view->DrawBitmap(&source, BRect(2, 1, 3, 3), BRect(5, 0, 6, 2));
    EXPECT_EQ(c.Picture(), Pic({"........", ".....##.", "........", "........", "........", "........"}));

    c.Clear();
    c.view->DrawBitmap(&source, BPoint(1, 0));  // whole bitmap at a point
    EXPECT_EQ(c.Picture(), Pic({"........", "........", "...##...", "........", ".....##.", ".....##."}));
}

TEST(DrawBitmap, ASourcePastTheBitmapsEdgeLeavesTheDestinationThere)
{
    BBitmap source(BRect(0, 0, 1, 1), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *sv = new BView(source.Bounds(), "source", 0, 0);
    source.AddChild(sv);
    source.Lock();
    sv->SetHighColor(Canvas::kBack);
    sv->FillRect(source.Bounds());
    source.Unlock();
    struct Case {
        const char *name;
        BRect from, to;
        std::string expected;
    } cases[] = {
        {"right and below", BRect(1, 1, 3, 2), BRect(0, 0, 2, 1),
         Pic({".##", "###", "###"})},
        {"left and above", BRect(-1, -1, 0, 0), BRect(1, 1, 2, 2),
         Pic({"###", "###", "##."})},
        {"wholly outside", BRect(5, 5, 6, 6), BRect(0, 0, 1, 1),
         Pic({"###", "###", "###"})},
        {"scaled, half outside", BRect(0, 0, 3, 0), BRect(0, 0, 1, 0),  // 4 source pixels onto 2
         Pic({".##", "###", "###"})},
    };
    for (const Case &k : cases) {
        Canvas c(3, 3);
        c.Clear(Canvas::kPen);
        c.view->DrawBitmap(&source, k.from, k.to);
        EXPECT_EQ(c.Picture(), k.expected) << k.name;
    }
}

TEST(DrawBitmap, ScalesToTheDestination)
{
    BBitmap source(BRect(0, 0, 1, 0), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *sv = new BView(source.Bounds(), "source", 0, 0);
    source.AddChild(sv);
    source.Lock();
    sv->SetHighColor(Canvas::kPen);
    sv->FillRect(BRect(0, 0, 0, 0));
    source.Unlock();
    Canvas c(8, 6);
    c.view->DrawBitmap(&source, source.Bounds(), BRect(0, 0, 3, 1));
    EXPECT_EQ(c.Picture(), Pic({"##......", "##......", "........", "........", "........", "........"}));
}

// --- child views ------------------------------------------------------------------------------

TEST(ChildView, DrawsAtItsOffsetAndInsideItsFrame)
{
    Canvas c(8, 6);
    BView *child = new BView(BRect(2, 1, 5, 3), "child", 0, 0);
    c.view->AddChild(child);
    BView *grandchild = new BView(BRect(1, 1, 10, 10), "grandchild", 0, 0);
    child->AddChild(grandchild);
    child->SetHighColor(Canvas::kPen);
    child->FillRect(BRect(0, 0, 0, 0));
    grandchild->SetHighColor(Canvas::kPen);
    // Reaches far outside the child: cut to the child's frame.
    grandchild->FillRect(BRect(1, 0, 100, 100));
    EXPECT_EQ(c.Picture(), Pic({"........", "..#.....", "....##..", "....##..", "........", "........"}));

    c.Clear();
    child->MoveTo(0, 0);
    child->FillRect(BRect(0, 0, 0, 0));
    EXPECT_EQ(c.Picture(), Pic({"#.......", "........", "........", "........", "........", "........"}));

    c.Clear();
    child->Hide();
    child->FillRect(BRect(0, 0, 3, 3));
    EXPECT_EQ(c.Picture(), Pic({"........", "........", "........", "........", "........", "........"}));
}

// A rect of whole pixels is inverted by hand, one with fractional edges by Cairo: on a child view
// moved in its parent and clipped, over colours, both leave the same bytes (the unused byte
// included), for the same pixels.
TEST(InvertRect, WholePixelsByHandMatchCairo)
{
    auto draw = [](Canvas &c, BRect rect) {
        c.Clear(rgb_color{12, 200, 77, 255});
        c.view->SetHighColor(240, 3, 130);
        c.view->FillRect(BRect(0, 0, 3, 5));
        BView *child = new BView(BRect(2, 1, 7, 5), "child", 0, 0);
        c.view->AddChild(child);
        BRegion clip(BRect(0, 0, 3, 2));
        clip.Include(BRect(1, 3, 1, 3));
        child->ConstrainClippingRegion(&clip);
        child->InvertRect(rect);
        child->InvertRect(rect.OffsetByCopy(2, 0));  // overlapping: those pixels come back
        c.bitmap.Lock();
        const uint8 *bits = static_cast<const uint8 *>(c.bitmap.Bits());
        std::vector<uint8> copy(bits, bits + c.bitmap.BytesPerRow() * 6);
        c.bitmap.Unlock();
        return copy;
    };
    Canvas byHand(8, 6), byCairo(8, 6);
    const std::vector<uint8> hand = draw(byHand, BRect(0, 0, 2, 3));
    const std::vector<uint8> cairo = draw(byCairo, BRect(0.2f, 0.1f, 2.3f, 3.2f));
    EXPECT_EQ(hand, cairo);
    // Child (0, 0) is canvas (2, 1), inverted once; child (2, 0) twice; child (1, 3) once.
    const int32 row = byHand.bitmap.BytesPerRow();
    auto pixel = [&](int32 x, int32 y) {
        const uint8 *p = &hand[(size_t)(y * row + x * 4)];
        return (uint32)p[2] << 16 | (uint32)p[1] << 8 | p[0];
    };
    EXPECT_EQ(pixel(2, 1), 0xFFFFFFu - 0xF00382u);
    EXPECT_EQ(pixel(4, 1), 0x0CC84Du);
    EXPECT_EQ(pixel(3, 4), 0xFFFFFFu - 0xF00382u);
    EXPECT_EQ(pixel(5, 4), 0x0CC84Du);  // outside the clip
}

TEST(ChildView, ClippingRegionIsInViewCoordinatesAndDoesNotLimitChildren)
{
    Canvas c(8, 6);
    BView *child = new BView(BRect(4, 0, 7, 5), "child", 0, 0);
    c.view->AddChild(child);
    BRegion clip(BRect(0, 0, 0, 0));
    child->ConstrainClippingRegion(&clip);
    BRegion got;
    child->GetClippingRegion(&got);
    EXPECT_EQ(got.Frame(), BRect(0, 0, 0, 0));
    child->SetHighColor(Canvas::kPen);
    child->FillRect(child->Bounds());
    BRegion parentClip(BRect(0, 0, 0, 0));
    c.view->ConstrainClippingRegion(&parentClip);
    BView *other = new BView(BRect(1, 5, 2, 5), "other", 0, 0);
    c.view->AddChild(other);
    other->SetHighColor(Canvas::kPen);
    other->FillRect(other->Bounds());
    EXPECT_EQ(c.Picture(), Pic({"....#...", "........", "........", "........", "........", ".##....."}));
}

}  // namespace

namespace {

// FillRect and FillRegion agree on which pixels a rect with fractional edges covers, so that
// backgrounds painted one way meet those painted the other way without gaps or overlaps.
TEST(PixelRule, FillRectAndFillRegionCoverTheSamePixels)
{
    const float edges[] = {0, 0.25f, 0.5f, 0.75f, 1, 1.5f, 2.49f, 2.5f, 2.51f, 3.5f};
    for (float l : edges)
        for (float r : edges) {
            if (r < l)
                continue;
            BRect rect(l + 1, l + 1, r + 2, r + 2);
            Canvas a(8, 8), b(8, 8);
            a.view->FillRect(rect);
            BRegion region(rect);
            b.view->FillRegion(&region);
            ASSERT_EQ(a.Picture(), b.Picture()) << l << " " << r;
        }
}

}  // namespace

namespace {

// A view may be larger than the bitmap it draws into (a view sized for a window, drawn offscreen
// into a strip): CopyBits then touches only pixels of the bitmap, never memory around it.
TEST(CopyBits, StaysInsideABitmapSmallerThanTheView)
{
    Canvas c(6, 6);
    FillTags(c);
    BView *big = new BView(BRect(0, 0, 99, 99), "big", 0, 0);
    c.bitmap.AddChild(big);
    struct Move {
        BRect source, dest;
    } moves[] = {
        {BRect(0, 0, 3, 3), BRect(4, 4, 7, 7)},      // the destination runs off the bitmap
        {BRect(0, 0, 3, 3), BRect(50, 50, 53, 53)},  // it lies wholly outside
        {BRect(0, 0, 5, 5), BRect(-3, 2, 2, 7)},     // off the left and the bottom
        {BRect(0, 0, 5, 0), BRect(2, 5, 7, 5)},      // one row, cut at the right
    };
    for (const Move &m : moves) {
        FillTags(c);
        big->CopyBits(m.source, m.dest);
        int mx = (int)(m.dest.left - m.source.left), my = (int)(m.dest.top - m.source.top);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 6; x++) {
                rgb_color want = m.dest.Contains(BPoint(x, y)) ? Tag(x - mx, y - my) : Tag(x, y);
                ASSERT_EQ(c.bitmap.PixelAt(x, y), want) << x << "," << y;
            }
    }
    BRegion hole(BRect(0, 0, 99, 99));
    hole.Exclude(BRect(5, 5, 5, 5));  // several rectangles: the path through a saved copy
    big->ConstrainClippingRegion(&hole);
    FillTags(c);
    big->CopyBits(BRect(0, 0, 3, 3), BRect(3, 3, 6, 6));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            bool moved = x >= 3 && y >= 3 && !(x == 5 && y == 5);
            ASSERT_EQ(c.bitmap.PixelAt(x, y), moved ? Tag(x - 3, y - 3) : Tag(x, y)) << x << "," << y;
        }
}

}  // namespace

namespace {

// Views far larger than their bitmap, or placed far outside it, still draw its pixels: the clip
// and the paths stay within what cairo's fixed-point coordinates hold.
TEST(ChildView, ViewsFarLargerThanTheBitmapDrawIntoIt)
{
    Canvas c(6, 6);
    BView *huge = new BView(BRect(0, 0, 3e7f, 3e7f), "huge", 0, 0);
    c.bitmap.AddChild(huge);
    huge->SetHighColor(Canvas::kPen);
    huge->FillRect(BRect(1, 2, 1, 2));
    BView *away = new BView(BRect(-1e7f, -1e7f, 1e7f, 1e7f), "away", 0, 0);
    c.bitmap.AddChild(away);
    away->SetHighColor(Canvas::kPen);
    away->FillRect(BRect(1e7f + 3, 1e7f + 4, 1e7f + 3, 1e7f + 4));
    EXPECT_EQ(c.Picture(), Pic({"......", "......", ".#....", "......", "...#..", "......"}));

    // What they can reach is the bitmap's pixels, in their own coordinates.
    BRegion reach;
    huge->GetClippingRegion(&reach);
    EXPECT_EQ(reach.Frame(), BRect(0, 0, 5, 5));
    away->GetClippingRegion(&reach);
    EXPECT_EQ(reach.Frame(), BRect(1e7f, 1e7f, 1e7f + 5, 1e7f + 5));
}

}  // namespace

namespace {

// A line with a far end (a point projected close to the eye) paints the same pixels as the same
// line drawn whole on a canvas big enough to hold it, and an end that is no number paints nothing.
TEST(StrokeLine, FarEndsPaintTheVisiblePartOnly)
{
    struct Far {
        BPoint from, to;
    } lines[] = {
        {BPoint(-50, -20), BPoint(7, 5)},   // enters from the top left
        {BPoint(3, 2), BPoint(90, 40)},     // leaves at the bottom right
        {BPoint(60, -3), BPoint(-40, 4)},   // crosses from right to left, shallow
        {BPoint(2, 70), BPoint(5, -60)},    // crosses upward, steep
        {BPoint(-30, 30), BPoint(-2, 60)},  // passes by without touching
    };
    const float kShift = 100;
    for (float pen : {1.0f, 3.0f}) {
        for (const Far &l : lines) {
            Canvas small(8, 6);
            small.view->SetPenSize(pen);
            small.view->StrokeLine(l.from, l.to);
            Canvas big(208, 206);
            big.view->SetPenSize(pen);
            big.view->StrokeLine(l.from + BPoint(kShift, kShift), l.to + BPoint(kShift, kShift));
            for (int y = 0; y < 6; y++)
                for (int x = 0; x < 8; x++)
                    ASSERT_EQ(small.bitmap.PixelAt(x, y), big.bitmap.PixelAt(x + 100, y + 100))
                        << "pen " << pen << " at " << x << "," << y << "\n" << small.Picture();
        }
    }

    // A thick line 2^24 pixels to the right lies beyond what cairo's fixed-point paths hold: it
    // must not come back around onto the canvas.
    {
        Canvas c(8, 6);
        c.view->SetPenSize(3);
        c.view->StrokeLine(BPoint(16777218.0f, 2), BPoint(16777222.0f, 2));
        c.view->StrokeLine(BPoint(-16777214.0f, 4), BPoint(-16777210.0f, 4));
        EXPECT_EQ(c.Picture(), Pic({"........", "........", "........", "........", "........", "........"}));
        c.view->StrokeLine(BPoint(-4e9f, 2), BPoint(4e9f, 2));
        EXPECT_EQ(c.Picture(), Pic({"........", "########", "########", "########", "........", "........"}));
    }

    // Ends millions of pixels away: the loop walks only the visible steps.
    Canvas c(8, 6);
    c.view->StrokeLine(BPoint(-4e6f, -4e6f), BPoint(4e9f, 4e9f));
    EXPECT_EQ(c.Picture(), Pic({"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."}));

    c.Clear();
    c.view->StrokeLine(BPoint(0, 0), BPoint(INFINITY, 3));
    c.view->StrokeLine(BPoint(NAN, 0), BPoint(5, 3));
    c.view->StrokeLine(BPoint(1, 1), BPoint(4, -INFINITY));
    EXPECT_EQ(c.Picture(), Pic({"........", "........", "........", "........", "........", "........"}));
}

}  // namespace
