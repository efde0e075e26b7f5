// BWindow: construction and ending, showing, geometry, title and flags, the view tree, focus,
// shortcuts and pulses. Input is in WindowInput.cpp, drawing and resizing in WindowUpdate.cpp.

#include "kit/interface/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kit/app/AppDefs.h"
#include "kit/app/Application.h"
#include "kit/app/ApplicationHooks.h"
#include "kit/interface/Screen.h"
#include "kit/interface/WindowFields.h"
#include "kit/interface/WindowServerLink.h"

namespace {

// Keeps a window's own state (frame, show count, flags, view list, focus) and passes changes on to
// the display server's side of it, held in fServer, when there is one. Messages come in through
// DispatchMessage, which takes those meant for the window itself and routes input, updates, pulses
// and geometry reports to the matching handler or hook. Moving and resizing change the state at
// once and then post a message, so that the hooks run from the window's own loop. Attaching and
// detaching views keeps the handler chain and the view pointers held here in step with the tree.
window_look look_for(window_type type)
{
    switch (type) {
    case B_DOCUMENT_WINDOW: return B_DOCUMENT_WINDOW_LOOK;
    case B_MODAL_WINDOW: return B_MODAL_WINDOW_LOOK;
    case B_BORDERED_WINDOW: return B_BORDERED_WINDOW_LOOK;
    case B_FLOATING_WINDOW: return B_FLOATING_WINDOW_LOOK;
    case B_UNTYPED_WINDOW: return B_NO_BORDER_WINDOW_LOOK;
    default: return B_TITLED_WINDOW_LOOK;
    }
}

// Only modal and floating types get a feel of their own, both limited to the application. Titled,
// document, bordered and untyped windows differ in look alone and share the normal feel.
window_feel feel_for(window_type type)
{
    switch (type) {
    case B_MODAL_WINDOW: return B_MODAL_APP_WINDOW_FEEL;
    case B_FLOATING_WINDOW: return B_FLOATING_APP_WINDOW_FEEL;
    default: return B_NORMAL_WINDOW_FEEL;
    }
}

}  // namespace

BWindow::BWindow(BRect frame, const char *title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title, B_DISPLAY_PRIORITY)
{
    // Init does not take the type, so it is stored here. The look-and-feel constructor leaves
    // fType at B_UNTYPED_WINDOW.
    fType = type;
    Init(frame, title, look_for(type), feel_for(type), flags, workspace);
}

BWindow::BWindow(BRect frame, const char *title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title, B_DISPLAY_PRIORITY)
{
    Init(frame, title, look, feel, flags, workspace);
}

// The order matters: the fields and the backing store are ready before the window is registered
// and before the server gets a messenger to it, because from then on others can reach it.
void BWindow::Init(BRect frame, const char *title, window_look look, window_feel feel,
                   uint32 flags, uint32 workspace)
{
    fTitle = title != nullptr ? title : "";
    fLook = look;
    fFeel = feel;
    fFlags = flags;
    fWorkspaces = workspace;
    // A window is at least one pixel wide and high.
    frame.right = std::max(frame.right, frame.left);
    frame.bottom = std::max(frame.bottom, frame.top);
    fFrame = frame;
    fReportedSize = BRect(0, 0, frame.Width(), frame.Height());
    // With the starting position noted as already reported, a first B_WINDOW_MOVED that carries
    // the same point does not call FrameMoved.
    fReportedPosition = frame.LeftTop();
    // Rectangles are inclusive, hence the + 1: a frame from 0 to 99 has a Width() of 99 and needs
    // 100 pixels.
    MakeBackingStore(frame.IntegerWidth() + 1, frame.IntegerHeight() + 1);
    kit_private::register_window(this, this);
    // Without a display link fServer stays empty, which is why the methods below test it before
    // use.
    if (kit_private::DisplayLink *link = kit_private::display_link()) {
        kit_private::window_params params{frame, fTitle, look, feel, flags};
        fServer = link->CreateWindow(params, BMessenger(this, this));
    }
}

BWindow::~BWindow()
{
    // Closed first but released last: views being detached below may still call window methods
    // that use fServer.
    if (fServer)
        fServer->Close();
    fPulseRunner.reset();
    // The views go first, while everything they may call back into still stands.
    while (!fChildren.empty()) {
        // The list is read afresh on each round, so the loop does not rely on an iterator that a
        // detach callback could make stale. RemoveChild only detaches; the window owns the view,
        // so it is deleted here.
        BView *child = fChildren.back();
        RemoveChild(child);
        delete child;
    }
    fShortcuts.clear();
    kit_private::unregister_window(this);
    // Not before the views are gone, since they draw into this surface.
    if (fStore != nullptr)
        cairo_surface_destroy(fStore);
    fServer.reset();
}

// --- looper ------------------------------------------------------------------------------------

thread_id BWindow::Run()
{
    return BLooper::Run();
}

void BWindow::Quit()
{
    // Off the screen at once; the loop ends and deletes the window after the current message.
    if (fServer)
        fServer->Show(false);
    BLooper::Quit();
}

bool BWindow::QuitRequested()
{
    // Closing such a window asks the whole application to quit. The request is only posted, so
    // this window's own closing goes on without waiting for the answer.
    if ((fFlags & B_QUIT_ON_WINDOW_CLOSE) && be_app != nullptr)
        be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}

void BWindow::MessageReceived(BMessage *message)
{
    BLooper::MessageReceived(message);
}

void BWindow::DispatchMessage(BMessage *message, BHandler *handler)
{
    // Messages for a view or another handler take the looper's ordinary path; a null handler
    // counts as the window itself.
    if (handler != this && handler != nullptr) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_KEY_DOWN:
    case B_KEY_UP:
    case B_UNMAPPED_KEY_DOWN:
    case B_UNMAPPED_KEY_UP:
    case B_MODIFIERS_CHANGED:
        HandleKey(message);
        break;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
    case B_MOUSE_WHEEL_CHANGED:
    case kit_private::WINDOW_MOUSE_EXIT:
        HandleMouse(message);
        break;
    case B_SIMPLE_DATA:
        // The drop point is what tells a drop from other B_SIMPLE_DATA messages.
        if (message->HasData("_drop_point_", B_POINT_TYPE))
            HandleDrop(message);
        else
            MessageReceived(message);
        break;
    case kit_private::WINDOW_UPDATE:
        // The flag goes down before drawing starts, so a view that invalidates something from
        // within Draw finds no update marked as pending.
        fUpdatePending = false;
        DrawUpdate();
        break;
    case B_PULSE:
        for (BView *child : fChildren)
            PulseViews(child);
        break;
    case B_WINDOW_RESIZED: {
        float width, height;
        // ResizeTo posts this message too, with the size already applied, so ServerResized must
        // cope with a size that fFrame already has. A message that lacks either number is dropped.
        if (message->FindFloat("width", &width) == B_OK
            && message->FindFloat("height", &height) == B_OK)
            ServerResized(width, height);
        break;
    }
    case B_WINDOW_MOVED: {
        BPoint where;
        if (find_point(message, "where", &where) != B_OK)
            break;
        if (where != fFrame.LeftTop())
            fFrame.OffsetTo(where);
        // The hook goes by the last reported position, not by fFrame, which MoveTo has already
        // changed. After MoveTo(10, 20) from (0, 0), fFrame is at (10, 20) when the message
        // arrives but fReportedPosition is still (0, 0), so FrameMoved runs; a second message with
        // the same point does nothing.
        if (where != fReportedPosition) {
            fReportedPosition = where;
            FrameMoved(where);
        }
        break;
    }
    case B_WINDOW_ACTIVATED: {
        bool active = false;
        message->FindBool("active", &active);
        // Only a change calls the hook, so repeated reports are swallowed. A message without the
        // field counts as inactive.
        if (active != fActive) {
            fActive = active;
            WindowActivated(active);
        }
        break;
    }
    case B_SCREEN_CHANGED: {
        BRect frame;
        int32 space = B_RGB32;
        // Missing fields are no error: the hook then gets the default rectangle and B_RGB32.
        find_rect(message, "frame", &frame);
        message->FindInt32("mode", &space);
        ScreenChanged(frame, (color_space)space);
        break;
    }
    case kit_private::WINDOW_MINIMIZED:
        // Only noted, not passed to Minimize, which would send the request back to the server.
        message->FindBool("minimized", &fMinimized);
        break;
    case B_ZOOM:
        Zoom();
        break;
    case B_MINIMIZE: {
        bool minimize = true;
        message->FindBool("minimize", &minimize);
        Minimize(minimize);
        break;
    }
    case B_QUIT_REQUESTED:
        // The close button of a window that may not be closed does nothing.
        if ((fFlags & B_NOT_CLOSABLE) && message->HasData("_close_button_", B_BOOL_TYPE))
            break;
        // A quit request without the "_close_button_" field gets here even when B_NOT_CLOSABLE is
        // set.
        BLooper::DispatchMessage(message, this);
        break;
    default:
        BLooper::DispatchMessage(message, this);
        break;
    }
}

// --- hooks ---------------------------------------------------------------------------------------

void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::WindowActivated(bool) {}
void BWindow::MenusBeginning() {}
void BWindow::MenusEnded() {}
void BWindow::ScreenChanged(BRect, color_space) {}

// Carries out what Zoom() has worked out, in both directions; an override can change how the
// window zooms. Because it goes through ResizeTo, the size limits still apply.
void BWindow::Zoom(BPoint origin, float width, float height)
{
    MoveTo(origin);
    ResizeTo(width, height);
}

void BWindow::Minimize(bool minimize)
{
    // Set without waiting for the server's WINDOW_MINIMIZED report, so IsMinimized() is right as
    // soon as the call returns.
    fMinimized = minimize;
    if (fServer)
        fServer->Minimize(minimize);
}

// --- showing ---------------------------------------------------------------------------------------

void BWindow::Show()
{
    // Decided under the lock but acted on after Unlock, so the loop is not started while this call
    // still holds the window.
    bool start = false;
    if (!Lock())
        return;
    // The level starts at 1, so the first Show brings it to 0 and the window appears. Only the
    // step to 0 acts: after two Hide() calls the level is 2, one Show leaves 1 and changes
    // nothing, the next one shows the window. A Show too many gives -1, and it then takes two
    // Hide() calls to hide the window.
    fShowLevel--;
    if (fShowLevel == 0) {
        // A negative thread id means that the loop has not been started; a Show that follows a
        // Hide finds it running.
        start = Thread() < 0;
        // Everything is drawn before the window first appears.
        InvalidateRect(Bounds());
        if (fServer)
            fServer->Show(true);
    }
    Unlock();
    if (start)
        Run();
}

void BWindow::Hide()
{
    if (!Lock())
        return;
    fShowLevel++;
    // Only the step from 0 to 1 reaches the server; deeper hides are just counted.
    if (fShowLevel == 1 && fServer)
        fServer->Show(false);
    Unlock();
}

bool BWindow::IsHidden() const
{
    return fShowLevel > 0;
}

void BWindow::Activate(bool active)
{
    // For a hidden window the request is dropped, not kept for later. fActive is not touched here;
    // it follows the B_WINDOW_ACTIVATED message.
    if (fServer && !IsHidden())
        fServer->Activate(active);
}

void BWindow::Zoom()
{
    // A valid fZoomRestore is the mark of a zoomed window. It is copied and cleared before the
    // hook runs, so the next call zooms again.
    if (fZoomRestore.IsValid()) {
        BRect restore = fZoomRestore;
        fZoomRestore = BRect();
        Zoom(restore.LeftTop(), restore.Width(), restore.Height());
        return;
    }
    BScreen screen(this);
    BRect area = screen.IsValid() ? screen.Frame() : BRect(0, 0, 1023, 767);
    // The smallest value wins. With the default limits of 32768 and the fallback area, 1023 and
    // 767 remain, which is 1024 x 768 pixels.
    float width = std::min({fZoomWidth, fMaxWidth, area.Width()});
    float height = std::min({fZoomHeight, fMaxHeight, area.Height()});
    // Has to be saved before the hook, which changes fFrame through MoveTo and ResizeTo.
    fZoomRestore = fFrame;
    Zoom(area.LeftTop(), width, height);
}

// --- geometry --------------------------------------------------------------------------------------

BRect BWindow::Frame() const
{
    return fFrame;
}

BRect BWindow::Bounds() const
{
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint where)
{
    where.x = (float)(int32)where.x;
    where.y = (float)(int32)where.y;
    // Compared after the cut to whole pixels: 10.7 becomes 10, so a window already at 10 stays put
    // and no message is posted.
    if (where == fFrame.LeftTop())
        return;
    fFrame.OffsetTo(where);
    if (fServer)
        fServer->MoveTo(where);
    // FrameMoved is not called from here, since the caller may be on another thread; the posted
    // message makes the window's loop call it.
    BMessage moved(B_WINDOW_MOVED);
    add_point(&moved, "where", where);
    PostMessage(&moved);
}

void BWindow::MoveBy(float dx, float dy)
{
    MoveTo(BPoint(fFrame.left + dx, fFrame.top + dy));
}

void BWindow::ResizeTo(float width, float height)
{
    // The fraction is cut before the limits apply: with limits of 100 and 400, 450.9 becomes 450
    // and then 400. std::clamp needs a minimum no greater than the maximum, which SetSizeLimits
    // ensures.
    width = std::clamp((float)(int32)width, fMinWidth, fMaxWidth);
    height = std::clamp((float)(int32)height, fMinHeight, fMaxHeight);
    width = std::max(width, 0.0f);
    height = std::max(height, 0.0f);
    if (width == fFrame.Width() && height == fFrame.Height())
        return;
    ApplyResize(width, height);
    // The server counts pixels while width is the distance between the edge pixels, so 99 is sent
    // as 100.
    if (fServer)
        fServer->ResizeTo((int32)width + 1, (int32)height + 1);
    BMessage resized(B_WINDOW_RESIZED);
    resized.AddFloat("width", width);
    resized.AddFloat("height", height);
    PostMessage(&resized);
}

void BWindow::ResizeBy(float dw, float dh)
{
    ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    // A negative minimum becomes 0, and a maximum below its minimum is raised to it: 200 and 100
    // give 200 for both, which fixes that dimension.
    fMinWidth = std::max(0.0f, minWidth);
    fMaxWidth = std::max(fMinWidth, maxWidth);
    fMinHeight = std::max(0.0f, minHeight);
    fMaxHeight = std::max(fMinHeight, maxHeight);
    // The upper limits are capped before the + 1, so the default 32768 reaches the server as 32767
    // + 1 = 32768 pixels.
    if (fServer)
        fServer->SetSizeLimits((int32)fMinWidth + 1, (int32)std::min(fMaxWidth, 32767.0f) + 1,
                               (int32)fMinHeight + 1, (int32)std::min(fMaxHeight, 32767.0f) + 1);
    float width = std::clamp(fFrame.Width(), fMinWidth, fMaxWidth);
    float height = std::clamp(fFrame.Height(), fMinHeight, fMaxHeight);
    // A window that already fits the new limits is left alone and no resize message is posted.
    if (width != fFrame.Width() || height != fFrame.Height())
        ResizeTo(width, height);
}

void BWindow::GetSizeLimits(float *minWidth, float *maxWidth, float *minHeight,
                            float *maxHeight) const
{
    // Each pointer may be null when the caller does not want that value.
    if (minWidth) *minWidth = fMinWidth;
    if (maxWidth) *maxWidth = fMaxWidth;
    if (minHeight) *minHeight = fMinHeight;
    if (maxHeight) *maxHeight = fMaxHeight;
}

void BWindow::SetZoomLimits(float maxWidth, float maxHeight)
{
    // Takes effect at the next zoom; a window that is zoomed now keeps its size.
    fZoomWidth = maxWidth;
    fZoomHeight = maxHeight;
}

BPoint BWindow::ConvertToScreen(BPoint p) const
{
    // Window coordinates start at the frame's top left corner, so converting is a plain shift:
    // with the frame at (100, 50), (10, 10) becomes (110, 60).
    return p + fFrame.LeftTop();
}

BRect BWindow::ConvertToScreen(BRect r) const
{
    return r.OffsetByCopy(fFrame.left, fFrame.top);
}

BPoint BWindow::ConvertFromScreen(BPoint p) const
{
    return p - fFrame.LeftTop();
}

BRect BWindow::ConvertFromScreen(BRect r) const
{
    return r.OffsetByCopy(-fFrame.left, -fFrame.top);
}

// --- title, look, feel, flags --------------------------------------------------------------------

void BWindow::SetTitle(const char *title)
{
    fTitle = title != nullptr ? title : "";
    // The looper was named after the title at construction, so its name has to follow.
    SetName(fTitle.c_str());
    if (fServer)
        fServer->SetTitle(fTitle.c_str());
}

status_t BWindow::SetLook(window_look look)
{
    fLook = look;
    return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
    fFeel = feel;
    return B_OK;
}

status_t BWindow::SetFlags(uint32 flags)
{
    fFlags = flags;
    if (fServer)
        fServer->SetFlags(flags);
    return B_OK;
}

// --- views -----------------------------------------------------------------------------------------

void BWindow::AddChild(BView *child, BView *before)
{
    // A view that already has a parent or a target is refused without notice and stays with its
    // owner; it must be removed from there first.
    if (child == nullptr || child->Parent() != nullptr || child->Target() != nullptr)
        return;
    // When before is null or not a top-level view, find gives end() and the child is appended,
    // which puts it on top.
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(at, child);
    // The view is in the list by now, so code that runs on attachment already finds it there.
    child->AttachToTarget(this);
}

bool BWindow::RemoveChild(BView *child)
{
    auto it = std::find(fChildren.begin(), fChildren.end(), child);
    if (child == nullptr || it == fChildren.end())
        return false;
    // Read while the view is still attached. Its parent is the window, so the frame is in window
    // coordinates and can be invalidated as it is.
    BRect area = child->Frame();
    fChildren.erase(it);
    child->DetachFromTarget();
    InvalidateRect(area);
    return true;
}

BView *BWindow::ChildAt(int32 index) const
{
    if (index < 0 || index >= (int32)fChildren.size())
        return nullptr;
    return fChildren[index];
}

BView *BWindow::FindView(const char *name) const
{
    if (name == nullptr)
        return nullptr;
    // A child's whole subtree is searched before its next sibling, so of several views with the
    // same name one under an earlier child wins.
    for (BView *child : fChildren) {
        if (strcmp(child->Name(), name) == 0)
            return child;
        if (BView *found = child->FindView(name))
            return found;
    }
    return nullptr;
}

namespace {

// Walks down the tree, converting the point at each level. Children are tried last to first
// because later ones lie on top. A view that is hidden or does not contain the point rules out its
// whole branch, so a child is not hit where it sticks out of its parent. When no child takes the
// point, the view itself is the answer.
BView *deepest_at(BView *view, BPoint pointInParent)
{
    if (view->IsHidden() || !view->Frame().Contains(pointInParent))
        return nullptr;
    BPoint inside = view->ConvertFromParent(pointInParent);
    for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
        if (BView *found = deepest_at(view->ChildAt(i), inside))
            return found;
    }
    return view;
}

}  // namespace

BView *BWindow::FindView(BPoint point) const
{
    for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
        if (BView *found = deepest_at(*it, point))
            return found;
    }
    return nullptr;
}

void BWindow::_ViewAttached(BView *view)
{
    AddHandler(view);
    view->SetNextHandler(view->Parent() != nullptr ? static_cast<BHandler *>(view->Parent())
                                                   : static_cast<BHandler *>(this));
    // A view may have been made the focus before it was attached. It then takes the focus over,
    // and the former holder is told to let go.
    if (view->IsFocus() && fFocus != view) {
        BView *old = fFocus;
        fFocus = view;
        if (old != nullptr)
            old->MakeFocus(false);
    }
    InvalidateRect(view->ConvertToTarget(view->Bounds()));
}

// The caller may delete the view once it is detached, so the window must not keep pointing at it;
// a stale fMouseView, for one, would be sent the next transit.
void BWindow::_ViewDetached(BView *view)
{
    if (fFocus == view)
        fFocus = nullptr;
    if (fMouseView == view)
        fMouseView = nullptr;
    if (fPressedView == view)
        fPressedView = nullptr;
    for (Shortcut &shortcut : fShortcuts) {
        // The shortcut itself stays: a null target stands for the window.
        if (shortcut.target == view)
            shortcut.target = nullptr;
    }
    view->SetNextHandler(nullptr);
    RemoveHandler(view);
}

void BWindow::_ViewFocused(BView *view, bool focused)
{
    if (focused) {
        if (fFocus == view)
            return;
        BView *old = fFocus;
        // Recorded before the old view is told, because MakeFocus(false) may lead back here for
        // that view. fFocus then no longer matches it, and the new focus is not cleared.
        fFocus = view;
        if (old != nullptr)
            old->MakeFocus(false);
    } else if (fFocus == view) {
        fFocus = nullptr;
    }
}

