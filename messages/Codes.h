#pragma once
// Codes that travel as plain numbers: in the per-window record, in message fields ("Option") and
// as arguments. The fields stay int32; these are their values' names, shared by every layer.

#include "kit/support/SupportDefs.h"

// View modes, in the order of the View As menu: the menu's item index is the mode (the window
// record's view).
enum ViewMode : int32 {
    VIEW_HEX_DUMP = 0,  // "Hex Dump": eight bytes a row
    VIEW_VANILLA = 1,   // "Vanilla ASCII": bytes measured and drawn as they are
    VIEW_CPP_TEXT = 2,  // "C++ Text": tabs expanded, control bytes dropped, syntax colouring
    VIEW_HTML = 3,      // "HTML": a formatted preview; every position locates at (0, 0)
};

// Typing directions, in the order of the Direction menu (the window record's dir): where the
// cursor goes after a typed character.
enum : int32 {
    DIR_NORMAL = 0,  // after the character, as usual
    DIR_DOWN = 1,    // one line down, in the same column
    DIR_UP = 2,      // one line up, in the same column
    DIR_LEFT = 3,    // one column left: in front of the character
    DIR_NONE = 4,    // stays in front of the character
};

// Column steps of a cursor movement that go to the line's start or end instead of by columns.
enum : int32 {
    STEP_LINE_START = -65536,
    STEP_LINE_END = 65536,
};

// Line-end encodings of a save, in the order of the Encoding menu (a document's encoding).
enum : int32 {
    ENCODING_HEX = 0,   // "Hex": the bytes exactly as they are
    ENCODING_UNIX = 1,  // "BeOS/Unix": every line break becomes LF
    ENCODING_DOS = 2,   // "Dos/Windows": every line break becomes CR LF
};
