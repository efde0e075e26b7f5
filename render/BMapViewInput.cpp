// BMapView: keys and the mouse. The view never edits: every key and click becomes a message to its
// document (with "OWin", so the document knows which cursor to use), and the document answers with
// drawing-port codes on which the view redraws and moves its caret.

#include <cstdio>
#include <vector>

#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/interface/Cursor.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/BSBar.h"
#include "render/ViewBase.h"

namespace {

// Keypad keys by the kit's key numbers.
constexpr int32 kKeypadTimes = 0x24;
constexpr int32 kKeypadMinus = 0x25;
constexpr int32 kKeypadPlus = 0x3A;
// Control or Option held.
constexpr int32 kCommandMask = B_CONTROL_KEY | B_OPTION_KEY;
// Lines the view moves per notch of the mouse wheel.
constexpr float kWheelLines = 3;

// The keys of typing and moving about, which the document may handle in the window's thread:
// short, frequent, and never waiting for anything. Enter (which may run a command), the clipboard,
// the commands and the control characters always go through the document's own thread.
bool HandledHere(uint32 code)
{
    switch (code) {
    case MSG_INSERT_TEXT:
    case MSG_BACKSPACE:
    case MSG_DELETE:
    case MSG_CHAR_LEFT:
    case MSG_CHAR_RIGHT:
    case MSG_LINE_UP:
    case MSG_LINE_DOWN:
    case MSG_LINE_START:
    case MSG_LINE_END:
    case MSG_PAGE_UP:
    case MSG_PAGE_DOWN:
        return true;
    default:
        return false;
    }
}

}  // namespace

KeyAction BMapView::TranslateKey(const char *bytes, int32 key, int32 modifiers)
{
    const uint8 b = bytes != nullptr ? (uint8)bytes[0] : 0;
    const bool shift = (modifiers & B_SHIFT_KEY) != 0;
    KeyAction a{0, false};

    switch (b) {
    case 2:
    case B_LEFT_ARROW: a.code = MSG_CHAR_LEFT; break;
    case 6:
    case B_RIGHT_ARROW: a.code = MSG_CHAR_RIGHT; break;
    case B_UP_ARROW: a.code = MSG_LINE_UP; break;
    case 14:
    case B_DOWN_ARROW: a.code = MSG_LINE_DOWN; break;
    case B_FUNCTION_KEY:
        switch (key) {
        case B_F1_KEY: a.code = MSG_MARK_START; break;
        case B_F2_KEY: a.code = MSG_MARK_END; break;
        case B_F3_KEY: a.code = shift ? CMD_FIND_BACKWARD : CMD_FIND_FORWARD; break;
        case B_F4_KEY: a.code = CMD_NEXT_ERROR; break;
        default: a.code = MSG_LINE_UP; break;
        }
        break;
    case B_BACKSPACE: a.code = MSG_BACKSPACE; break;
    case B_INSERT:
    case B_DELETE: a.code = MSG_DELETE; break;
    case B_TAB:
        a.code = MSG_INSERT_TEXT;
        a.text = true;
        break;
    case B_ENTER:
        if (shift) {
            a.code = MSG_INSERT_TEXT;
            a.text = true;
        } else {
            a.code = MSG_NEWLINE;
        }
        break;
    case 3: a.code = MSG_INTERRUPT; break;
    case 26: a.code = MSG_TERMINATE; break;
    case 18: a.code = CMD_FIND_BACKWARD; break;
    case 19: a.code = CMD_FIND_FORWARD; break;
    case 17: a.code = MSG_CONTROL_Q; break;
    case 20: a.code = MSG_CONTROL_T; break;
    case 22: a.code = MSG_CONTROL_V; break;
    case 7:
    case 15:
    case 21:
    case 23:
    case 24:
    case 25: a.code = MSG_CONTROL_UNUSED; break;
    default: break;
    }

    switch (b) {
    case B_HOME: a.code = MSG_LINE_START; break;
    case B_END: a.code = MSG_LINE_END; break;
    case B_PAGE_UP: a.code = MSG_PAGE_UP; break;
    case B_PAGE_DOWN: a.code = MSG_PAGE_DOWN; break;
    default: break;
    }

    if (modifiers & kCommandMask) {
        switch (b) {
        case B_TAB:
            a.code = CMD_SWITCH_WINDOW;
            a.text = false;
            break;
        case B_PAGE_UP: a.code = MSG_CONTROL_K; break;
        case B_PAGE_DOWN: a.code = MSG_CONTROL_L; break;
        case B_LEFT_ARROW: a.code = MSG_LINE_START; break;
        case B_RIGHT_ARROW: a.code = MSG_LINE_END; break;
        case B_UP_ARROW: a.code = MSG_GO_TOP; break;
        case B_DOWN_ARROW: a.code = MSG_GO_BOTTOM; break;
        default: break;
        }
    }

    if (!(modifiers & B_NUM_LOCK)) {
        switch (key) {
        case kKeypadTimes: a.code = MSG_COPY_LINE; a.text = false; break;
        case kKeypadMinus: a.code = MSG_CUT_LINE; a.text = false; break;
        case kKeypadPlus: a.code = B_PASTE; a.text = false; break;
        default: break;
        }
    }

    if (a.code == 0 && b >= 32) {
        a.code = MSG_INSERT_TEXT;
        a.text = true;
    }
    return a;
}

bool BMapView::DoKeyDown(const char *bytes, int32 key, int32 modifiers)
{
    const KeyAction a = TranslateKey(bytes, key, modifiers);

    // The document starts a selection on the first shifted movement and extends it on the next.
    int32 shift = (modifiers & B_SHIFT_KEY) ? SHIFT_HELD : 0;
    if (prevShift)
        shift |= SHIFT_CONTINUES;
    prevShift = (modifiers & B_SHIFT_KEY) != 0;

    if (a.code == 0) {
        printf("not accepted! (%d) [%d]\n", bytes != nullptr ? (int)(uint8)bytes[0] : 0, (int)key);
        fflush(stdout);
        return false;
    }
    BMessage message(a.code);
    if (shift != 0)
        message.AddInt32(FIELD_SHIFT, shift);
    if (a.text && bytes != nullptr)
        message.AddString(FIELD_TEXT, bytes);

    if (a.code == CMD_FIND_FORWARD || a.code == CMD_FIND_BACKWARD) {
        // The window adds the search text.
        if (stats->win != nullptr)
            stats->win->PostMessage(&message);
        return false;
    }
    message.AddPointer(FIELD_OWIN, stats->win);
    if (doc == nullptr)
        return false;
    if (HandledHere(a.code) && doc->HandleIfIdle(&message))
        return true;
    doc->PostMessage(&message);
    return false;
}

namespace {

// A key message's fields. A key relayed from a terminal has no "modifiers": it then counts as
// modifiers 0, except that the keypad rule is off, so relayed characters insert themselves.
void KeyFields(const BMessage *message, int32 &key, int32 &modifiers)
{
    key = 0;
    modifiers = 0;
    if (message == nullptr)
        return;
    message->FindInt32(FIELD_KEY, &key);
    if (message->FindInt32(FIELD_MODIFIERS, &modifiers) != B_OK)
        modifiers = B_NUM_LOCK;
}

}  // namespace

void BMapView::KeyDown(const char *bytes, int32)
{
    // Held across the keys and their pass, when the drawing thread is not at work already: that
    // thread, woken by the document's codes for keys handled here, waits for it and then finds
    // them drawn.
    std::unique_lock<std::mutex> step(stepMutex, std::try_to_lock);
    BWindow *window = Window();
    int32 key = 0, modifiers = 0;
    KeyFields(window != nullptr ? window->CurrentMessage() : nullptr, key, modifiers);
    bool here = DoKeyDown(bytes, key, modifiers);
    if (window == nullptr)
        return;

    // Keys typed faster than the view handles them are translated now, in order. Key releases,
    // modifier changes, pointer moves and pulses between them are stepped over; anything else (a
    // click, a command, an update, a key that is one of the window's shortcuts, which the window
    // resolves when it dispatches it) ends the run, so no key overtakes it.
    // They are taken out first and posted after: posting may wait for room in the document's
    // queue, and nothing may wait while this queue is locked.
    BMessageQueue *queue = window->MessageQueue();
    std::vector<BMessage *> keys;
    queue->Lock();
    for (int32 index = 0;;) {
        BMessage *next = queue->FindMessage(index);
        if (next == nullptr)
            break;
        if (next->what == B_KEY_UP || next->what == B_MODIFIERS_CHANGED ||
            next->what == B_MOUSE_MOVED || next->what == B_PULSE) {
            index++;
            continue;
        }
        if (next->what != B_KEY_DOWN)
            break;
        int32 raw = 0, held = 0;
        if (next->FindInt32(FIELD_MODIFIERS, &held) == B_OK && (held & B_COMMAND_KEY) != 0 &&
            next->FindInt32(FIELD_RAW_CHAR, &raw) == B_OK && raw > 0 &&
            window->HasShortcut(static_cast<uint32>(raw), static_cast<uint32>(held)))
            break;
        queue->RemoveMessage(next);
        keys.push_back(next);
    }
    queue->Unlock();
    for (BMessage *next : keys) {
        const char *text = nullptr;
        next->FindString(FIELD_BYTES, &text);
        KeyFields(next, key, modifiers);
        here = DoKeyDown(text != nullptr ? text : "", key, modifiers) || here;
        delete next;
    }
    // Edits made here are drawn here too, in one pass for the whole run of keys: the drawing
    // thread would only be woken to do the same a little later.
    if (here && step.owns_lock())
        PassNow(step);
}

void BMapView::MouseDown(BPoint where)
{
    MakeFocus(true);

    int32 clicks = 0;
    BWindow *window = Window();
    if (window != nullptr && window->CurrentMessage() != nullptr)
        window->CurrentMessage()->FindInt32(FIELD_CLICKS, &clicks);
    // Clicks 1, 2, 3, 4 give 1, 2, 3, 1; double and triple clicks act like single ones.
    const int32 c = clicks - 1;
    tracking = (c % 3) + 1;

    if (doc == nullptr)
        return;
    where += origin;
    doc->Lock();
    SetFont(&font);
    renderer->Target(this, lineHeight, glyphHeight, viewWidth, doc);
    const int32 place = renderer->Place(where.x, where.y);
    doc->Unlock();

    BMessage message(MSG_PLACE);
    message.AddInt32(FIELD_CODE, PLACE_ALL);
    message.AddInt32(FIELD_PLACE, place);
    message.AddPointer(FIELD_OWIN, stats->win);
    doc->PostMessage(&message);
}

void BMapView::SeekMouse()
{
    BPoint point;
    uint32 buttons = 0;
    GetMouse(&point, &buttons, false);
    point += origin;
    if (point != mouse && doc != nullptr) {
        renderer->Target(this, lineHeight, glyphHeight, viewWidth, doc);
        const int32 place = renderer->Place(point.x, point.y);
        BMessage message(MSG_PLACE);
        message.AddInt32(FIELD_CODE, PLACE_SELECTION_END | PLACE_CURSOR);
        message.AddInt32(FIELD_PLACE, place);
        message.AddPointer(FIELD_OWIN, stats->win);
        doc->PostMessage(&message);
    }
    if (buttons == 0) {
        tracking = 0;
        mouse = BPoint(-1, -1);
    } else {
        mouse = point;
    }
}

void BMapView::MouseMoved(BPoint, uint32 transit, const BMessage *)
{
    if (be_app == nullptr)
        return;
    if (transit == B_ENTERED_VIEW)
        be_app->SetCursor(B_I_BEAM_CURSOR);
    else if (transit == B_EXITED_VIEW)
        be_app->SetCursor(B_HAND_CURSOR);
}

void BMapView::MessageReceived(BMessage *message)
{
    if (message->what != B_MOUSE_WHEEL_CHANGED) {
        BView::MessageReceived(message);
        return;
    }
    float dx = 0, dy = 0;
    message->FindFloat("be:wheel_delta_x", &dx);
    message->FindFloat("be:wheel_delta_y", &dy);
    int32 modifiers = 0;
    if (message->FindInt32(FIELD_MODIFIERS, &modifiers) != B_OK)
        modifiers = (int32)::modifiers();
    // A notch moves a bar by three lines; its change then posts to the port like any other.
    BSBar *bar = vBar;
    float delta = dy;
    if ((modifiers & B_SHIFT_KEY) || (dy == 0 && dx != 0)) {
        bar = hBar;
        delta = dy != 0 ? dy : dx;
    }
    if (bar != nullptr && delta != 0)
        bar->SetValue(bar->Value() + kWheelLines * lineHeight * delta);
}
