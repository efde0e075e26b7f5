// A view tree on a drawing target other than a bitmap, as a window's backing store will be: the
// target's offset, its change reports, invalidation, flushing and a replaced surface.

#include <gtest/gtest.h>
#include <cairo.h>

#include <vector>

#include "kit/interface/DrawingTarget.h"
#include "kit/interface/View.h"

namespace {

// Checks that a view tree draws correctly on a BDrawingTarget that is not a bitmap. The target
// here wraps a cairo image surface, shifts drawing by (2, 1), and records what the views report:
// changed and invalid rectangles, flushes and syncs. The test draws through a child view, reads
// the pixels straight from the surface, then swaps the surface and draws again. The views must
// notice the swap from the target itself, since nothing else tells them.
class BackingStore : public BDrawingTarget {
public:
    BackingStore(int w, int h) { Replace(w, h); }
    ~BackingStore() override { cairo_surface_destroy(surface); }
    void Replace(int w, int h)
    {
        // The constructor also comes through here, which works because surface is initialised to
        // null before the constructor's body runs.
        if (surface)
            cairo_surface_destroy(surface);
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        // A new surface could land at the freed one's address, so the count, not the pointer,
        // marks the change.
        generation++;
    }
    uint32 Pixel(int x, int y)
    {
        // Cairo requires a flush before its pixel memory is read directly.
        cairo_surface_flush(surface);
        // The mask drops the top byte, which RGB24 leaves unused.
        return *(uint32 *)(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) +
                           x * 4) & 0xFFFFFF;
    }

    _cairo_surface *DrawingSurface() override { return surface; }
    uint32 SurfaceGeneration() const override { return generation; }
    BPoint DrawingOffset() const override { return offset; }
    void PixelsChanged(BRect r) override { changed.push_back(r); }
    void InvalidateRect(BRect r) override { invalid.push_back(r); }
    void FlushTarget() override { flushes++; }
    void SyncTarget() override { syncs++; }
    BPoint TargetToScreen(BPoint p) const override { return p + BPoint(100, 200); }
    BWindow *TargetWindow() const override { return nullptr; }

    cairo_surface_t *surface = nullptr;
    uint32 generation = 0;
    BPoint offset{2, 1};
    std::vector<BRect> changed, invalid;
    int flushes = 0, syncs = 0;
};

TEST(DrawingTarget, ViewsDrawAtTheTargetOffsetAndReportChanges)
{
    BackingStore store(20, 10);
    BView root(BRect(0, 0, 15, 7), "root", 0, 0);  // goes first, detaching itself
    root.AttachToTarget(&store);
    BView *child = new BView(BRect(3, 2, 8, 6), "child", 0, 0);
    root.AddChild(child);
    EXPECT_EQ(child->Target(), &store);
    EXPECT_EQ(child->Bitmap(), nullptr);
    child->SetHighColor(0x12, 0x34, 0x56);
    child->FillRect(BRect(0, 0, 0, 0));
    // child (0, 0) = target (3, 2) = surface (5, 3).
    EXPECT_EQ(store.Pixel(5, 3), 0x123456u);
    ASSERT_FALSE(store.changed.empty());
    EXPECT_TRUE(store.changed.back().Contains(BPoint(5, 3)));
    // Child origin (3, 2) plus (100, 200); the drawing offset plays no part in screen coordinates.
    EXPECT_EQ(child->ConvertToScreen(BPoint(0, 0)), BPoint(103, 202));

    child->Invalidate(BRect(-10, -10, 1, 1));
    ASSERT_EQ(store.invalid.size(), 1u);
    // The cut leaves (0, 0, 1, 1); adding the child's (3, 2) and the offset (2, 1) gives (5, 3, 6,
    // 4).
    EXPECT_EQ(store.invalid[0], BRect(5, 3, 6, 4)) << "cut to the view, in surface coordinates";
    child->Flush();
    child->Sync();
    EXPECT_EQ(store.flushes, 1);
    EXPECT_EQ(store.syncs, 1);

    // A new surface (the window was resized): views draw into it without being told.
    store.Replace(30, 12);
    child->FillRect(BRect(1, 1, 1, 1));
    EXPECT_EQ(store.Pixel(6, 4), 0x123456u);
    EXPECT_EQ(store.Pixel(5, 3), 0u) << "the new surface starts clean";

    // Once removed, the child is no longer root's to delete, so the test deletes it.
    EXPECT_TRUE(child->RemoveSelf());
    EXPECT_EQ(child->Target(), nullptr);
    delete child;
}

}  // namespace
