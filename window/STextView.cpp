// STextView: one field of the status bar.

#include "window/StatusView.h"

#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "messages/Messages.h"
#include "window/SystemFonts.h"

// Draws a bordered entry field and turns its special keys into focus moves or posted messages.
// KeyDown judges by the first byte and leaves ordinary typing to BTextView; Tab and Escape go to
// the parent bar's MyNav. Modifiers and the key code come from the window's current message, as
// the bytes do not carry them. MakeFocus changes the background and repaints, and Draw picks the
// border from the focus state.
STextView::STextView(BRect frame, const char *name, uint32 resizingMode, int32 command)
    : BTextView(frame, name, frame, resizingMode, B_WILL_DRAW | B_NAVIGABLE), fCommand(command)
{
    BFont plain = PlainFont2();
    SetFontAndColor(&plain, B_FONT_ALL);
    SetViewColor(STATUS_FIELD);
    BRect b = Bounds();
    // The insets keep the text off the border lines; a field 30 wide has its text from 2 to 27.
    SetTextRect(BRect(b.left + 2, b.top + 3, b.right - 3, b.bottom - 2));
}

STextView::~STextView() = default;

void STextView::Draw(BRect update)
{
    const BRect b = Bounds();
    SetHighColor(STATUS_BAR_GREY);
    StrokeLine(BPoint(b.left, b.top), BPoint(b.right, b.top));
    if (!IsFocus()) {
        SetHighColor(STATUS_FOCUSED);
        StrokeLine(BPoint(b.left, b.top + 1), BPoint(b.right, b.top + 1));
        StrokeLine(BPoint(b.left, b.top + 2), BPoint(b.left, b.bottom));
        SetLowColor(STATUS_BAR_GREY);
    } else {
        const BRect inner(b.left, b.top + 1, b.right, b.bottom);
        SetHighColor(STATUS_FOCUSED);
        FillRect(inner);
        SetHighColor(STATUS_FOCUS_FRAME);
        StrokeRect(inner);
    }
    // Last, because the focused field's fill would cover the text.
    BTextView::Draw(update);
}

void STextView::KeyDown(const char *bytes, int32 numBytes)
{
    if (numBytes <= 0 || bytes == nullptr) {
        BTextView::KeyDown(bytes, numBytes);
        return;
    }
    BWindow *window = Window();
    BMessage *current = window != nullptr ? window->CurrentMessage() : nullptr;
    // Null under any other parent; Tab and Escape are then swallowed without effect.
    StatusView *bar = dynamic_cast<StatusView *>(Parent());
    // Unsigned, so the lead byte of a multi-byte character does not turn negative before the
    // comparison.
    switch (static_cast<uint8>(bytes[0])) {
    case B_TAB: {
        int32 mods = 0;
        if (current != nullptr)
            current->FindInt32(FIELD_MODIFIERS, &mods);
        if (bar != nullptr)
            bar->MyNav(this, (mods & B_SHIFT_KEY) ? 0 : 1);
        return;
    }
    case B_ESCAPE:
        if (bar != nullptr)
            bar->MyNav(nullptr, 0);
        return;
    case B_ENTER:
        if (fCommand != 0 && window != nullptr) {
            BMessage entered(fCommand);
            entered.AddString(FIELD_DATA, Text());
            window->PostMessage(&entered);
        }
        return;
    case B_FUNCTION_KEY: {
        int32 key = 0;
        if (current != nullptr)
            current->FindInt32(FIELD_KEY, &key);
        if (key == B_F3_KEY && window != nullptr)
            window->PostMessage(CMD_FIND_FORWARD);
        return;
    }
    default:
        BTextView::KeyDown(bytes, numBytes);
    }
}

void STextView::MakeFocus(bool focused)
{
    SetViewColor(focused ? STATUS_FOCUSED : STATUS_FIELD);
    BTextView::MakeFocus(focused);
    Invalidate();
}
