// The About window: its ticks, its frames and the bitmap view.

#include "about/TWindow.h"

#include <mutex>

#include "about/AboutPicture.h"
#include "about/SharedFigures.h"
#include "kit/app/MessageQueue.h"
#include "messages/Messages.h"

namespace {

// A frame is skipped while this many ticks (or more) wait: the window has fallen behind.
constexpr int32 kTicksBehind = 3;

}  // namespace

TBitmapView::TBitmapView(BRect frame, BBitmap *bitmap)
    : BView(frame, "about bitmap", B_FOLLOW_ALL, B_WILL_DRAW), fBitmap(bitmap)
{
    // The bitmap covers the whole view: erasing first would only make it flicker.
    SetViewColor(B_TRANSPARENT_32_BIT);
}

void TBitmapView::Draw(BRect updateRect)
{
    fBitmap->Lock();
    DrawBitmap(fBitmap, updateRect, updateRect);
    fBitmap->Unlock();
}

TWindow::TWindow(BRect frame, const char *title)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fKnownFrame(frame)
{
    BRect bounds = Bounds();
    bounds.OffsetTo(0, 0);
    fBitmap = new BBitmap(bounds, B_CMAP8, true);
    fDrawView = new BView(bounds, "about offscreen", B_FOLLOW_ALL, B_WILL_DRAW);
    fBitmap->AddChild(fDrawView);

    fBitmap->Lock();
    // A new bitmap holds black, on which the black type of the picture would not show.
    fDrawView->FillRect(bounds, B_SOLID_LOW);
    DrawStillPicture(fDrawView);
    DrawOffScreen(fDrawView);
    DrawPanelLines(fDrawView, bounds);
    fDrawView->Flush();
    fBitmap->Unlock();

    fBitmapView = new TBitmapView(bounds, fBitmap);
    AddChild(fBitmapView);
}

TWindow::~TWindow()
{
    // No tick may arrive for a window that is going.
    fTicker.reset();
    delete fBitmap;
}

void TWindow::MessageReceived(BMessage *message)
{
    if (message->what != MSG_ABOUT_TICK) {
        BWindow::MessageReceived(message);
        return;
    }
    // The first tick starts the beat; from then on the runner sends one every sixtieth of a
    // second, whatever the window's drawing speed.
    if (fTicker == nullptr) {
        BMessage tick(MSG_ABOUT_TICK);
        fTicker = std::make_unique<BMessageRunner>(BMessenger(this), &tick, kAboutTickInterval);
    }
    if (MessageQueue()->FindMessage((uint32)MSG_ABOUT_TICK, kTicksBehind - 1) != nullptr)
        return;
    Update();
}

void TWindow::FrameMoved(BPoint newPosition)
{
    fKnownFrame = Frame();
    BWindow::FrameMoved(newPosition);
}

void TWindow::Update(BRect rect)
{
    fBitmap->Lock();
    DrawOffScreen(fDrawView);
    fBitmap->Unlock();
    fBitmapView->Draw(rect);
    Flush();
}

void TWindow::Update()
{
    Update(fBitmapView->Bounds());
}

void TWindow::DrawOffScreen(BView *view)
{
    view->FillRect(BRect(view->Bounds().LeftTop(), BPoint(140, 160)), B_SOLID_LOW);
    DrawArena(view);
    {
        SharedFigures &figures = Figures();
        std::lock_guard<std::mutex> hold(figures.lock);
        StepFigures(figures.mypoly, figures.nump, view);
        figures.frames++;
    }
    DrawWallName(view);
    view->Flush();
    fFrames.fetch_add(1, std::memory_order_relaxed);
}

TWindow *ShowAbout()
{
    SharedFigures &figures = Figures();
    {
        std::lock_guard<std::mutex> hold(figures.lock);
        StartFigures(figures.mypoly, figures.nump);
    }
    TWindow *window = new TWindow(BRect(120, 40, 321, 241), "About ONDLE");
    // Queued before the loop runs, so that the window is never touched once it shows.
    window->PostMessage(MSG_ABOUT_TICK);
    window->Show();
    return window;
}
