// BBitmap: colour spaces, pixel layout, views, locking and PNG output.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/support/TempDir.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/BitmapFile.h"
#include "kit/interface/View.h"

namespace {

// Exercises BBitmap from creation to PNG output, with each test building its own small bitmaps.
// The drawing tests attach a BView, draw between Lock() and Unlock(), then read the result back
// through both Bits() and PixelAt(), so the two ways of reading must agree on byte order and
// coordinates. Creation that must fail is checked through IsValid(), InitCheck(), Bits() and
// BitsLength(). Ownership matters throughout: an attached view belongs to the bitmap, while a
// refused or removed one stays with the test.
TEST(Bitmap, ReportsTheSpaceAskedAndStores32Bits)
{
    struct Case {
        color_space space;
    } cases[] = {{B_RGB32}, {B_CMAP8}, {B_RGBA32}, {B_RGB16}, {B_GRAY8}};
    for (const Case &c : cases) {
        BBitmap b(BRect(0, 0, 9, 4), 0, c.space);
        ASSERT_TRUE(b.IsValid());
        EXPECT_EQ(b.InitCheck(), B_OK);
        EXPECT_EQ(b.ColorSpace(), c.space);
        EXPECT_EQ(b.Bounds(), BRect(0, 0, 9, 4));
        // Ten pixels at four bytes each need 40 bytes, even for B_CMAP8 or B_RGB16; a row may be
        // longer.
        EXPECT_GE(b.BytesPerRow(), 40);
        // Bounds include both edges, so 0 to 4 is five rows.
        EXPECT_EQ(b.BitsLength(), b.BytesPerRow() * 5);
        EXPECT_NE(b.Bits(), nullptr);
    }
}

TEST(Bitmap, InvalidBoundsGiveAnInvalidBitmap)
{
    // An unset rectangle, a right edge left of the left one, and a width of 100001 pixels.
    for (BRect r : {BRect(), BRect(0, 0, -5, 3), BRect(0, 0, 100000, 1)}) {
        BBitmap b(r, 0, B_RGB32);
        EXPECT_FALSE(b.IsValid());
        EXPECT_NE(b.InitCheck(), B_OK);
        EXPECT_EQ(b.Bits(), nullptr);
        EXPECT_EQ(b.BitsLength(), 0);
    }
    BBitmap none(BRect(0, 0, 9, 9), 0, B_NO_COLOR_SPACE);
    EXPECT_FALSE(none.IsValid());
}

TEST(Bitmap, BitsAreBlueGreenRedInRowsOfBytesPerRow)
{
    BBitmap b(BRect(0, 0, 7, 3), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *v = new BView(b.Bounds(), "v", 0, 0);
    b.AddChild(v);
    b.Lock();
    v->SetHighColor(10, 20, 30);
    v->FillRect(BRect(2, 1, 2, 1));
    b.Unlock();
    const uint8 *bits = (const uint8 *)b.Bits();
    // Row 1, column 2: one full row plus 8 bytes.
    const uint8 *px = bits + 1 * b.BytesPerRow() + 2 * 4;
    EXPECT_EQ(px[0], 30);
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[2], 10);
    EXPECT_EQ(b.PixelAt(2, 1), make_color(10, 20, 30));
    // Columns run from 0 to 7, so -1 and 8 lie just outside and read as black.
    EXPECT_EQ(b.PixelAt(-1, 0), make_color(0, 0, 0));
    EXPECT_EQ(b.PixelAt(8, 0), make_color(0, 0, 0));
    // Changes made through Bits() are seen by later drawing.
    ((uint8 *)b.Bits())[0] = 0xFF;
    EXPECT_EQ(b.PixelAt(0, 0).blue, 0xFF);
}

TEST(Bitmap, BoundsNotAtTheOriginMapViewCoordinates)
{
    BBitmap b(BRect(10, 20, 19, 29), B_BITMAP_ACCEPTS_VIEWS, B_RGB32);
    BView *v = new BView(BRect(10, 20, 19, 29), "v", 0, 0);
    b.AddChild(v);
    b.Lock();
    v->SetHighColor(255, 255, 255);
    // The view's (0, 0) is its frame's corner, so this paints bitmap pixel (10, 20), which is the
    // first pixel in memory.
    v->FillRect(BRect(0, 0, 0, 0));
    b.Unlock();
    EXPECT_EQ(b.PixelAt(10, 20), make_color(255, 255, 255));
    EXPECT_EQ(b.PixelAt(9, 20), make_color(0, 0, 0));
    EXPECT_EQ(b.PixelAt(INT32_MIN, 20), make_color(0, 0, 0));  // far outside: refused, no overflow
    EXPECT_EQ(b.PixelAt(10, INT32_MIN), make_color(0, 0, 0));
    EXPECT_EQ(((const uint8 *)b.Bits())[0], 255);
}

TEST(Bitmap, ViewsNeedAcceptsViews)
{
    BBitmap plain(BRect(0, 0, 9, 9), 0, B_RGB32);
    BView v(BRect(0, 0, 9, 9), "v", 0, 0);
    // The bitmap was made without B_BITMAP_ACCEPTS_VIEWS and must refuse the view; v lives on the
    // stack, so nobody else may own it.
    plain.AddChild(&v);
    EXPECT_EQ(plain.CountChildren(), 0);
    EXPECT_EQ(v.Target(), nullptr);
    EXPECT_FALSE(plain.RemoveChild(&v));

    BBitmap accepting(BRect(0, 0, 9, 9), B_CMAP8, true);
    BView *w = new BView(BRect(0, 0, 9, 9), "w", 0, 0);
    accepting.AddChild(w);
    EXPECT_EQ(accepting.CountChildren(), 1);
    EXPECT_EQ(accepting.ChildAt(0), w);
    EXPECT_EQ(accepting.FindView("w"), w);
    EXPECT_TRUE(accepting.RemoveChild(w));
    EXPECT_EQ(w->Target(), nullptr);
    w->FillRect(BRect(0, 0, 5, 5));  // detached: draws nowhere, does not crash
    accepting.AddChild(w);          // deleted with the bitmap
}

TEST(Bitmap, LockIsRecursiveAndExcludesOtherThreads)
{
    BBitmap b(BRect(0, 0, 1, 1), 0, B_RGB32);
    EXPECT_FALSE(b.IsLocked());
    ASSERT_TRUE(b.Lock());
    ASSERT_TRUE(b.Lock());
    EXPECT_TRUE(b.IsLocked());
    bool otherSawLocked = false;
    // The flag stores the negated answer, so true means the other thread saw IsLocked() return
    // false. Joining first makes the read below safe from a race.
    std::thread([&] { otherSawLocked = !b.IsLocked(); }).join();
    EXPECT_TRUE(otherSawLocked) << "IsLocked is about the calling thread";
    // Two Lock() calls need two Unlock() calls, so the first one leaves the bitmap locked.
    b.Unlock();
    EXPECT_TRUE(b.IsLocked());
    b.Unlock();
    EXPECT_FALSE(b.IsLocked());
}

TEST(BitmapFile, WritesAPngAndReportsFailures)
{
    BBitmap b(BRect(0, 0, 3, 2), 0, B_RGB32);
    TempDir temp;
    const std::string dir = temp.Path();
    std::string path = dir + "/out.png";
    ASSERT_EQ(write_bitmap_png(&b, path.c_str()), B_OK);
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[8] = {};
    EXPECT_EQ(fread(head, 1, 8, f), 8u);
    fclose(f);
    EXPECT_EQ(memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
    remove(path.c_str());
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_NE(write_bitmap_png(&b, (dir + "/missing/out.png").c_str()), B_OK);
    EXPECT_EQ(write_bitmap_png(nullptr, "x.png"), B_BAD_VALUE);
    BBitmap invalid(BRect(), 0, B_RGB32);
    EXPECT_EQ(write_bitmap_png(&invalid, "x.png"), B_BAD_VALUE);
}

}  // namespace
