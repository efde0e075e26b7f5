// The window's look at pointer messages before its views: Ctrl+wheel over the editing view is one
// step of the Font Size menu per turn, sent as the menu's own item would send it, so that the
// view, the menus and the status bar follow the same way; the middle button and the PRIMARY
// selection are in OndleWindowPrimary.cpp.

#include "window/OndleWindow.h"

#include "kit/app/AppDefs.h"
#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/WindowFields.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "window/FFont.h"

float OndleWindow::StepFontSize(float c, bool up)
{
    int32 sizes[24];
    const int32 n = FontSizeList(c, sizes);
    if (up) {
        for (int32 k = 0; k < n; k++) {
            if (static_cast<float>(sizes[k]) > c)
                return static_cast<float>(sizes[k]);
        }
    } else {
        for (int32 k = n - 1; k >= 0; k--) {
            if (static_cast<float>(sizes[k]) < c)
                return static_cast<float>(sizes[k]);
        }
    }
    return c;
}

void OndleWindow::DispatchMessage(BMessage *message, BHandler *handler)
{
    if (message->what == B_MOUSE_DOWN && PastePrimary(message))
        return;
    if (message->what == B_PULSE || message->what == B_MOUSE_UP) {
        BWindow::DispatchMessage(message, handler);
        OfferPrimary();
        return;
    }
    if (message->what != B_MOUSE_WHEEL_CHANGED || editView == nullptr) {
        BWindow::DispatchMessage(message, handler);
        return;
    }
    int32 mods = 0;
    if (message->FindInt32(FIELD_MODIFIERS, &mods) != B_OK)
        mods = static_cast<int32>(modifiers());
    BPoint where;
    const bool placed = find_point(message, "where", &where) == B_OK;
    float dy = 0;
    message->FindFloat("be:wheel_delta_y", &dy);
    // Only the vertical wheel over the editing view; a wheel turned elsewhere (the status bar's
    // fields, the scroll bars) and Shift for sideways scrolling keep their ways.
    if (!(mods & B_CONTROL_KEY) || (mods & B_SHIFT_KEY) || dy == 0 ||
        (placed && FindView(where) != editView)) {
        BWindow::DispatchMessage(message, handler);
        return;
    }
    const float c = editView->font.Size();
    // The wheel turned away from the user (negative) makes the text larger.
    const float size = StepFontSize(c, dy < 0);
    if (size == c)
        return;
    FFont font(editView->font);
    font.SetSize(size);
    font.SetMask(B_FONT_SIZE);
    BMessage change(MSG_FONT);
    AddMessageFont(&change, FIELD_FONT, &font);
    PostMessage(&change);
}
