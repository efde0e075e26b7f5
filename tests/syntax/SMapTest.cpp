// SMap: a fresh surface holds nothing, its bounds and drawing view, and drawing through it.

#include <gtest/gtest.h>

#include <cstring>

#include "syntax/SMap.h"

namespace {

// The reuse rule of the editing view: a surface serves a request only when it was drawn for the
// document's current change count and holds the whole requested area.
bool Serves(const SMap &map, int32 now, BRect want)
{
    return map.When() == now && map.area.Contains(want);
}

TEST(SMap, NewSurfaceHoldsNothing)
{
    SMap map(B_RGB32, 640, 480);
    EXPECT_EQ(map.When(), -1);
    EXPECT_EQ(map.stamp, -1);
    EXPECT_EQ(map.age, 0);
    EXPECT_FALSE(map.area.IsValid());
    EXPECT_EQ(map.area, BRect(0, 0, -1, -1));
    // Whatever area is asked and whatever the document's count, nothing is served.
    for (int32 now : {-1, 0, 1, 1000})
        for (BRect want : {BRect(0, 0, 0, 0), BRect(0, 0, 639, 479), BRect(0, 0, -1, -1)})
            EXPECT_FALSE(Serves(map, now, want)) << now;
}

TEST(SMap, BoundsSpaceAndDrawingView)
{
    struct Case {
        color_space space;
        int32 width, height;
    } cases[] = {{B_RGB32, 1, 1}, {B_CMAP8, 800, 64}, {B_RGB16, 33, 7}};
    for (const Case &c : cases) {
        SMap map(c.space, c.width, c.height);
        ASSERT_TRUE(map.IsValid());
        EXPECT_EQ(map.Bounds(), BRect(0, 0, c.width - 1, c.height - 1));
        EXPECT_EQ(map.right, c.width - 1);
        EXPECT_EQ(map.bottom, c.height - 1);
        EXPECT_EQ(map.space, c.space);
        EXPECT_EQ(map.ColorSpace(), c.space);
        EXPECT_TRUE(map.Flags() & B_BITMAP_ACCEPTS_VIEWS);
        EXPECT_FALSE(map.Flags() & B_BITMAP_IS_CONTIGUOUS);
        ASSERT_NE(map.view, nullptr);
        EXPECT_STREQ(map.view->Name(), "TextDraw");
        EXPECT_EQ(map.view->Frame(), map.Bounds());
        EXPECT_EQ(map.view->ResizingMode(), 0u);
        EXPECT_EQ(map.view->Flags(), 0u);
        EXPECT_EQ(map.CountChildren(), 1);
        EXPECT_EQ(map.ChildAt(0), map.view);
        EXPECT_EQ(map.view->Bitmap(), &map);
        EXPECT_FALSE(map.IsLocked()) << "the constructor unlocks again";
    }
    SMap one(B_RGB32, 1, 1);
    EXPECT_EQ(one.Bounds(), BRect(0, 0, 0, 0));
    EXPECT_EQ(one.right, 0);
    EXPECT_EQ(one.bottom, 0);
}

TEST(SMap, DrawsThroughItsViewUnderTheLock)
{
    SMap map(B_RGB32, 20, 10);
    ASSERT_TRUE(map.Lock());
    map.view->SetHighColor(12, 34, 56);
    map.view->FillRect(BRect(3, 2, 5, 4));
    map.view->Sync();
    map.Unlock();
    EXPECT_EQ(map.PixelAt(4, 3), make_color(12, 34, 56));
    EXPECT_EQ(map.PixelAt(6, 3), make_color(0, 0, 0));
}

}  // namespace
