#pragma once
// WindowServerLink (internal): the display server as the window code sees it.
//
// The interface kit cannot link the display server (it sits above it and pulls in SDL), so the
// server installs itself here when a program that links it starts (kit/server registers at
// static initialisation). Without a server, windows still work off screen: they draw into their
// backing store and nothing reaches a display.
//
// Threads. Every call may come from any thread; the server answers from its own thread by
// posting messages to the window's messenger (input, B_WINDOW_RESIZED, B_WINDOW_MOVED,
// B_WINDOW_ACTIVATED, B_QUIT_REQUESTED on the close button). It never calls a window's code.

#include <memory>
#include <string>

#include "kit/app/Messenger.h"
#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/Rect.h"
#include "kit/support/SupportDefs.h"

struct _cairo_surface;
class BRegion;

namespace kit_private {

// Kit-private message codes between the server and a window.
enum : uint32 {
    WINDOW_UPDATE = '_UPD',      // the window's own: draw what was invalidated
    WINDOW_MOUSE_EXIT = '_MEX',  // the pointer left the window ("where")
    WINDOW_MINIMIZED = '_MIN',   // the desktop minimised or restored the window ("minimized")
};

struct window_params {
    BRect frame;  // content, screen coordinates (inclusive)
    std::string title;
    int32 look;
    int32 feel;
    uint32 flags;
};

// The server's side of one window.
class ServerWindow {
public:
    virtual ~ServerWindow() = default;
    virtual void Show(bool show) = 0;
    virtual void Activate(bool active) = 0;
    virtual void MoveTo(BPoint where) = 0;
    virtual void ResizeTo(int32 width, int32 height) = 0;  // pixels
    virtual void SetTitle(const char *title) = 0;
    virtual void SetSizeLimits(int32 minW, int32 maxW, int32 minH, int32 maxH) = 0;
    virtual void SetFlags(uint32 flags) = 0;
    virtual void Minimize(bool minimize) = 0;
    // Copies the rectangles (window coordinates) of the store to the screen's copy and has them
    // presented. Called with the window locked, so the store does not change meanwhile.
    virtual void Present(_cairo_surface *store, const BRegion &rects) = 0;
    // Waits until everything presented so far is on the screen.
    virtual void Sync() = 0;
    // The last pointer position (window coordinates), buttons and modifiers seen for this window.
    virtual void GetMouse(BPoint *where, uint32 *buttons, uint32 *modifiers) const = 0;
    // Destroys the on-screen window; later calls do nothing.
    virtual void Close() = 0;
};

class DisplayLink {
public:
    virtual ~DisplayLink() = default;
    // Starts the server on first use. target receives the window's events.
    virtual std::shared_ptr<ServerWindow> CreateWindow(const window_params &params,
                                                       const BMessenger &target) = 0;
    virtual uint32 Modifiers() = 0;
    // The main screen; false without a display.
    virtual bool GetScreen(BRect *frame, color_space *space) = 0;
};

void set_display_link(DisplayLink *link);
DisplayLink *display_link();

}  // namespace kit_private
