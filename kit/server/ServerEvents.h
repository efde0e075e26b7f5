#pragma once
// The display server's event handling (internal): SDL events to window messages.

#include <SDL.h>

#include <string>

#include "kit/support/SupportDefs.h"

namespace kit_private {

class DisplayServer;

// Server thread: one SDL event (not the server's own wake-up).
void handle_event(DisplayServer &server, const SDL_Event &event);

// The kit's modifier bits for SDL's.
uint32 kit_modifiers(uint16 sdlMods);

// How one key press reads to the views, from the key's symbol, scancode and modifiers and the
// text SDL typed for it (NULL or empty: none).
struct key_translation {
    bool isModifier = false;  // a modifier key: B_MODIFIERS_CHANGED, not a key message
    bool usesText = false;    // the following text event belongs to this key
    bool mapped = false;      // false: B_UNMAPPED_KEY_DOWN (no bytes)
    std::string bytes;
    int32 key = 0;
    int32 rawChar = 0;
    uint32 modifiers = 0;
};
key_translation translate_key(int32 sym, int32 scancode, uint16 sdlMods, const char *text);
// The kit's key number for a scancode (0 for none).
int32 key_number(int32 scancode);

// Cursors (ServerCursor.cpp), server thread.
void release_cursors();
void cursor_mouse_moved();

}  // namespace kit_private
