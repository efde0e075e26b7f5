#pragma once
// The keyboard relay's commands. The relay program sends MSG_RELAY_KEY to the application with
// "bytes" (one byte), "raw_char", "key" and "kroo:window" (0 to 8), strings and integers only.
// A "raw_char" listed here is a command: the window posts the named code to itself, bare, and
// routes it like the menu command. Any other value is a typed key.

#include "kit/support/SupportDefs.h"

enum : int32 {
    RELAY_CUT = 260,             // Esc x -> B_CUT
    RELAY_COPY = 261,            // Esc c -> B_COPY
    RELAY_PASTE = 262,           // Esc v -> B_PASTE
    RELAY_KILL = 263,            // Esc k -> CMD_KILL
    RELAY_FIND_AGAIN = 271,      // Esc g -> CMD_FIND_FORWARD
    RELAY_FIND_SELECTION = 272,  // Esc h -> CMD_FIND_SELECTION
    RELAY_SAVE = 280,            // Esc s -> CMD_SAVE
    RELAY_PREV_DOC = 282,        // Esc - -> MSG_PREV_DOC
    RELAY_NEXT_DOC = 283,        // Esc = -> MSG_NEXT_DOC
    RELAY_ACTIVATE = 284,        // Esc ! -> MSG_ACTIVATE_WINDOW
    RELAY_MAKE = 285,            // Esc m -> CMD_MAKE
    RELAY_MAKE_RUN = 286,        // Esc r -> CMD_MAKE_RUN
};

// The range "raw_char" relay commands fall in; values inside it that are not listed above are
// treated as typed keys.
inline constexpr int32 RELAY_FIRST = 260;
inline constexpr int32 RELAY_LAST = 286;
// The highest window index the relay names.
inline constexpr int32 RELAY_MAX_WINDOW = 8;
