#pragma once
// The kit's own message codes: application, editing and input messages. Program-specific codes
// live in the program's message catalogue.

#include "kit/support/SupportDefs.h"

enum : uint32 {
    // application and loop messages
    B_QUIT_REQUESTED = '_QRQ',
    B_READY_TO_RUN = '_RTR',
    B_ARGV_RECEIVED = '_ARG',     // "argc" int32, "argv" strings
    B_REFS_RECEIVED = 'RREF',     // "refs" entry_refs ('_RRC' is the file manager's open request)
    B_ABOUT_REQUESTED = '_ABR',
    B_APP_ACTIVATED = '_ACT',
    B_PULSE = '_PUL',
    B_CANCEL = '_CNC',
    B_NO_REPLY = '_NRP',
    B_REPLY = '_RPY',
    B_MESSAGE_NOT_UNDERSTOOD = '_NUN',
    B_CLIPBOARD_CHANGED = 'CLCH',

    // editing commands
    B_CUT = 'CCUT',
    B_COPY = 'COPY',
    B_PASTE = 'PSTE',
    B_SELECT_ALL = 'SALL',
    B_UNDO = 'UNDO',
    B_SIMPLE_DATA = 'DATA',

    // input and window events, as they arrive in a window's queue
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_UNMAPPED_KEY_DOWN = '_UKD',
    B_UNMAPPED_KEY_UP = '_UKU',
    B_MODIFIERS_CHANGED = '_MCH',
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    B_MOUSE_WHEEL_CHANGED = '_MWC',
    B_WINDOW_ACTIVATED = '_WAC',
    B_WINDOW_MOVED = '_WMV',
    B_WINDOW_RESIZED = '_WRS',
    B_VIEW_MOVED = '_VMV',
    B_VIEW_RESIZED = '_VRS',
    B_SCREEN_CHANGED = '_SCH',
    B_MINIMIZE = '_WMZ',
    B_ZOOM = '_WZM',
};
