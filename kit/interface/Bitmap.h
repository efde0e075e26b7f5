#pragma once
// BBitmap: an offscreen picture held as a 32-bit Cairo image surface, which views can draw into.
//
// Design: the pixels live in a CAIRO_FORMAT_RGB24 surface (ARGB32 for colour spaces with alpha).
// Other colour spaces (B_CMAP8, B_RGB16, ...) are stored the same way; ColorSpace() still answers
// the space that was asked, and Bits() always shows 32-bit B_RGB32 layout (blue, green, red, x).
// A bitmap made with B_BITMAP_ACCEPTS_VIEWS is a drawing target: AddChild attaches views whose
// frames are in the bitmap's coordinates.
//
// Threads: drawing into the bitmap through its views, and reading Bits(), happen under Lock
// (a recursive BLocker). The bitmap owns the views still attached when it is deleted.

#include <vector>

#include "kit/interface/DrawingTarget.h"
#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/Rect.h"
#include "kit/support/Locker.h"

class BView;

enum : uint32 {
    B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
    B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
    B_BITMAP_IS_AREA = 0x00000004,
    B_BITMAP_IS_LOCKED = 0x00000008,
    B_BITMAP_IS_CONTIGUOUS = 0x00000010,
    B_BITMAP_IS_OFFSCREEN = 0x00000020,
    B_BITMAP_WILL_OVERLAY = 0x00000040,
    B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
    B_BITMAP_NO_SERVER_LINK = 0x00000100
};

enum { B_ANY_BYTES_PER_ROW = -1 };

class BBitmap : public BDrawingTarget {
public:
    BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    virtual ~BBitmap();
    BBitmap(const BBitmap &) = delete;
    BBitmap &operator=(const BBitmap &) = delete;

    // B_OK, or B_NO_MEMORY / B_BAD_VALUE when the surface could not be made.
    status_t InitCheck() const { return fSurface ? B_OK : fInitError; }
    bool IsValid() const { return fSurface != nullptr; }

    BRect Bounds() const { return fBounds; }
    color_space ColorSpace() const { return fSpace; }
    uint32 Flags() const { return fFlags; }
    // The pixels (after finishing pending drawing); rows of BytesPerRow() bytes, 4 per pixel.
    void *Bits() const;
    int32 BytesPerRow() const;
    int32 BitsLength() const;

    bool Lock() { return fLock.Lock(); }
    void Unlock() { fLock.Unlock(); }
    bool IsLocked() const { return fLock.IsLocked(); }

    // Needs B_BITMAP_ACCEPTS_VIEWS (otherwise the call does nothing and RemoveChild answers false).
    void AddChild(BView *view);
    bool RemoveChild(BView *view);
    int32 CountChildren() const { return (int32)fChildren.size(); }
    BView *ChildAt(int32 index) const;
    BView *FindView(const char *name) const;

    // The pixel at (x, y) in bitmap coordinates; black outside the bitmap. For tests and tools.
    rgb_color PixelAt(int32 x, int32 y) const;

    // BDrawingTarget.
    _cairo_surface *DrawingSurface() override { return fSurface; }
    uint32 SurfaceGeneration() const override { return 1; }
    BPoint DrawingOffset() const override { return BPoint(-fBounds.left, -fBounds.top); }
    void PixelsChanged(BRect) override {}
    void InvalidateRect(BRect) override {}
    void FlushTarget() override;
    void SyncTarget() override;
    BPoint TargetToScreen(BPoint point) const override { return point; }
    BWindow *TargetWindow() const override { return nullptr; }

    // For the kit's drawing code: the surface, read-only use.
    _cairo_surface *Surface() const { return fSurface; }

private:
    void Init(BRect bounds, uint32 flags, color_space space);

    BRect fBounds;
    color_space fSpace;
    uint32 fFlags;
    _cairo_surface *fSurface = nullptr;
    status_t fInitError = B_NO_INIT;
    mutable BLocker fLock;
    std::vector<BView *> fChildren;
};
