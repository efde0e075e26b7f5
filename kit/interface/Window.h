#pragma once
// BWindow: a window on the screen, a looper with its own thread, and the drawing target of its
// views (a backing store that the display server copies to the screen).
//
// Threads. The window's thread handles its queue with the window locked: input from the display
// server (B_KEY_DOWN, B_MOUSE_DOWN, ... as ordinary messages), updates, pulses and posted
// messages. Any other thread that touches the window or its views (the editing view's drawing
// thread, the application) holds Lock() first. The window never calls SDL; the display server
// never calls the window's code: each posts to the other.
//
// Drawing. Views draw straight into the backing store (a 32-bit Cairo image surface) under the
// window's lock. Invalidate collects a region; the window's thread later calls Draw of every view
// it touches, clipped to it, and flushes. Flush hands the changed rectangles to the server; Sync
// also waits until they are on the screen. A resize keeps the pixels that stay and asks only for
// the new area (views flagged B_FULL_UPDATE_ON_RESIZE are redrawn whole). A view whose colour is
// B_TRANSPARENT_32_BIT is never erased by the kit.
//
// Input. Keys go to the focus view (CurrentFocus), after the window's shortcuts: a key with the
// Command modifier (Alt on this desktop) that matches an AddShortcut entry posts that entry's
// message instead (menus register their items' shortcuts this way). Mouse messages go to the
// view under the pointer; while a button is held, to the view that took the press. Drops
// (B_SIMPLE_DATA with "refs") go to the view under the pointer. A view's unhandled messages pass
// to its parent and then to the window.
//
// Lifetime. The constructor registers the window with be_app's window list; Show() runs the
// loop on first call. Quit() (or an accepted B_QUIT_REQUESTED, which the close button posts)
// hides the window, deletes its views and then the window, as for any looper.

#include <memory>
#include <string>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/MessageRunner.h"
#include "kit/interface/DrawingTarget.h"
#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Rect.h"
#include "kit/interface/Region.h"
#include "kit/interface/View.h"
#include "kit/interface/WindowDefs.h"

class BMenuBar;
namespace kit_private { class ServerWindow; class WindowUpdater; }

class BWindow : public BLooper, public BDrawingTarget {
public:
    // frame: the content area in screen coordinates (inclusive, so BRect(0, 0, 99, 49) is 100 x
    // 50 pixels).
    BWindow(BRect frame, const char *title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char *title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    // --- looper ---
    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage *message, BHandler *handler) override;
    void MessageReceived(BMessage *message) override;
    thread_id Run() override;

    // --- hooks, called on the window's thread ---
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    // Before any of the window's menus opens, and after the last one closed.
    virtual void MenusBeginning();
    virtual void MenusEnded();
    virtual void ScreenChanged(BRect screenFrame, color_space depth);
    virtual void Zoom(BPoint origin, float width, float height);
    virtual void Minimize(bool minimize);

    // --- showing ---
    // Shows and hides nest: n Hide() calls need n Show() calls. The first Show runs the loop.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    // Minimised by Minimize or by the desktop (a minimised window shows nothing).
    bool IsMinimized() const { return fMinimized; }
    // Brings the window to the front and gives it the keyboard (false: gives the keyboard up).
    void Activate(bool active = true);
    bool IsActive() const { return fActive; }
    bool IsFront() const { return fActive; }
    // Zooms to the zoom limits (or the screen), or back to the size before.
    void Zoom();

    // --- geometry (screen coordinates) ---
    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float *minWidth, float *maxWidth, float *minHeight, float *maxHeight) const;
    void SetZoomLimits(float maxWidth, float maxHeight);
    BPoint ConvertToScreen(BPoint p) const;
    BRect ConvertToScreen(BRect r) const;
    BPoint ConvertFromScreen(BPoint p) const;
    BRect ConvertFromScreen(BRect r) const;

    // --- title, look, feel, flags ---
    void SetTitle(const char *title);
    const char *Title() const { return fTitle.c_str(); }
    window_type Type() const { return fType; }
    window_look Look() const { return fLook; }
    window_feel Feel() const { return fFeel; }
    uint32 Flags() const { return fFlags; }
    status_t SetLook(window_look look);
    status_t SetFeel(window_feel feel);
    status_t SetFlags(uint32 flags);
    uint32 Workspaces() const { return fWorkspaces; }

    // --- views ---
    // Adds a top-level view (the window owns it from then on), above the others or before
    // `before`.
    void AddChild(BView *child, BView *before = nullptr);
    // Detaches a top-level view; the caller owns it again. False when it is not one.
    bool RemoveChild(BView *child);
    int32 CountChildren() const { return (int32)fChildren.size(); }
    BView *ChildAt(int32 index) const;
    // A view anywhere in the window by name; the deepest visible view at a point (window
    // coordinates).
    BView *FindView(const char *name) const;
    BView *FindView(BPoint point) const;
    // The view that gets the keys, or NULL.
    BView *CurrentFocus() const { return fFocus; }
    // The menu bar that the Command key's shortcuts go to first (informative; menus register
    // their shortcuts with AddShortcut).
    BMenuBar *KeyMenuBar() const { return fKeyMenuBar; }
    void SetKeyMenuBar(BMenuBar *bar) { fKeyMenuBar = bar; }

    // --- pulses: B_PULSE every rate microseconds, handed to each view with B_PULSE_NEEDED.
    // 0 stops them.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return fPulseRate; }

    // --- shortcuts: Command (plus the given extra modifiers) and key. The window owns message.
    // target NULL: the window itself.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage *message);
    void AddShortcut(uint32 key, uint32 modifiers, BMessage *message, BHandler *target);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers) const;

    // --- updates ---
    // Hands what was drawn to the screen; Sync also waits until it is there.
    void Flush() const;
    void Sync() const;
    // Draws now whatever waits to be redrawn (call with the window locked).
    void UpdateIfNeeded();
    bool NeedsUpdate() const;
    // While disabled (nesting), drawing is not presented; EnableUpdates presents it.
    void DisableUpdates();
    void EnableUpdates();

    // --- BDrawingTarget ---
    _cairo_surface *DrawingSurface() override;
    uint32 SurfaceGeneration() const override { return fGeneration; }
    BPoint DrawingOffset() const override { return BPoint(0, 0); }
    void PixelsChanged(BRect surfaceRect) override;
    void InvalidateRect(BRect surfaceRect) override;
    void FlushTarget() override { Flush(); }
    void SyncTarget() override { Sync(); }
    BPoint TargetToScreen(BPoint point) const override { return ConvertToScreen(point); }
    BWindow *TargetWindow() const override { return const_cast<BWindow *>(this); }

    // --- kit internals (views and the display server) ---
    void _ViewAttached(BView *view);
    void _ViewDetached(BView *view);
    void _ViewFocused(BView *view, bool focused);
    // The last pointer position (window coordinates), buttons and modifiers the server saw.
    void _GetMouse(BPoint *where, uint32 *buttons) const;
    kit_private::ServerWindow *_ServerWindow() const { return fServer.get(); }

private:
    struct Shortcut {
        uint32 key;
        uint32 modifiers;
        std::unique_ptr<BMessage> message;
        BHandler *target;
    };

    void Init(BRect frame, const char *title, window_look look, window_feel feel, uint32 flags,
              uint32 workspace);
    // WindowInput.cpp
    void HandleKey(BMessage *message);
    bool HandleShortcut(BMessage *message);
    void HandleMouse(BMessage *message);
    void HandleDrop(BMessage *message);
    void DeliverToView(BView *view, BMessage *message);
    void SendTransit(BView *view, BPoint windowPoint, uint32 transit);
    // WindowUpdate.cpp
    void MakeBackingStore(int32 width, int32 height);
    void ServerResized(float width, float height);
    void ApplyResize(float width, float height);
    void DrawUpdate();
    void ScheduleUpdate();
    void PulseViews(BView *view);

    std::string fTitle;
    window_type fType = B_UNTYPED_WINDOW;
    window_look fLook = B_TITLED_WINDOW_LOOK;
    window_feel fFeel = B_NORMAL_WINDOW_FEEL;
    uint32 fFlags = 0;
    uint32 fWorkspaces = B_CURRENT_WORKSPACE;
    BRect fFrame;
    BRect fReportedSize;  // last size handed to FrameResized (width, height in right, bottom)
    BPoint fReportedPosition;
    BRect fZoomRestore;
    float fMinWidth = 0, fMaxWidth = 32768, fMinHeight = 0, fMaxHeight = 32768;
    float fZoomWidth = 32768, fZoomHeight = 32768;
    int32 fShowLevel = 1;  // shown when <= 0
    bool fMinimized = false;
    bool fActive = false;
    bool fUpdatePending = false;
    int32 fUpdatesDisabled = 0;

    std::vector<BView *> fChildren;
    BView *fFocus = nullptr;
    BView *fMouseView = nullptr;    // the view the pointer is over (for transits)
    BView *fPressedView = nullptr;  // the view that took the last press, while buttons are held
    BMenuBar *fKeyMenuBar = nullptr;

    std::vector<Shortcut> fShortcuts;
    bigtime_t fPulseRate = 0;
    std::unique_ptr<BMessageRunner> fPulseRunner;

    _cairo_surface *fStore = nullptr;  // the backing store
    uint32 fGeneration = 1;
    BRegion fInvalid;  // waiting for Draw (window coordinates)
    mutable BRegion fChanged;  // drawn, not yet flushed (window coordinates)

    std::shared_ptr<kit_private::ServerWindow> fServer;
};
