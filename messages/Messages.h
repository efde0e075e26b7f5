#pragma once
// The message catalogue: every code the editor's loops exchange, with the field names they carry.
//
// Every action travels as a message (a 32-bit code and named, typed fields) posted to a document,
// a window or the application. This header is the one list of the codes; the field names are in
// MessageFields.h, the keyboard relay's commands in RelayCodes.h and the drawing-port codes in
// PortCodes.h, all included here. Header-only: every layer and the relay program may include it.
// The platform's own codes (B_CUT, B_KEY_DOWN, ...) come from kit/app/AppDefs.h.
//
// Routes, in short: menu items post to their window, which handles the code itself (W), forwards
// it to its document with "OWin" added (D) or to the application with "Buff" and "OWin" added (A).
// The comment after each code names its route or its sender.

#include "kit/app/AppDefs.h"
#include "kit/support/SupportDefs.h"

#include "messages/MessageFields.h"
#include "messages/PortCodes.h"
#include "messages/RelayCodes.h"

// --- menu commands ---------------------------------------------------------------------------
enum : uint32 {
    CMD_NEW_DOC = 0x1003,          // A  "New Doc"
    CMD_OPEN_PANEL = 0x1006,       // A  "Open" file panel
    CMD_OPEN_SUFFIX = 0x1007,      // A  "Open 'Suffix'"
    CMD_OPEN_SELECTION = 0x1008,   // A  "Open Selection"
    CMD_SAVE_CHANGED = 0x2007,     // A  "Save Changed Docs"
    CMD_SAVE_ALL = 0x2006,         // A  "Save All Docs"
    CMD_SAVE = 0x17F91,            // D  "Save Current"
    CMD_SAVE_AS = 0x17F92,         // D  "Save Current As..."
    CMD_REVERT = 0x1005,           // D  "Revert Current"
    CMD_DISCARD = 0x1004,          // A  "Discard Current"
    CMD_SET_MIME = 0x15F97,        // D  MIME Type submenu ("Option")
    CMD_SHELL_MODE = 0x25103,      // D  "Shell Mode"
    CMD_BROWSE = 0x1009,           // D  "Browse..."
    CMD_LAUNCH = 0x100A,           // D  "Launch..."
    CMD_TERMHIRE = 0x100B,         // D  "TermHire..."
    CMD_DIRECTION = 0x26110,       // W  Direction submenu
    CMD_VIEW_AS = 0x26114,         // W  View As submenu
    CMD_ENCODING = 0x26115,        // W  Encoding submenu
    CMD_FIND_DIALOG = 0x409,       // W  focus the search field
    CMD_FIND_FORWARD = 0x408,      // W, then D with "Text"
    CMD_FIND_BACKWARD = 0x407,     // W, then D with "Text"
    CMD_FIND_SELECTION = 0x40A,    // D
    CMD_REPLACE = 0x40B,           // W, then D with "Text"
    CMD_GOTO_LINE = 0x22113,       // W  focus the line field
    CMD_NEXT_ERROR = 0x414,        // A
    CMD_RESET_ERRORS = 0x415,      // A, then the shell document
    CMD_MAKE = 0x418,              // A  after "Making..."
    CMD_MAKE_RUN = 0x419,          // A  after "Running..."
    CMD_UNDO = 0x804,              // D
    CMD_KILL = 0x806,              // D
    CMD_DESELECT_ALL = 0x41A,      // D
    CMD_INDENT = 0x800,            // D
    CMD_UNDENT = 0x801,            // D
    CMD_QUOTE = 0x802,             // D
    CMD_UNQUOTE = 0x803,           // D
    CMD_CURSOR_COLOUR = 0x15F92,   // W  Colored Cursor submenu
    CMD_BACKGROUND = 0x26100,      // W  Background submenu
    CMD_SMOOTH_SCROLL = 0x25100,   // W
    CMD_MESSAGES = 0x26222,        // W
    CMD_SCROLL_BAR = 0x26220,      // W
    CMD_SWITCH_WINDOW = 0x417,     // A
    CMD_NEW_WINDOW = 0x2005,       // A
    MSG_NEXT_DOC = 0x2000,         // A  Doc List "Next Document"
    MSG_PREV_DOC = 0x2001,         // A  Doc List "Previous Document"
    MSG_SHOW_DOC = 0x15F90,        // A  one Doc List item per document
    MSG_FONT = '!FNT',             // W  font menus; to the application: new system fonts
};

// --- editing and cursor messages (built by the editing view from keys and the mouse) ----------
enum : uint32 {
    MSG_GO_TOP = 0x201,
    MSG_GO_BOTTOM = 0x202,
    MSG_LINE_UP = 0x203,
    MSG_LINE_DOWN = 0x204,
    MSG_CHAR_LEFT = 0x205,
    MSG_CHAR_RIGHT = 0x206,
    MSG_PAGE_UP = 0x207,
    MSG_PAGE_DOWN = 0x208,
    MSG_LINE_START = 0x209,
    MSG_LINE_END = 0x20A,
    MSG_PLACE = 0x20B,
    MSG_BACKSPACE = 0x404,
    MSG_DELETE = 0x405,
    MSG_INSERT_TEXT = 0x410,
    MSG_MARK_START = 0x411,
    MSG_MARK_END = 0x412,
    MSG_NEWLINE = 0x200D,
    MSG_REDO = 0x805,
    MSG_CUT_LINE = 0x808,
    MSG_COPY_LINE = 0x809,
    MSG_INTERRUPT = 0x80A,
    MSG_TERMINATE = 0x80B,
    MSG_GOTO_LINE_NUMBER = 0x80D,
    MSG_GOTO_POSITION = 0x80E,
};

// Codes the editing view posts for some control keys that nothing handles: the document passes
// them to the "OWin" window, whose default handling drops them.
enum : uint32 {
    MSG_CONTROL_UNUSED = 0x1,      // Control-G, O, U, W, X, Y
    MSG_CONTROL_K = 0x402,         // Page Up byte with Control or Option
    MSG_CONTROL_L = 0x403,         // Page Down byte with Control or Option
    MSG_CONTROL_Q = 0x406,
    MSG_CONTROL_T = 0x40C,
    MSG_CONTROL_V = 0x40D,
};

// --- window, document-list and application messages -------------------------------------------
enum : uint32 {
    MSG_STATUS_TEXT = 0x200C,          // "Text" into the status bar's message field
    MSG_COLUMN_ENTERED = 0x22115,      // "Data" of the column field
    MSG_LINE_ENTERED = 0x22116,        // "Data" of the line field
    MSG_GOTO_LINE_IN = 0x22117,        // "Buff", "Data"
    MSG_SET_SEARCH = 0x22118,          // "Text" into the search field
    MSG_SCROLL_TO = 0x22119,           // "Pos"
    MSG_ACTIVATE_WINDOW = 0x2002,
    MSG_DEACTIVATE_WINDOW = 0x2003,
    MSG_ZOOM_WINDOW = 0x2004,
    MSG_WINDOW_CLOSED = 0x14704,       // "OWin"
    MSG_DOCS_CHANGED = 0x15F9C,        // "Buff" (not read)
    MSG_SAVE_TO = 0x17F93,             // "directory", "name"
    MSG_PREV_WINDOW = 0x416,
    MSG_SYSTEM_FONTS_CHANGED = 0x26223,
    MSG_BRAW = 'BRAW',                 // from outside; ignored
    MSG_TRACKER_OPEN = '_RRC',         // "refs", to the file manager
    MSG_ABOUT_TICK = 0x1C6A,           // About window animation step
    MSG_RELAY_KEY = '_KYE',            // "bytes", "raw_char", "key", "kroo:window"
};

// The application signature the relay program addresses, and the outside programs' signatures.
inline constexpr const char *ONDLE_APP_SIGNATURE = "application/x-vnd.mivo-ONDLE";
inline constexpr const char *TRACKER_SIGNATURE = "application/x-vnd.Be-TRAK";
inline constexpr const char *TERMINAL_SIGNATURE = "application/x-vnd.Be-SHEL";
