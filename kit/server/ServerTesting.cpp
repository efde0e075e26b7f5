// Test support of the display server: injection and read-back.

#include "kit/server/ServerTesting.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cctype>
#include <cstring>
#include <sstream>

#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"
#include "kit/server/DisplayServer.h"
#include "kit/server/SdlWindow.h"

namespace kit_private::testing {

namespace {

// The cast is unchecked: it relies on the kit's server windows being SdlWindow objects. A null
// BWindow gives null, which on_server() turns into B_BAD_VALUE and read_screen_pixels() into
// false.
SdlWindow *server_window(BWindow *window)
{
    return window != nullptr ? static_cast<SdlWindow *>(window->_ServerWindow()) : nullptr;
}

// The common path of the injectors: finds the server's window, has the server run job on it and
// waits, so job's own status can be returned. job never sees a null window. B_BAD_VALUE means
// there was no window to aim at, B_TIMED_OUT that Call() reported failure.
status_t on_server(BWindow *window, std::function<status_t(SdlWindow *)> job)
{
    SdlWindow *target = server_window(window);
    if (target == nullptr)
        return B_BAD_VALUE;
    status_t result = B_ERROR;
    if (!DisplayServer::Get().Call([&] { result = job(target); }))
        return B_TIMED_OUT;
    return result;
}

// SDL describes held buttons as a mask in motion events, with bits that differ from the kit's.
// Primary and secondary held together give SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, 1 | 4 = 5. Other
// kit bits are dropped.
uint32 sdl_state(uint32 buttons)
{
    uint32 state = 0;
    if (buttons & B_PRIMARY_MOUSE_BUTTON) state |= SDL_BUTTON_LMASK;
    if (buttons & B_SECONDARY_MOUSE_BUTTON) state |= SDL_BUTTON_RMASK;
    if (buttons & B_TERTIARY_MOUSE_BUTTON) state |= SDL_BUTTON_MMASK;
    return state;
}

// SDL names the button of a press or release by number, not by mask. The value is compared whole,
// so a combination such as primary | secondary matches no case and counts as the left button.
uint8 sdl_button(uint32 button)
{
    switch (button) {
    case B_SECONDARY_MOUSE_BUTTON: return SDL_BUTTON_RIGHT;
    case B_TERTIARY_MOUSE_BUTTON: return SDL_BUTTON_MIDDLE;
    default: return SDL_BUTTON_LEFT;
    }
}

}  // namespace

// The server is started first so that there is a backend to ask about. False therefore has two
// meanings: a backend with a display, or a server that did not start.
bool headless()
{
    DisplayServer &server = DisplayServer::Get();
    return server.Start() && server.Headless();
}

// The combo is split and its modifiers checked on the calling thread, and the key name is looked
// up on the server. Both checks come before the first push, so a bad name leaves nothing queued.
status_t inject_key(BWindow *window, const char *combo, const char *text, bool numLock,
                    bool press, bool release, bigtime_t *pushedAt)
{
    if (combo == nullptr)
        return B_BAD_VALUE;
    // Split "Mod+Mod+Key"; a key named "+" or "Keypad +" keeps its plus.
    std::string all = combo;
    std::vector<std::string> mods;
    size_t start = 0;
    // "Ctrl+Keypad +" yields "Ctrl" at the first plus; the second is the last character, so the
    // key is "Keypad +". In "Shift++" the second plus stands right at start, so the key is "+".
    // The test for a space keeps names such as "Keypad +/-" whole, since no modifier name has a
    // space.
    for (;;) {
        size_t plus = all.find('+', start);
        if (plus == std::string::npos || plus == start || plus + 1 >= all.size())
            break;
        std::string part = all.substr(start, plus - start);
        if (part.find(' ') != std::string::npos)
            break;
        mods.push_back(part);
        start = plus + 1;
    }
    std::string keyName = all.substr(start);
    uint16 mod = numLock ? KMOD_NUM : 0;
    for (const std::string &m : mods) {
        if (m == "Shift") mod |= KMOD_LSHIFT;
        else if (m == "RShift") mod |= KMOD_RSHIFT;
        else if (m == "Ctrl") mod |= KMOD_LCTRL;
        else if (m == "RCtrl") mod |= KMOD_RCTRL;
        else if (m == "Alt") mod |= KMOD_LALT;
        else if (m == "AltGr") mod |= KMOD_RALT;
        else if (m == "Super") mod |= KMOD_LGUI;
        else return B_BAD_VALUE;
    }
    // NULL and "" both end up empty, which below means that no text event is sent.
    std::string typed = text != nullptr ? text : "";
    return on_server(window, [=](SdlWindow *target) -> status_t {
        SDL_Scancode scancode = SDL_GetScancodeFromName(keyName.c_str());
        if (scancode == SDL_SCANCODE_UNKNOWN)
            return B_BAD_VALUE;
        // The scancode is the key's position; the keycode is what the current layout puts there.
        // Real key events carry both, so both are filled in.
        SDL_Keycode sym = SDL_GetKeyFromScancode(scancode);
        // A modifier key counts itself while it is down, as SDL reports it.
        uint16 own = 0;
        switch (scancode) {
        case SDL_SCANCODE_LSHIFT: own = KMOD_LSHIFT; break;
        case SDL_SCANCODE_RSHIFT: own = KMOD_RSHIFT; break;
        case SDL_SCANCODE_LCTRL: own = KMOD_LCTRL; break;
        case SDL_SCANCODE_RCTRL: own = KMOD_RCTRL; break;
        case SDL_SCANCODE_LALT: own = KMOD_LALT; break;
        case SDL_SCANCODE_RALT: own = KMOD_RALT; break;
        case SDL_SCANCODE_LGUI: own = KMOD_LGUI; break;
        case SDL_SCANCODE_RGUI: own = KMOD_RGUI; break;
        default: break;
        }
        // Zeroed, so fields not set here, such as the repeat flag, read as a fresh key press and
        // not as auto-repeat.
        SDL_Event event{};
        event.key.windowID = target->Id();
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        // Taken before the first push, so a delay measured from it includes the time the events
        // spend in the queue. It stays untouched when the key name is unknown.
        if (pushedAt != nullptr)
            *pushedAt = system_time();
        if (press) {
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.mod = mod | own;
            SDL_PushEvent(&event);
            // The text follows the key press and precedes the release, the order in which SDL
            // reports real typing.
            if (!typed.empty()) {
                SDL_Event textEvent{};
                textEvent.type = SDL_TEXTINPUT;
                textEvent.text.windowID = target->Id();
                // The copy stops one byte short of the zeroed array, so the text stays terminated;
                // anything longer is cut.
                strncpy(textEvent.text.text, typed.c_str(), sizeof textEvent.text.text - 1);
                SDL_PushEvent(&textEvent);
            }
        }
        if (release) {
            event.type = SDL_KEYUP;
            event.key.state = SDL_RELEASED;
            // The event is reused from the press, so the modifiers are set again without own:
            // "Left Shift" alone goes down with KMOD_LSHIFT and comes up with 0.
            event.key.keysym.mod = mod;
            SDL_PushEvent(&event);
        }
        return B_OK;
    });
}

// Walks the UTF-8 string one character at a time. A character with a key becomes press, text,
// release; one without becomes a text event alone. The whole string is queued by a single job.
status_t inject_typing(BWindow *window, const char *text)
{
    std::string all = text != nullptr ? text : "";
    return on_server(window, [=](SdlWindow *target) -> status_t {
        for (size_t i = 0; i < all.size();) {
            unsigned char c = (unsigned char)all[i];
            // The lead byte tells the length: "é" starts with 0xC3, which is below 0xE0, so it
            // takes 2 bytes. substr() stops at the end of the string if the last character is cut
            // short.
            size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            std::string one = all.substr(i, length);
            i += length;
            SDL_Keycode base = c < 0x80 ? (SDL_Keycode)tolower(c) : SDLK_UNKNOWN;
            // SDL's Return key has the code of '\r', so '\n' has to be mapped by hand.
            if (c == '\n')
                base = SDLK_RETURN;
            SDL_Scancode scancode =
                base != SDLK_UNKNOWN ? SDL_GetScancodeFromKey(base) : SDL_SCANCODE_UNKNOWN;
            if (scancode == SDL_SCANCODE_UNKNOWN) {
                SDL_Event textEvent{};
                textEvent.type = SDL_TEXTINPUT;
                textEvent.text.windowID = target->Id();
                strncpy(textEvent.text.text, one.c_str(), sizeof textEvent.text.text - 1);
                SDL_PushEvent(&textEvent);
                continue;
            }
            // Shift appears only as a modifier on the event; no Shift key is pressed. 'A' becomes
            // the key 'a' with KMOD_LSHIFT and the text "A".
            uint16 mod = isupper(c) ? KMOD_LSHIFT : 0;
            SDL_Event event{};
            event.key.windowID = target->Id();
            event.key.keysym.scancode = scancode;
            event.key.keysym.sym = base;
            event.key.keysym.mod = mod;
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            SDL_PushEvent(&event);
            // Enter and Tab are control characters: they send their key but no text.
            if (c >= 0x20 && c != 0x7f) {
                SDL_Event textEvent{};
                textEvent.type = SDL_TEXTINPUT;
                textEvent.text.windowID = target->Id();
                strncpy(textEvent.text.text, one.c_str(), sizeof textEvent.text.text - 1);
                SDL_PushEvent(&textEvent);
            }
            event.type = SDL_KEYUP;
            event.key.state = SDL_RELEASED;
            SDL_PushEvent(&event);
        }
        return B_OK;
    });
}

status_t inject_text(BWindow *window, const char *text)
{
    std::string typed = text != nullptr ? text : "";
    // Text that would not fit with its terminator is refused here, not cut as in inject_key().
    if (typed.empty() || typed.size() >= sizeof(SDL_TextInputEvent::text))
        return B_BAD_VALUE;
    return on_server(window, [=](SdlWindow *target) -> status_t {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = target->Id();
        strncpy(event.text.text, typed.c_str(), sizeof event.text.text - 1);
        SDL_PushEvent(&event);
        return B_OK;
    });
}

status_t inject_mouse_move(BWindow *window, BPoint where, uint32 buttons)
{
    return on_server(window, [=](SdlWindow *target) -> status_t {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = target->Id();
        event.motion.x = (int)where.x;
        event.motion.y = (int)where.y;
        // SDL gives the step along with the position, so it is worked out from the window's last
        // pointer position: from (10, 10) to (25, 8) is 15 and -2.
        BPoint last = target->LastMouse();
        event.motion.xrel = (int)(where.x - last.x);
        event.motion.yrel = (int)(where.y - last.y);
        event.motion.state = sdl_state(buttons);
        SDL_PushEvent(&event);
        return B_OK;
    });
}

// The event carries its own position, so no motion has to be injected first. clicks is narrowed to
// SDL's 8-bit field; 2 marks a double click.
status_t inject_mouse_button(BWindow *window, BPoint where, uint32 button, bool down,
                             int32 clicks)
{
    return on_server(window, [=](SdlWindow *target) -> status_t {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = target->Id();
        event.button.button = sdl_button(button);
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = (uint8)clicks;
        event.button.x = (int)where.x;
        event.button.y = (int)where.y;
        SDL_PushEvent(&event);
        return B_OK;
    });
}

status_t inject_wheel(BWindow *window, float dx, float dy)
{
    return on_server(window, [=](SdlWindow *target) -> status_t {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = target->Id();
        event.wheel.x = (int)dx;
        event.wheel.y = (int)dy;
        // The whole-number fields drop fractions: a dy of 0.5 gives y = 0, and only preciseY still
        // holds the movement.
        event.wheel.preciseX = dx;
        event.wheel.preciseY = dy;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&event);
        return B_OK;
    });
}

namespace {

// Only tells the kit that something happened to the window; the real window is not changed.
// Minimising through here, for example, leaves it on the desktop as it was.
status_t inject_window_event(BWindow *window, uint8 what)
{
    return on_server(window, [=](SdlWindow *target) -> status_t {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = target->Id();
        event.window.event = what;
        SDL_PushEvent(&event);
        return B_OK;
    });
}

}  // namespace

status_t inject_leave(BWindow *window)
{
    return inject_window_event(window, SDL_WINDOWEVENT_LEAVE);
}

status_t inject_minimized(BWindow *window, bool minimized)
{
    return inject_window_event(window, minimized ? SDL_WINDOWEVENT_MINIMIZED
                                                 : SDL_WINDOWEVENT_RESTORED);
}

status_t inject_close(BWindow *window)
{
    return inject_window_event(window, SDL_WINDOWEVENT_CLOSE);
}

// Follows SDL's drop sequence: begin, one event for each path, complete. Two paths make four
// events, and an empty list still sends begin and complete.
status_t inject_drop(BWindow *window, const std::vector<std::string> &paths)
{
    return on_server(window, [=](SdlWindow *target) -> status_t {
        SDL_Event event{};
        event.drop.windowID = target->Id();
        event.type = SDL_DROPBEGIN;
        SDL_PushEvent(&event);
        for (const std::string &path : paths) {
            SDL_Event file{};
            file.type = SDL_DROPFILE;
            file.drop.windowID = target->Id();
            // By SDL's convention the receiver of a drop event frees the name with SDL_free(), so
            // each event needs a copy of its own from SDL's allocator.
            file.drop.file = SDL_strdup(path.c_str());
            SDL_PushEvent(&file);
        }
        event.type = SDL_DROPCOMPLETE;
        SDL_PushEvent(&event);
        return B_OK;
    });
}

void wait_idle()
{
    DisplayServer &server = DisplayServer::Get();
    // A fence rather than empty requests: requests may run ahead of SDL events queued before
    // them (the loop also runs requests between event batches), so only a marker at the end of
    // SDL's own queue tells that injected input has been handled.
    server.Fence();
}

bool read_screen_pixels(BWindow *window, BRect rect, std::vector<uint32> *pixels)
{
    SdlWindow *target = server_window(window);
    if (target == nullptr || pixels == nullptr)
        return false;
    // A BRect includes its right and bottom edges, hence the + 1: BRect(0, 0, 9, 4) covers 10 by 5
    // pixels.
    return target->ReadPixels((int32)rect.left, (int32)rect.top, rect.IntegerWidth() + 1,
                              rect.IntegerHeight() + 1, pixels);
}

unsigned long x11_window(BWindow *window)
{
    unsigned long id = 0;
    // The status can be ignored because id stays 0 whenever the job fails or does not run.
    on_server(window, [&](SdlWindow *target) -> status_t {
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo() requires the caller's SDL version in the structure before the
        // call. The subsystem is tested before the window is read because info.info is a union.
        SDL_VERSION(&info.version);
        if (target->Handle() != nullptr && SDL_GetWindowWMInfo(target->Handle(), &info)
            && info.subsystem == SDL_SYSWM_X11)
            id = (unsigned long)info.info.x11.window;
        return B_OK;
    });
    return id;
}

}  // namespace kit_private::testing
