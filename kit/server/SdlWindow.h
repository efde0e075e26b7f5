#pragma once
// SdlWindow (internal): the display server's side of one window.
//
// Threads. The SDL window and the delivery queue belong to the server thread. The screen's copy
// of the pixels (SDL's window surface) is shared: the window's thread copies its changed
// rectangles into it in Present (with its own lock held, so its backing store is still) and puts
// them on the screen itself (on X, Xlib locks for its callers); when the surface went stale, the
// server presents them. fSurfaceMutex guards the surface pointer, its
// pixels, the put and the list of rectangles waiting. The pointer snapshot (GetMouse) has its
// own mutex.

#include <SDL.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/interface/WindowServerLink.h"

namespace kit_private {

class DisplayServer;

class SdlWindow final : public ServerWindow, public std::enable_shared_from_this<SdlWindow> {
public:
    SdlWindow(DisplayServer &server, const window_params &params, const BMessenger &target);
    ~SdlWindow() override;

    // ServerWindow (any thread)
    void Show(bool show) override;
    void Activate(bool active) override;
    void MoveTo(BPoint where) override;
    void ResizeTo(int32 width, int32 height) override;
    void SetTitle(const char *title) override;
    void SetSizeLimits(int32 minW, int32 maxW, int32 minH, int32 maxH) override;
    void SetFlags(uint32 flags) override;
    void Minimize(bool minimize) override;
    void Present(_cairo_surface *store, const BRegion &rects) override;
    void Sync() override;
    void GetMouse(BPoint *where, uint32 *buttons, uint32 *modifiers) const override;
    void Close() override;

    // --- server thread ---
    bool Create();
    void Destroy();
    uint32 Id() const { return fId; }
    SDL_Window *Handle() const { return fWindow; }
    uint32 Flags() const { return fParams.flags; }
    bool IsShown() const { return fShown; }
    // Posts to the window, keeping order; a full queue keeps the message for a retry.
    void Deliver(const BMessage &message);
    bool Retry();
    void SetMouse(BPoint where, uint32 buttons, uint32 modifiers);
    BPoint LastMouse() const;
    uint32 Buttons() const;
    // The surface changed size (SDL_WINDOWEVENT_SIZE_CHANGED): fetch it anew.
    void SurfaceChanged();
    // Shows the screen's copy again (exposure).
    void Repaint();
    void PresentPending();
    BPoint Position() const { return fPosition; }
    void SetPosition(BPoint where) { fPosition = where; }
    // Drops in progress (between SDL_DROPBEGIN and SDL_DROPCOMPLETE).
    std::vector<std::string> &DropFiles() { return fDropFiles; }
    // Test support: copies presented pixels (window coordinates) out; false without a surface.
    bool ReadPixels(int32 x, int32 y, int32 width, int32 height, std::vector<uint32> *out);

private:
    // A popup gives the keyboard back to the window that had it.
    void ReturnFocus();

    DisplayServer &fServer;
    window_params fParams;
    BMessenger fTarget;
    SDL_Window *fWindow = nullptr;
    uint32 fId = 0;
    bool fShown = false;
    uint32 fReturnFocus = 0;
    BPoint fPosition;
    std::deque<BMessage> fWaiting;
    std::vector<std::string> fDropFiles;

    mutable std::mutex fSurfaceMutex;
    SDL_Surface *fSurface = nullptr;
    std::vector<SDL_Rect> fDirty;
    bool fFresh = true;  // the surface holds nothing of the window yet: copy everything
    bool fClosed = false;

    mutable std::mutex fMouseMutex;
    BPoint fMouse;
    uint32 fButtons = 0;
    uint32 fMods = 0;
};

}  // namespace kit_private
