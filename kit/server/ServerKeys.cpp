// Key mapping: SDL key symbols, scancodes and modifiers to the kit's bytes, key numbers and
// modifier bits.
//
// Command is Alt, Control is Ctrl, Option is Super. Special keys (arrows, Home, End, the page
// keys, Insert, Delete, Backspace, Tab, Enter, Escape, the function keys) come from a table and
// drop any text. With Ctrl, left Alt or Super held a key is a command key: its bytes come from its
// symbol (so layouts that move letters still give Ctrl+B as 0x02) and its text is dropped. Any
// other key types the text SDL gives with it. Right Alt with text is AltGr: typing, not a command.

#include <SDL.h>

#include "kit/interface/InterfaceDefs.h"
#include "kit/server/ServerEvents.h"
#include "kit/support/Utf8.h"

namespace kit_private {

namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    int32 key;
};

// The kit's key numbers, by physical key.
const ScancodeKey kKeyNumbers[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_F1, 0x02}, {SDL_SCANCODE_F2, 0x03},
    {SDL_SCANCODE_F3, 0x04}, {SDL_SCANCODE_F4, 0x05}, {SDL_SCANCODE_F5, 0x06},
    {SDL_SCANCODE_F6, 0x07}, {SDL_SCANCODE_F7, 0x08}, {SDL_SCANCODE_F8, 0x09},
    {SDL_SCANCODE_F9, 0x0a}, {SDL_SCANCODE_F10, 0x0b}, {SDL_SCANCODE_F11, 0x0c},
    {SDL_SCANCODE_F12, 0x0d}, {SDL_SCANCODE_PRINTSCREEN, 0x0e}, {SDL_SCANCODE_SCROLLLOCK, 0x0f},
    {SDL_SCANCODE_PAUSE, 0x10}, {SDL_SCANCODE_GRAVE, 0x11}, {SDL_SCANCODE_1, 0x12},
    {SDL_SCANCODE_2, 0x13}, {SDL_SCANCODE_3, 0x14}, {SDL_SCANCODE_4, 0x15},
    {SDL_SCANCODE_5, 0x16}, {SDL_SCANCODE_6, 0x17}, {SDL_SCANCODE_7, 0x18},
    {SDL_SCANCODE_8, 0x19}, {SDL_SCANCODE_9, 0x1a}, {SDL_SCANCODE_0, 0x1b},
    {SDL_SCANCODE_MINUS, 0x1c}, {SDL_SCANCODE_EQUALS, 0x1d}, {SDL_SCANCODE_BACKSPACE, 0x1e},
    {SDL_SCANCODE_INSERT, 0x1f}, {SDL_SCANCODE_HOME, 0x20}, {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x22}, {SDL_SCANCODE_KP_DIVIDE, 0x23},
    {SDL_SCANCODE_KP_MULTIPLY, 0x24}, {SDL_SCANCODE_KP_MINUS, 0x25}, {SDL_SCANCODE_TAB, 0x26},
    {SDL_SCANCODE_Q, 0x27}, {SDL_SCANCODE_W, 0x28}, {SDL_SCANCODE_E, 0x29},
    {SDL_SCANCODE_R, 0x2a}, {SDL_SCANCODE_T, 0x2b}, {SDL_SCANCODE_Y, 0x2c},
    {SDL_SCANCODE_U, 0x2d}, {SDL_SCANCODE_I, 0x2e}, {SDL_SCANCODE_O, 0x2f},
    {SDL_SCANCODE_P, 0x30}, {SDL_SCANCODE_LEFTBRACKET, 0x31}, {SDL_SCANCODE_RIGHTBRACKET, 0x32},
    {SDL_SCANCODE_BACKSLASH, 0x33}, {SDL_SCANCODE_DELETE, 0x34}, {SDL_SCANCODE_END, 0x35},
    {SDL_SCANCODE_PAGEDOWN, 0x36}, {SDL_SCANCODE_KP_7, 0x37}, {SDL_SCANCODE_KP_8, 0x38},
    {SDL_SCANCODE_KP_9, 0x39}, {SDL_SCANCODE_KP_PLUS, 0x3a}, {SDL_SCANCODE_CAPSLOCK, 0x3b},
    {SDL_SCANCODE_A, 0x3c}, {SDL_SCANCODE_S, 0x3d}, {SDL_SCANCODE_D, 0x3e},
    {SDL_SCANCODE_F, 0x3f}, {SDL_SCANCODE_G, 0x40}, {SDL_SCANCODE_H, 0x41},
    {SDL_SCANCODE_J, 0x42}, {SDL_SCANCODE_K, 0x43}, {SDL_SCANCODE_L, 0x44},
    {SDL_SCANCODE_SEMICOLON, 0x45}, {SDL_SCANCODE_APOSTROPHE, 0x46}, {SDL_SCANCODE_RETURN, 0x47},
    {SDL_SCANCODE_KP_4, 0x48}, {SDL_SCANCODE_KP_5, 0x49}, {SDL_SCANCODE_KP_6, 0x4a},
    {SDL_SCANCODE_LSHIFT, 0x4b}, {SDL_SCANCODE_Z, 0x4c}, {SDL_SCANCODE_X, 0x4d},
    {SDL_SCANCODE_C, 0x4e}, {SDL_SCANCODE_V, 0x4f}, {SDL_SCANCODE_B, 0x50},
    {SDL_SCANCODE_N, 0x51}, {SDL_SCANCODE_M, 0x52}, {SDL_SCANCODE_COMMA, 0x53},
    {SDL_SCANCODE_PERIOD, 0x54}, {SDL_SCANCODE_SLASH, 0x55}, {SDL_SCANCODE_RSHIFT, 0x56},
    {SDL_SCANCODE_UP, 0x57}, {SDL_SCANCODE_KP_1, 0x58}, {SDL_SCANCODE_KP_2, 0x59},
    {SDL_SCANCODE_KP_3, 0x5a}, {SDL_SCANCODE_KP_ENTER, 0x5b}, {SDL_SCANCODE_LCTRL, 0x5c},
    {SDL_SCANCODE_LALT, 0x5d}, {SDL_SCANCODE_SPACE, 0x5e}, {SDL_SCANCODE_RALT, 0x5f},
    {SDL_SCANCODE_RCTRL, 0x60}, {SDL_SCANCODE_LEFT, 0x61}, {SDL_SCANCODE_DOWN, 0x62},
    {SDL_SCANCODE_RIGHT, 0x63}, {SDL_SCANCODE_KP_0, 0x64}, {SDL_SCANCODE_KP_PERIOD, 0x65},
    {SDL_SCANCODE_LGUI, 0x66}, {SDL_SCANCODE_RGUI, 0x67}, {SDL_SCANCODE_APPLICATION, 0x68},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x69},
};

struct SpecialKey {
    SDL_Keycode sym;
    char byte;
};

const SpecialKey kSpecialKeys[] = {
    {SDLK_LEFT, B_LEFT_ARROW}, {SDLK_RIGHT, B_RIGHT_ARROW}, {SDLK_UP, B_UP_ARROW},
    {SDLK_DOWN, B_DOWN_ARROW}, {SDLK_HOME, B_HOME}, {SDLK_END, B_END},
    {SDLK_PAGEUP, B_PAGE_UP}, {SDLK_PAGEDOWN, B_PAGE_DOWN}, {SDLK_INSERT, B_INSERT},
    {SDLK_DELETE, B_DELETE}, {SDLK_BACKSPACE, B_BACKSPACE}, {SDLK_TAB, B_TAB},
    {SDLK_RETURN, B_ENTER}, {SDLK_RETURN2, B_ENTER}, {SDLK_KP_ENTER, B_ENTER},
    {SDLK_ESCAPE, B_ESCAPE},
};

// Keypad keys without Num Lock act as the keys printed under the digits.
const SpecialKey kKeypadNavigation[] = {
    {SDLK_KP_8, B_UP_ARROW}, {SDLK_KP_2, B_DOWN_ARROW}, {SDLK_KP_4, B_LEFT_ARROW},
    {SDLK_KP_6, B_RIGHT_ARROW}, {SDLK_KP_7, B_HOME}, {SDLK_KP_1, B_END},
    {SDLK_KP_9, B_PAGE_UP}, {SDLK_KP_3, B_PAGE_DOWN}, {SDLK_KP_0, B_INSERT},
    {SDLK_KP_PERIOD, B_DELETE},
};

struct KeypadChar {
    SDL_Keycode sym;
    char with;  // with Num Lock
};

const KeypadChar kKeypadChars[] = {
    {SDLK_KP_0, '0'}, {SDLK_KP_1, '1'}, {SDLK_KP_2, '2'}, {SDLK_KP_3, '3'}, {SDLK_KP_4, '4'},
    {SDLK_KP_5, '5'}, {SDLK_KP_6, '6'}, {SDLK_KP_7, '7'}, {SDLK_KP_8, '8'}, {SDLK_KP_9, '9'},
    {SDLK_KP_PERIOD, '.'}, {SDLK_KP_PLUS, '+'}, {SDLK_KP_MINUS, '-'},
    {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_DIVIDE, '/'},
};

int32 function_key(SDL_Keycode sym)
{
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return B_F1_KEY + (int32)(sym - SDLK_F1);
    switch (sym) {
    case SDLK_PRINTSCREEN: return B_PRINT_KEY;
    case SDLK_SCROLLLOCK: return B_SCROLL_KEY;
    case SDLK_PAUSE: return B_PAUSE_KEY;
    default: return 0;
    }
}

bool is_modifier_key(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT:
    case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK: case SDLK_MODE:
        return true;
    default:
        return false;
    }
}

std::string utf8_of(uint32 code)
{
    char buffer[8] = {};
    char *p = buffer;
    if (code < 0x80) {
        *p++ = (char)code;
    } else if (code < 0x800) {
        *p++ = (char)(0xc0 | (code >> 6));
        *p++ = (char)(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        *p++ = (char)(0xe0 | (code >> 12));
        *p++ = (char)(0x80 | ((code >> 6) & 0x3f));
        *p++ = (char)(0x80 | (code & 0x3f));
    } else if (code < 0x110000) {
        *p++ = (char)(0xf0 | (code >> 18));
        *p++ = (char)(0x80 | ((code >> 12) & 0x3f));
        *p++ = (char)(0x80 | ((code >> 6) & 0x3f));
        *p++ = (char)(0x80 | (code & 0x3f));
    }
    return std::string(buffer, p - buffer);
}

}  // namespace

uint32 kit_modifiers(uint16 mods)
{
    uint32 result = 0;
    if (mods & KMOD_LSHIFT) result |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    if (mods & KMOD_RSHIFT) result |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
    if (mods & KMOD_LCTRL) result |= B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
    if (mods & KMOD_RCTRL) result |= B_CONTROL_KEY | B_RIGHT_CONTROL_KEY;
    if (mods & KMOD_LALT) result |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
    if (mods & KMOD_RALT) result |= B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
    if (mods & KMOD_LGUI) result |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
    if (mods & KMOD_RGUI) result |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
    if (mods & KMOD_CAPS) result |= B_CAPS_LOCK;
    if (mods & KMOD_NUM) result |= B_NUM_LOCK;
    if (mods & KMOD_SCROLL) result |= B_SCROLL_LOCK;
    return result;
}

int32 key_number(int32 scancode)
{
    for (const ScancodeKey &entry : kKeyNumbers) {
        if (entry.scancode == scancode)
            return entry.key;
    }
    return 0;
}

key_translation translate_key(int32 sym, int32 scancode, uint16 mods, const char *text)
{
    key_translation out;
    out.key = key_number(scancode);
    out.modifiers = kit_modifiers(mods);
    bool hasText = text != nullptr && text[0] != '\0';
    if (is_modifier_key(sym)) {
        out.isModifier = true;
        return out;
    }

    // The character the key gives without modifiers.
    if (sym > 0 && sym < 0x110000)
        out.rawChar = sym < 0x80 || !(sym & SDLK_SCANCODE_MASK) ? sym : 0;

    // Function keys: byte 16 with the key number telling which.
    if (int32 f = function_key(sym); f != 0) {
        out.bytes = std::string(1, (char)B_FUNCTION_KEY);
        out.key = f;
        out.rawChar = B_FUNCTION_KEY;
        out.mapped = true;
        out.usesText = hasText;
        return out;
    }
    for (const SpecialKey &special : kSpecialKeys) {
        if (special.sym == sym) {
            out.bytes = std::string(1, special.byte);
            out.rawChar = (uint8)special.byte;
            out.mapped = true;
            out.usesText = hasText;
            return out;
        }
    }

    bool keypad = false;
    for (const KeypadChar &kp : kKeypadChars) {
        if (kp.sym == sym) {
            keypad = true;
            out.rawChar = (uint8)kp.with;
        }
    }
    if (keypad && !hasText && !(mods & KMOD_NUM)) {
        for (const SpecialKey &nav : kKeypadNavigation) {
            if (nav.sym == sym) {
                out.bytes = std::string(1, nav.byte);
                out.rawChar = (uint8)nav.byte;
                out.mapped = true;
                return out;
            }
        }
    }

    bool command = (mods & (KMOD_CTRL | KMOD_LALT | KMOD_GUI)) != 0
                   || ((mods & KMOD_RALT) && !hasText);
    if (command) {
        // A command key: the bytes follow the key's symbol, whatever text the layout made.
        uint32 c = keypad ? (uint32)out.rawChar : (uint32)sym;
        if (c == 0 || (c & SDLK_SCANCODE_MASK))
            return out;
        if (mods & KMOD_CTRL) {
            if (c >= 'a' && c <= 'z')
                c &= 0x1f;
            else if (c >= '@' && c <= '_')
                c &= 0x1f;
        } else if ((mods & KMOD_SHIFT) && c >= 'a' && c <= 'z') {
            c -= 'a' - 'A';
        }
        out.bytes = utf8_of(c);
        out.mapped = true;
        out.usesText = hasText;
        return out;
    }

    if (hasText) {
        // Typing: the text as the layout made it (AltGr included, which is not a command).
        out.bytes = text;
        out.usesText = true;
        out.mapped = true;
        if (mods & KMOD_RALT)
            out.modifiers &= ~(uint32)(B_COMMAND_KEY | B_RIGHT_COMMAND_KEY);
        return out;
    }
    if (keypad) {
        // Keypad operators type themselves even when no text came with them.
        char c = (char)out.rawChar;
        if (c == '+' || c == '-' || c == '*' || c == '/') {
            out.bytes = std::string(1, c);
            out.mapped = true;
        }
        return out;
    }
    // A key that typed nothing (a dead key, a key the layout does not map).
    return out;
}

}  // namespace kit_private
