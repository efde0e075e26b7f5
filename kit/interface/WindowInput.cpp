// BWindow input: keys to the focus view (after the shortcuts), mouse messages to the view under
// the pointer or the one holding the press, transits, the wheel, drops; GetMouse and modifiers().

#include <cstring>

#include "kit/app/AppDefs.h"
#include "kit/interface/Window.h"
#include "kit/interface/WindowFields.h"
#include "kit/interface/WindowServerLink.h"

// Takes the input messages that the window's dispatcher passes on and turns them into calls on
// views. Keys try the shortcuts first and then go to fFocus; mouse messages go to the view found
// under the pointer, or to fPressedView while a button is held. HandleMouse compares the view
// under the pointer with fMouseView, the one it was last over, to choose the transits to send.
// Points are converted to a view's own coordinates just before delivery. The pointer and modifier
// queries ask the display server's side directly and fall back to defaults without it.
uint32 modifiers()
{
    kit_private::DisplayLink *link = kit_private::display_link();
    return link != nullptr ? link->Modifiers() : 0;
}

void BWindow::_GetMouse(BPoint *where, uint32 *buttons) const
{
    BPoint point;
    uint32 held = 0, mods = 0;
    // This is what the server saw last, which may be ahead of the mouse messages still in the
    // queue.
    if (fServer)
        fServer->GetMouse(&point, &held, &mods);
    if (where != nullptr)
        *where = point;
    if (buttons != nullptr)
        *buttons = held;
}

void BView::GetMouse(BPoint *location, uint32 *buttons, bool)
{
    BPoint point;
    uint32 held = 0;
    if (BWindow *window = Window()) {
        window->_GetMouse(&point, &held);
        point = ConvertFromTarget(point);
    }
    if (location != nullptr)
        *location = point;
    if (buttons != nullptr)
        *buttons = held;
}

void BWindow::HandleKey(BMessage *message)
{
    // Only a press can be a shortcut; the release of the same key still goes to the focus view.
    if (message->what == B_KEY_DOWN && HandleShortcut(message))
        return;
    BView *view = fFocus;
    if (view == nullptr) {
        MessageReceived(message);
        return;
    }
    if (message->what == B_KEY_DOWN || message->what == B_KEY_UP) {
        const char *bytes = "";
        // A message without the field leaves bytes as it was set above, so strlen has a string to
        // read.
        message->FindString("bytes", &bytes);
        if (message->what == B_KEY_DOWN)
            view->KeyDown(bytes, (int32)strlen(bytes));
        else
            view->KeyUp(bytes, (int32)strlen(bytes));
        return;
    }
    // Unmapped keys and modifier changes go to the view as plain messages, not through KeyDown or
    // KeyUp.
    view->MessageReceived(message);
}

void BWindow::DeliverToView(BView *view, BMessage *message)
{
    BPoint where;
    find_point(message, "where", &where);
    // For an unscrolled view at (20, 30) in the window, (50, 50) becomes (30, 20); the message
    // holds that point only during the delivery.
    BPoint local = view->ConvertFromTarget(where);
    // Keeps the window point readable while "where" is local to the view. A message that already
    // has the field keeps its value.
    if (!message->HasData("be:window_where", B_POINT_TYPE))
        add_point(message, "be:window_where", where);
    replace_point(message, "where", local);
    switch (message->what) {
    case B_MOUSE_DOWN:
        view->MouseDown(local);
        break;
    case B_MOUSE_UP:
        view->MouseUp(local);
        break;
    default:
        view->MessageReceived(message);
        break;
    }
    // Later handlers (and the transits below) work in window coordinates again.
    replace_point(message, "where", where);
}

// Callers pass window points, also for a view that the pointer has left: one at (20, 30) gets (5,
// 5) as (-15, -25).
void BWindow::SendTransit(BView *view, BPoint windowPoint, uint32 transit)
{
    view->MouseMoved(view->ConvertFromTarget(windowPoint), transit, nullptr);
}

void BWindow::HandleMouse(BMessage *message)
{
    BPoint where;
    find_point(message, "where", &where);
    int32 buttons = 0;
    message->FindInt32("buttons", &buttons);

    switch (message->what) {
    case B_MOUSE_DOWN: {
        BView *view = FindView(where);
        // The view under the pointer can change without a move, for instance when views are added
        // or removed. The transits are caught up here, so a view hears B_ENTERED_VIEW before
        // MouseDown.
        if (fMouseView != view) {
            if (fMouseView != nullptr)
                SendTransit(fMouseView, where, B_EXITED_VIEW);
            fMouseView = view;
            if (view != nullptr)
                SendTransit(view, where, B_ENTERED_VIEW);
        }
        // Set before delivery: if MouseDown detaches the view, _ViewDetached clears the pointer,
        // while setting it afterwards would bring the stale one back.
        fPressedView = view;
        if (view != nullptr)
            DeliverToView(view, message);
        break;
    }
    case B_MOUSE_UP: {
        // The view that took the press gets the release wherever the pointer is. With two buttons
        // down, the first release leaves buttons nonzero, so the view keeps its hold until the
        // last one.
        BView *view = fPressedView != nullptr ? fPressedView : FindView(where);
        if (buttons == 0)
            fPressedView = nullptr;
        if (view != nullptr)
            DeliverToView(view, message);
        // The pointer may have come to rest over another view (or outside the window).
        if (buttons == 0) {
            bool inside = Bounds().Contains(where);
            // Looked up only after the delivery, since MouseUp may have moved or removed views.
            BView *over = inside ? FindView(where) : nullptr;
            if (over != fMouseView) {
                if (fMouseView != nullptr)
                    SendTransit(fMouseView, where, B_EXITED_VIEW);
                fMouseView = over;
                if (over != nullptr)
                    SendTransit(over, where, B_ENTERED_VIEW);
            }
        }
        break;
    }
    case B_MOUSE_MOVED: {
        if (fPressedView != nullptr && buttons != 0) {
            // While a button is held, the view that took the press follows the pointer
            // wherever it goes, inside the window or out.
            BView *view = fPressedView;
            // Both tests are needed: a view can reach past the window's edge, and a pointer out
            // there counts as outside.
            bool inside = view->ConvertToTarget(view->Bounds()).Contains(where)
                          && Bounds().Contains(where);
            bool was = fMouseView == view;
            // Dragging out of the view and back gives B_EXITED_VIEW, B_OUTSIDE_VIEW for further
            // moves outside, B_ENTERED_VIEW on return and then B_INSIDE_VIEW.
            uint32 transit = inside ? (was ? B_INSIDE_VIEW : B_ENTERED_VIEW)
                                    : (was ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
            fMouseView = inside ? view : nullptr;
            SendTransit(view, where, transit);
            break;
        }
        // If a press is still noted here, buttons is 0: its release never arrived, so the hold
        // ends now.
        fPressedView = nullptr;
        BView *over = Bounds().Contains(where) ? FindView(where) : nullptr;
        if (over != fMouseView) {
            if (fMouseView != nullptr)
                SendTransit(fMouseView, where, B_EXITED_VIEW);
            fMouseView = over;
            if (over != nullptr)
                SendTransit(over, where, B_ENTERED_VIEW);
        } else if (over != nullptr) {
            SendTransit(over, where, B_INSIDE_VIEW);
        }
        break;
    }
    case kit_private::WINDOW_MOUSE_EXIT:
        // A view that holds a press goes on following the pointer outside the window, so its exit
        // is left to the B_MOUSE_MOVED case.
        if (fPressedView == nullptr && fMouseView != nullptr) {
            SendTransit(fMouseView, where, B_EXITED_VIEW);
            fMouseView = nullptr;
        }
        break;
    case B_MOUSE_WHEEL_CHANGED: {
        // The wheel ignores a held press and needs no focus; the focus view is only the fallback
        // when no view lies under the pointer.
        BView *view = FindView(where);
        if (view == nullptr)
            view = fFocus;
        if (view != nullptr)
            DeliverToView(view, message);
        else
            MessageReceived(message);
        break;
    }
    default:
        break;
    }
}

void BWindow::HandleDrop(BMessage *message)
{
    BPoint screen;
    find_point(message, "_drop_point_", &screen);
    // Unlike "where" in mouse messages, the drop point is in screen coordinates: with the frame at
    // (100, 50), (130, 90) becomes (30, 40).
    BPoint where = ConvertFromScreen(screen);
    BView *view = FindView(where);
    if (view == nullptr)
        view = fFocus;
    // The message is passed on unchanged, so the receiver still reads a screen point in
    // "_drop_point_".
    if (view != nullptr)
        view->MessageReceived(message);
    else
        MessageReceived(message);
}
