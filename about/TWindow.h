#pragma once
// The About window: ten figures flying in an arena, with the program's name, the release year,
// the build's date and time and the credits beside them.
//
// Threads. Everything runs on the window's own thread: the ticks (MSG_ABOUT_TICK) arrive in its
// queue, sixty a second from a message runner the window owns, and each draws one frame into the
// offscreen bitmap under the bitmap's lock, then copies it to the screen whole. The figures are
// shared by every About window (SharedFigures.h) and drawn under their own lock, taken after the
// bitmap's. Other threads read the bitmap only with it locked.
//
// Ownership. The window owns the bitmap (and the drawing view attached to it) and deletes it
// when it goes; the bitmap view is one of the window's views.

#include <atomic>
#include <memory>

#include "kit/app/MessageRunner.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"
#include "kit/interface/Window.h"

// Copies its rectangle of the bitmap to the same rectangle of the window.
class TBitmapView : public BView {
public:
    TBitmapView(BRect frame, BBitmap *bitmap);
    void Draw(BRect updateRect) override;

private:
    BBitmap *fBitmap;
};

class TWindow : public BWindow {
public:
    // Builds the window, draws the still picture and the first frame.
    TWindow(BRect frame, const char *title);
    ~TWindow() override;

    void MessageReceived(BMessage *message) override;
    void FrameMoved(BPoint newPosition) override;

    // One frame into the bitmap, then that rectangle (or the whole view) onto the screen now.
    void Update(BRect rect);
    void Update();
    // One animation frame into the bitmap through view (call with the bitmap locked).
    void DrawOffScreen(BView *view);

    // For tests and benchmarks: the bitmap (lock it to read it), and how many frames have been
    // drawn since the window was made (the first included).
    BBitmap *OffScreen() const { return fBitmap; }
    int64 FramesDrawn() const { return fFrames.load(std::memory_order_relaxed); }
    // Where the window last reported itself.
    BRect KnownFrame() const { return fKnownFrame; }

private:
    void DrawPicture(BView *view);

    BBitmap *fBitmap;
    BView *fDrawView;  // attached to the bitmap, which owns it
    TBitmapView *fBitmapView;
    BRect fKnownFrame;
    std::unique_ptr<BMessageRunner> fTicker;
    std::atomic<int64> fFrames{0};
};

// The window's ticks: sixty a second.
inline constexpr bigtime_t kAboutTickInterval = 1000000 / 60;

// Starts the figures again and opens an About window (the answer, which the caller need not
// keep: the window quits when it is closed).
TWindow *ShowAbout();
