// The display server's event handling: keys, text, the pointer, the wheel, window events and
// drops, each turned into a message for its window's queue.

#include <SDL.h>

#include <unistd.h>

#include <cstring>
#include <map>

#include "kit/app/AppDefs.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "kit/interface/WindowFields.h"
#include "kit/kernel/OS.h"
#include "kit/server/DisplayServer.h"
#include "kit/server/SdlWindow.h"
#include "kit/server/ServerEvents.h"
#include "kit/storage/Entry.h"
#include "kit/storage/EntryRef.h"

namespace kit_private {

namespace {

// Translates SDL's mask of all held buttons; kit_button below translates the single button of a
// press or release. Buttons beyond these three are dropped.
uint32 kit_buttons(uint32 sdlState)
{
    uint32 buttons = 0;
    if (sdlState & SDL_BUTTON_LMASK) buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_RMASK) buttons |= B_SECONDARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_MMASK) buttons |= B_TERTIARY_MOUSE_BUTTON;
    return buttons;
}

uint32 kit_button(uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return B_PRIMARY_MOUSE_BUTTON;
    case SDL_BUTTON_RIGHT: return B_SECONDARY_MOUSE_BUTTON;
    case SDL_BUTTON_MIDDLE: return B_TERTIARY_MOUSE_BUTTON;
    default: return 0;
    }
}

// The typed text goes in twice: whole as "bytes", and as one "byte" entry for each UTF-8 byte. An
// é (0xc3 0xa9) gives one "bytes" string and two "byte" values, -61 and -87. A key without bytes
// gets neither field.
void add_key_fields(BMessage *message, const key_translation &key, bool repeat)
{
    message->AddInt64("when", system_time());
    message->AddInt32("modifiers", (int32)key.modifiers);
    message->AddInt32("key", key.key);
    message->AddInt32("raw_char", key.rawChar);
    if (!key.bytes.empty()) {
        message->AddString("bytes", key.bytes);
        for (char c : key.bytes)
            message->AddInt8("byte", (int8)c);
    }
    if (repeat)
        message->AddInt32("be:key_repeat", 1);
}

// The bytes each key held down typed, so that its release reads the same (server thread).
std::map<int32, std::string> sDownBytes;

// Joins a press with the text SDL queued for it, translates the pair, updates the server's
// modifiers, and then sends either a modifier change or a key message. Events for an unknown
// window go to the active one.
void handle_key(DisplayServer &server, const SDL_KeyboardEvent &event)
{
    SdlWindow *window = server.Find(event.windowID);
    if (window == nullptr)
        window = server.Active();
    bool down = event.type == SDL_KEYDOWN;

    // The text SDL typed for this key comes straight after it.
    SDL_Event next;
    std::string text;
    bool haveText = false;
    // Both peeks leave the queue as it is. The first finds any waiting text event, the second
    // checks that it is at the head. Text further back belongs to something else and is left for
    // handle_text.
    if (down && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
        SDL_Event first;
        // Only when it is the very next event in the queue.
        if (SDL_PeepEvents(&first, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1
            && first.type == SDL_TEXTINPUT) {
            text = first.text.text;
            haveText = true;
        }
    }
    key_translation key = translate_key(event.keysym.sym, event.keysym.scancode,
                                        event.keysym.mod, haveText ? text.c_str() : nullptr);
    // Takes the text event off the queue, or handle_text would send the same character as a second
    // key down. Text the translation made nothing of, such as with a command key that has no
    // character, stays queued and arrives as plain text.
    if (haveText && (key.usesText || key.isModifier || key.mapped || !key.bytes.empty()))
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);

    uint32 old = server.Modifiers();
    uint32 now = key.modifiers;
    // Modifier keys end here and never produce a key message. The window's pointer snapshot gets
    // the new bits even when nothing changed, but the message is sent only on a real change.
    if (key.isModifier) {
        server.SetModifiers(now);
        if (window != nullptr) {
            window->SetMouse(window->LastMouse(), window->Buttons(), now);
            if (old != now) {
                BMessage message(B_MODIFIERS_CHANGED);
                message.AddInt64("when", system_time());
                message.AddInt32("modifiers", (int32)now);
                message.AddInt32("be:old_modifiers", (int32)old);
                window->Deliver(message);
            }
        }
        return;
    }
    server.SetModifiers(now);
    // A release carries no text, so on its own an A key would translate as unmapped with no bytes.
    // The press stored "a" under its scancode, and the release takes it back and goes out as
    // B_KEY_UP with "a". An unmapped press erases any older entry. This runs before the window
    // check, so the table stays right with no window to tell.
    if (down) {
        if (key.mapped)
            sDownBytes[event.keysym.scancode] = key.bytes;
        else
            sDownBytes.erase(event.keysym.scancode);
    } else if (auto it = sDownBytes.find(event.keysym.scancode); it != sDownBytes.end()) {
        key.bytes = it->second;
        key.mapped = true;
        sDownBytes.erase(it);
    }
    if (window == nullptr)
        return;
    uint32 what;
    if (key.mapped)
        what = down ? B_KEY_DOWN : B_KEY_UP;
    else
        what = down ? B_UNMAPPED_KEY_DOWN : B_UNMAPPED_KEY_UP;
    BMessage message(what);
    add_key_fields(&message, key, event.repeat != 0);
    window->Deliver(message);
}

// Text with no key press of its own: composed characters, characters the keymap does not have.
void handle_text(DisplayServer &server, const SDL_TextInputEvent &event)
{
    SdlWindow *window = server.Find(event.windowID);
    if (window == nullptr)
        window = server.Active();
    if (window == nullptr || event.text[0] == '\0')
        return;
    key_translation key;
    key.bytes = event.text;
    key.key = 0;
    // Only ASCII has a raw character here. The first byte of a longer sequence, such as 0xc3 for
    // é, is not a character by itself, so it gives 0.
    key.rawChar = (uint8)event.text[0] < 0x80 ? (uint8)event.text[0] : 0;
    // Typed text must not read as a command shortcut. These are the same two bits translate_key
    // clears for AltGr text.
    key.modifiers = server.Modifiers() & ~(uint32)(B_COMMAND_KEY | B_RIGHT_COMMAND_KEY);
    key.mapped = true;
    BMessage message(B_KEY_DOWN);
    add_key_fields(&message, key, false);
    window->Deliver(message);
}

void handle_motion(DisplayServer &server, const SDL_MouseMotionEvent &event)
{
    SdlWindow *window = server.Find(event.windowID);
    if (window == nullptr)
        return;
    cursor_mouse_moved();
    BPoint where(event.x, event.y);
    uint32 buttons = kit_buttons(event.state);
    uint32 mods = server.Modifiers();
    // The snapshot is updated before the message is queued, so GetMouse is not behind the movement
    // the window is handling.
    window->SetMouse(where, buttons, mods);
    BMessage message(B_MOUSE_MOVED);
    message.AddInt64("when", system_time());
    add_point(&message, "where", where);
    message.AddInt32("buttons", (int32)buttons);
    message.AddInt32("modifiers", (int32)mods);
    window->Deliver(message);
}

void handle_button(DisplayServer &server, const SDL_MouseButtonEvent &event)
{
    SdlWindow *window = server.Find(event.windowID);
    if (window == nullptr)
        return;
    uint32 button = kit_button(event.button);
    if (button == 0)
        return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // The event names only the button that changed, so the held set comes from the window's
    // snapshot. With the primary button held, pressing the secondary gives both, and releasing the
    // primary then leaves the secondary.
    uint32 buttons = window->Buttons();
    buttons = down ? (buttons | button) : (buttons & ~button);
    BPoint where(event.x, event.y);
    uint32 mods = server.Modifiers();
    window->SetMouse(where, buttons, mods);
    // With a real display, activation comes from SDL_WINDOWEVENT_FOCUS_GAINED instead. The window
    // is made active before its mouse down is queued, and popups and windows that avoid focus are
    // passed over.
    if (down && server.Headless() && server.Active() != window
        && !(window->Flags() & (B_POPUP_WINDOW | B_AVOID_FOCUS)))
        server.SetActive(window);  // a click activates, as a window manager would
    BMessage message(down ? B_MOUSE_DOWN : B_MOUSE_UP);
    message.AddInt64("when", system_time());
    add_point(&message, "where", where);
    message.AddInt32("buttons", (int32)buttons);
    message.AddInt32("modifiers", (int32)mods);
    if (down)
        message.AddInt32("clicks", event.clicks > 0 ? event.clicks : 1);
    window->Deliver(message);
}

void handle_wheel(DisplayServer &server, const SDL_MouseWheelEvent &event)
{
    SdlWindow *window = server.Find(event.windowID);
    if (window == nullptr)
        return;
    float dx = (float)event.x, dy = (float)event.y;
    // SDL reports flipped scrolling with the signs reversed; this restores the wheel's physical
    // direction. A y of 1 is sent as -1 normally and as 1 when flipped.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    BMessage message(B_MOUSE_WHEEL_CHANGED);
    message.AddInt64("when", system_time());
    // Positive y scrolls down the document, as the wheel turned towards the user.
    message.AddFloat("be:wheel_delta_x", dx);
    message.AddFloat("be:wheel_delta_y", -dy);
    add_point(&message, "where", window->LastMouse());
    message.AddInt32("modifiers", (int32)server.Modifiers());
    window->Deliver(message);
}

void deliver_drop(DisplayServer &server, SdlWindow *window)
{
    std::vector<std::string> files;
    // Swapping empties the window's list at once, so the next drop starts clean even if this one
    // returns early.
    files.swap(window->DropFiles());
    if (files.empty())
        return;
    BMessage message(B_SIMPLE_DATA);
    int32 count = 0;
    for (const std::string &path : files) {
        entry_ref ref;
        // A path that names nothing (the file went away meanwhile) is left out.
        if (access(path.c_str(), F_OK) == 0 && get_ref_for_path(path.c_str(), &ref) == B_OK) {
            message.AddRef("refs", &ref);
            count++;
        }
    }
    if (count == 0)
        return;
    BPoint where = window->LastMouse();
    // Adding the window's position turns window coordinates into screen ones: a pointer at (10,
    // 20) in a window at (100, 50) gives (110, 70). The point is the last one the pointer snapshot
    // holds.
    add_point(&message, "_drop_point_", where + window->Position());
    message.AddInt64("when", system_time());
    window->Deliver(message);
    (void)server;
}

void handle_drop(DisplayServer &server, const SDL_DropEvent &event)
{
    SdlWindow *window = server.Find(event.windowID);
    if (window == nullptr)
        window = server.Active();
    switch (event.type) {
    case SDL_DROPBEGIN:
        if (window != nullptr)
            window->DropFiles().clear();
        break;
    case SDL_DROPFILE:
        if (window != nullptr && event.file != nullptr)
            window->DropFiles().push_back(event.file);
        break;
    case SDL_DROPCOMPLETE:
        if (window != nullptr)
            deliver_drop(server, window);
        break;
    default:
        break;
    }
    // The receiver of a drop event owns its string. It is freed here for every event type, window
    // or not; the list above keeps its own copy.
    if (event.file != nullptr)
        SDL_free(event.file);
}

void handle_window_event(DisplayServer &server, const SDL_WindowEvent &event)
{
    SdlWindow *window = server.Find(event.windowID);
    if (window == nullptr)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        window->Repaint();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // The old surface no longer fits, so it is replaced before the window hears of its new
        // size and starts to draw.
        window->SurfaceChanged();
        BMessage message(B_WINDOW_RESIZED);
        message.AddInt64("when", system_time());
        // The kit's sizes are one less than the pixel count: 640 pixels are sent as 639.
        message.AddFloat("width", (float)(event.data1 - 1));
        message.AddFloat("height", (float)(event.data2 - 1));
        window->Deliver(message);
        break;
    }
    case SDL_WINDOWEVENT_MOVED: {
        BPoint where((float)event.data1, (float)event.data2);
        // Kept on the server's side too, since deliver_drop needs it for screen coordinates.
        window->SetPosition(where);
        BMessage message(B_WINDOW_MOVED);
        message.AddInt64("when", system_time());
        add_point(&message, "where", where);
        window->Deliver(message);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!server.Headless())
            server.SetActive(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Clears the active window only if it is still this one. If another window's gain came
        // first, the late loss must not undo it.
        if (!server.Headless() && server.Active() == window)
            server.SetActive(nullptr);
        break;
    case SDL_WINDOWEVENT_LEAVE: {
        BMessage message(WINDOW_MOUSE_EXIT);
        add_point(&message, "where", window->LastMouse());
        message.AddInt64("when", system_time());
        window->Deliver(message);
        break;
    }
    case SDL_WINDOWEVENT_CLOSE: {
        // Only a request: nothing is closed here, and the window decides what to do with the
        // message.
        BMessage message(B_QUIT_REQUESTED);
        message.AddBool("_close_button_", true);
        window->Deliver(message);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        BMessage message(WINDOW_MINIMIZED);
        message.AddBool("minimized", event.event == SDL_WINDOWEVENT_MINIMIZED);
        window->Deliver(message);
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Sends each event to the handler for its kind and ignores the rest. Text arrives here only when
// handle_key has not already taken it with its key press.
void handle_event(DisplayServer &server, const SDL_Event &event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handle_key(server, event.key);
        break;
    case SDL_TEXTINPUT:
        handle_text(server, event.text);
        break;
    case SDL_MOUSEMOTION:
        handle_motion(server, event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handle_button(server, event.button);
        break;
    case SDL_MOUSEWHEEL:
        handle_wheel(server, event.wheel);
        break;
    case SDL_WINDOWEVENT:
        handle_window_event(server, event.window);
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    // Dropped text is not delivered, but it still goes to handle_drop so that its string is freed.
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        handle_drop(server, event.drop);
        break;
    default:
        break;
    }
}

}  // namespace kit_private
