// SdlWindow: one window on the server's side: its SDL window, the screen's copy of its pixels,
// its pointer snapshot and the messages on their way to it.

#include "kit/server/SdlWindow.h"

#include <SDL_syswm.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "kit/interface/Region.h"
#include "kit/interface/Window.h"
#include "kit/interface/WindowFields.h"
#include "kit/kernel/OS.h"
#include "kit/server/DisplayServer.h"
#include "kit/server/PixelRows.h"

namespace kit_private {

SdlWindow::SdlWindow(DisplayServer &server, const window_params &params, const BMessenger &target)
    : fServer(server), fParams(params), fTarget(target), fPosition(params.frame.LeftTop())
{
}

SdlWindow::~SdlWindow() = default;

// --- server thread -----------------------------------------------------------------------------

bool SdlWindow::Create()
{
    uint32 flags = SDL_WINDOW_HIDDEN;
    uint32 kitFlags = fParams.flags;
    bool resizable = !(kitFlags & B_NOT_RESIZABLE)
                     && (kitFlags & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE))
                            != (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE);
    if (resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (kitFlags & B_POPUP_WINDOW) {
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP
                 | SDL_WINDOW_SKIP_TASKBAR;
    } else if (fParams.look == B_NO_BORDER_WINDOW_LOOK || fParams.look == B_BORDERED_WINDOW_LOOK) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if (fParams.feel == B_FLOATING_APP_WINDOW_FEEL || fParams.feel == B_FLOATING_ALL_WINDOW_FEEL
        || fParams.feel == B_FLOATING_SUBSET_WINDOW_FEEL)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY;
    BRect frame = fParams.frame;
    fWindow = SDL_CreateWindow(fParams.title.c_str(), (int)frame.left, (int)frame.top,
                               frame.IntegerWidth() + 1, frame.IntegerHeight() + 1, flags);
    if (fWindow == nullptr)
        return false;
    fId = SDL_GetWindowID(fWindow);
    std::lock_guard<std::mutex> lock(fSurfaceMutex);
    fSurface = SDL_GetWindowSurface(fWindow);
    fFresh = true;
    return true;
}

void SdlWindow::Destroy()
{
    {
        std::lock_guard<std::mutex> lock(fSurfaceMutex);
        fClosed = true;
        fSurface = nullptr;
        fDirty.clear();
    }
    if (fWindow != nullptr) {
        SDL_DestroyWindow(fWindow);
        fWindow = nullptr;
        ReturnFocus();
    }
    fWaiting.clear();
}

void SdlWindow::ReturnFocus()
{
    SdlWindow *back = fReturnFocus != 0 ? fServer.Find(fReturnFocus) : nullptr;
    fReturnFocus = 0;
    if (back != nullptr && back->Handle() != nullptr && back->IsShown() && !fServer.Headless())
        SDL_SetWindowInputFocus(back->Handle());
}

void SdlWindow::Deliver(const BMessage &message)
{
    if (!fWaiting.empty()) {
        // Pointer motion still waiting is replaced by the newer position.
        if (message.what == B_MOUSE_MOVED && fWaiting.back().what == B_MOUSE_MOVED)
            fWaiting.back() = message;
        else
            fWaiting.push_back(message);
        fServer.NoteWaiting();
        return;
    }
    BMessage copy(message);
    if (fTarget.SendMessage(&copy, nullptr, 0) == B_WOULD_BLOCK) {
        fWaiting.push_back(message);
        fServer.NoteWaiting();
    }
}

bool SdlWindow::Retry()
{
    while (!fWaiting.empty()) {
        BMessage copy(fWaiting.front());
        status_t status = fTarget.SendMessage(&copy, nullptr, 0);
        if (status == B_WOULD_BLOCK)
            return true;
        fWaiting.pop_front();  // delivered, or the window is gone
    }
    return false;
}

void SdlWindow::SetMouse(BPoint where, uint32 buttons, uint32 modifiers)
{
    std::lock_guard<std::mutex> lock(fMouseMutex);
    fMouse = where;
    fButtons = buttons;
    fMods = modifiers;
}

BPoint SdlWindow::LastMouse() const
{
    std::lock_guard<std::mutex> lock(fMouseMutex);
    return fMouse;
}

uint32 SdlWindow::Buttons() const
{
    std::lock_guard<std::mutex> lock(fMouseMutex);
    return fButtons;
}

void SdlWindow::SurfaceChanged()
{
    std::lock_guard<std::mutex> lock(fSurfaceMutex);
    if (fClosed || fWindow == nullptr)
        return;
    fSurface = SDL_GetWindowSurface(fWindow);
    fDirty.clear();
    fFresh = true;
}

void SdlWindow::Repaint()
{
    std::lock_guard<std::mutex> lock(fSurfaceMutex);
    if (fSurface != nullptr && !fClosed)
        SDL_UpdateWindowSurface(fWindow);
    fDirty.clear();
}

void SdlWindow::PresentPending()
{
    std::lock_guard<std::mutex> lock(fSurfaceMutex);
    if (fSurface == nullptr || fClosed || fDirty.empty())
        return;
    if (SDL_UpdateWindowSurfaceRects(fWindow, fDirty.data(), (int)fDirty.size()) != 0) {
        // The surface went stale (a resize SDL saw first): fetch it and show it whole.
        fSurface = SDL_GetWindowSurface(fWindow);
        fFresh = true;
    }
    fDirty.clear();
}

bool SdlWindow::ReadPixels(int32 x, int32 y, int32 width, int32 height,
                           std::vector<uint32> *out)
{
    std::lock_guard<std::mutex> lock(fSurfaceMutex);
    if (fSurface == nullptr || fClosed)
        return false;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > fSurface->w
        || y + height > fSurface->h)
        return false;
    out->assign((size_t)width * height, 0);
    for (int32 row = 0; row < height; row++) {
        const uint8 *src = static_cast<const uint8 *>(fSurface->pixels)
                           + (size_t)(y + row) * fSurface->pitch + (size_t)x * 4;
        memcpy(out->data() + (size_t)row * width, src, (size_t)width * 4);
    }
    for (uint32 &pixel : *out)
        pixel &= 0x00ffffff;
    return true;
}

// --- any thread ----------------------------------------------------------------------------------

void SdlWindow::Show(bool show)
{
    fServer.Post([this, show] {
        if (fWindow == nullptr)
            return;
        if (show == fShown)
            return;
        fShown = show;
        if (show) {
            // A modal window stays above the window that was active when it came up.
            bool modal = fParams.feel == B_MODAL_APP_WINDOW_FEEL
                         || fParams.feel == B_MODAL_SUBSET_WINDOW_FEEL
                         || fParams.feel == B_MODAL_ALL_WINDOW_FEEL;
            if (SdlWindow *active = fServer.Active();
                modal && active != nullptr && active != this && active->Handle() != nullptr)
                SDL_SetWindowModalFor(fWindow, active->Handle());
            SDL_ShowWindow(fWindow);
            if (fParams.flags & B_POPUP_WINDOW) {
                // A popup leaves the keyboard with the window that had it (without a window
                // manager, X gives it to the popup and never gives it back by itself).
                if (SdlWindow *active = fServer.Active(); active != nullptr && active->Handle()) {
                    fReturnFocus = active->Id();
                    if (!fServer.Headless())
                        SDL_SetWindowInputFocus(active->Handle());
                }
            } else if (!(fParams.flags & B_AVOID_FOCUS)) {
                // The window manager gives it the keyboard; the headless backend does so itself.
                SDL_RaiseWindow(fWindow);
                if (fServer.Headless())
                    fServer.SetActive(this);
            }
            Repaint();
        } else {
            SDL_HideWindow(fWindow);
            ReturnFocus();
            if (fServer.Headless() && fServer.Active() == this)
                fServer.SetActive(nullptr);
        }
    });
}

void SdlWindow::Activate(bool active)
{
    fServer.Post([this, active] {
        if (fWindow == nullptr)
            return;
        if (active) {
            SDL_RaiseWindow(fWindow);
            if (fShown && !fServer.Headless())
                SDL_SetWindowInputFocus(fWindow);
            if (fServer.Headless())
                fServer.SetActive(this);
        } else if (fServer.Headless() && fServer.Active() == this) {
            fServer.SetActive(nullptr);
        }
    });
}

void SdlWindow::MoveTo(BPoint where)
{
    fServer.Post([this, where] {
        if (fWindow != nullptr) {
            SDL_SetWindowPosition(fWindow, (int)where.x, (int)where.y);
            fPosition = where;
        }
    });
}

void SdlWindow::ResizeTo(int32 width, int32 height)
{
    fServer.Post([this, width, height] {
        if (fWindow != nullptr)
            SDL_SetWindowSize(fWindow, std::max(1, (int)width), std::max(1, (int)height));
    });
}

void SdlWindow::SetTitle(const char *title)
{
    std::string copy = title != nullptr ? title : "";
    fServer.Post([this, copy] {
        if (fWindow != nullptr)
            SDL_SetWindowTitle(fWindow, copy.c_str());
    });
}

void SdlWindow::SetSizeLimits(int32 minW, int32 maxW, int32 minH, int32 maxH)
{
    fServer.Post([this, minW, maxW, minH, maxH] {
        if (fWindow == nullptr)
            return;
        SDL_SetWindowMinimumSize(fWindow, std::max(1, (int)minW), std::max(1, (int)minH));
        SDL_SetWindowMaximumSize(fWindow, std::max(1, (int)maxW), std::max(1, (int)maxH));
    });
}

void SdlWindow::SetFlags(uint32 flags)
{
    fServer.Post([this, flags] {
        fParams.flags = flags;
        if (fWindow == nullptr)
            return;
        bool resizable = !(flags & B_NOT_RESIZABLE);
        SDL_SetWindowResizable(fWindow, resizable ? SDL_TRUE : SDL_FALSE);
    });
}

void SdlWindow::Minimize(bool minimize)
{
    fServer.Post([this, minimize] {
        if (fWindow == nullptr)
            return;
        if (minimize)
            SDL_MinimizeWindow(fWindow);
        else
            SDL_RestoreWindow(fWindow);
    });
}

void SdlWindow::Present(_cairo_surface *store, const BRegion &rects)
{
    bool post, wake = false;
    {
        std::lock_guard<std::mutex> lock(fSurfaceMutex);
        if (fSurface == nullptr || fClosed || store == nullptr)
            return;
        int32 storeW = cairo_image_surface_get_width(store);
        int32 storeH = cairo_image_surface_get_height(store);
        int32 storeStride = cairo_image_surface_get_stride(store);
        const uint8 *storeData = cairo_image_surface_get_data(store);
        int32 w = std::min(storeW, fSurface->w), h = std::min(storeH, fSurface->h);
        post = fDirty.empty();
        auto copy = [&](int32 left, int32 top, int32 right, int32 bottom) {
            left = std::max(left, 0);
            top = std::max(top, 0);
            right = std::min(right, w - 1);
            bottom = std::min(bottom, h - 1);
            if (left > right || top > bottom)
                return;
            size_t bytes = (size_t)(right - left + 1) * 4;
            for (int32 y = top; y <= bottom; y++) {
                copy_pixel_row(static_cast<uint8 *>(fSurface->pixels) + (size_t)y * fSurface->pitch
                             + (size_t)left * 4,
                         storeData + (size_t)y * storeStride + (size_t)left * 4, bytes);
            }
            fDirty.push_back(SDL_Rect{left, top, right - left + 1, bottom - top + 1});
        };
        if (fFresh) {
            fFresh = false;
            copy(0, 0, w - 1, h - 1);
        } else {
            for (int32 i = 0; i < rects.CountRects(); i++) {
                BRect r = rects.RectAt(i);
                copy((int32)r.left, (int32)r.top, (int32)r.right, (int32)r.bottom);
            }
        }
        // The X server reads the rows from shared memory: the streamed stores are fenced first.
        pixel_rows_done();
        if (fDirty.empty())
            return;
        // The rectangles go to the screen from this thread: Xlib serialises its callers, and
        // the surface cannot change under this lock. Handing them to the server thread costs
        // a wake-up as long as the put itself. A surface gone stale (a resize SDL saw first) is
        // left to the server, which fetches it anew.
        if (SDL_UpdateWindowSurfaceRects(fWindow, fDirty.data(), (int)fDirty.size()) == 0) {
            fDirty.clear();
            post = false;
            // On X the put's wait for its reply may have read events into Xlib's queue, where
            // the server's poll of the connection cannot see them: it pumps at a wake-up.
            wake = !fServer.Headless();
        } else {
            // SDL keeps the error it just set in storage of this thread's own, which it frees
            // by itself only for the threads it made: a window's thread ends without that.
            SDL_TLSCleanup();
        }
    }
    if (post)
        fServer.Post([this] { PresentPending(); });
    else if (wake)
        fServer.Post([] {});
}

void SdlWindow::Sync()
{
    {
        // What Present put on the screen itself is there: only a hand-over waits.
        std::lock_guard<std::mutex> lock(fSurfaceMutex);
        if (fDirty.empty())
            return;
    }
    fServer.Call([] {});
}

void SdlWindow::GetMouse(BPoint *where, uint32 *buttons, uint32 *modifiers) const
{
    std::lock_guard<std::mutex> lock(fMouseMutex);
    *where = fMouse;
    *buttons = fButtons;
    *modifiers = fMods;
}

void SdlWindow::Close()
{
    // The request holds the record alive until it has run.
    auto self = shared_from_this();
    fServer.Post([self] {
        uint32 id = self->fId;
        self->Destroy();
        self->fServer.Forget(id);
    });
}

}  // namespace kit_private
