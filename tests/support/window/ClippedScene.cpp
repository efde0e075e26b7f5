// A bitmap with a moved and clipped child view, for comparing drawings byte by byte.

#include "tests/support/window/ClippedScene.h"

#include "kit/interface/Region.h"

namespace test_window {

// Builds a bitmap with a known byte pattern and a two-piece clipped child view, and holds the
// bitmap's lock from construction to destruction, so a test can draw through the child and compare
// copies from Bytes().
ClippedScene::ClippedScene(color_space space, BRect bounds, BRect childFrame, BRect clip,
                           BRect clipToo)
    : bitmap(bounds, B_BITMAP_ACCEPTS_VIEWS, space)
{
    parent = new BView(bitmap.Bounds(), "parent", B_FOLLOW_NONE, 0);
    bitmap.AddChild(parent);
    child = new BView(childFrame, "child", B_FOLLOW_NONE, 0);
    parent->AddChild(child);
    BRegion region(clip);
    region.Include(clipToo);
    child->ConstrainClippingRegion(&region);
    bitmap.Lock();
    auto *bits = static_cast<uint8 *>(bitmap.Bits());
    // The cast keeps the low 8 bits: bytes 0, 1 and 7 become 11, 48 and 14 (270 - 256).
    for (int32 i = 0; i < bitmap.BitsLength(); i++)
        bits[i] = (uint8)(i * 37 + 11);
}

ClippedScene::~ClippedScene()
{
    bitmap.Unlock();
}

std::vector<uint8> ClippedScene::Bytes() const
{
    const auto *bits = static_cast<const uint8 *>(bitmap.Bits());
    return std::vector<uint8>(bits, bits + bitmap.BitsLength());
}

}  // namespace test_window
