#pragma once
// Field names of the editor's messages, exactly as spelled on the wire, with their types.
// Readers read item 0, except that every item of "refs" is read. A missing field leaves the
// reader's default in place.

#include "kit/support/SupportDefs.h"

// pointer: the OndleWindow the command came from or is meant for.
inline constexpr const char *FIELD_OWIN = "OWin";
// pointer: a document (Buff). Document-list items store it as B_POINTER_TYPE data. A window that
// forwards to the application appends its own document as a further item; item 0 wins.
inline constexpr const char *FIELD_BUFF = "Buff";
// string: text to insert, search or replacement text, status-bar text.
inline constexpr const char *FIELD_TEXT = "Text";
// string: a status-bar entry field's contents when Enter was pressed in it.
inline constexpr const char *FIELD_DATA = "Data";
// int32: a line number (MSG_GOTO_LINE_NUMBER) or a position (MSG_GOTO_POSITION, MSG_SCROLL_TO).
inline constexpr const char *FIELD_POS = "Pos";
// int32: the position for MSG_PLACE.
inline constexpr const char *FIELD_PLACE = "Place";
// int32: MSG_PLACE's bit set (PLACE_*); default PLACE_ALL.
inline constexpr const char *FIELD_CODE = "Code";
// int32, present only when nonzero: SHIFT_HELD | SHIFT_CONTINUES.
inline constexpr const char *FIELD_SHIFT = "Shift";
// int32: index of the menu item within its menu, counting command items only.
inline constexpr const char *FIELD_OPTION = "Option";
// int32: the code to post, in a broadcast request to the application's window broadcaster.
inline constexpr const char *FIELD_TYPE = "Type";
// flattened font: chosen in a font menu or dropped on a window.
inline constexpr const char *FIELD_FONT = "font";
// flattened fonts: new system fonts, in MSG_FONT sent to the application.
inline constexpr const char *FIELD_PLAIN_FONT = "be_plain_font";
inline constexpr const char *FIELD_BOLD_FONT = "be_bold_font";
inline constexpr const char *FIELD_FIXED_FONT = "be_fixed_font";
// entry_ref, several items: dropped or opened files; what is sent to the file manager.
inline constexpr const char *FIELD_REFS = "refs";
// entry_ref: the folder chosen in a save panel.
inline constexpr const char *FIELD_DIRECTORY = "directory";
// string: the file name typed in a save panel.
inline constexpr const char *FIELD_NAME = "name";
// string: the bytes of a typed key.
inline constexpr const char *FIELD_BYTES = "bytes";
// int32: the key's unshifted character; in the relay message also a relay command.
inline constexpr const char *FIELD_RAW_CHAR = "raw_char";
// int32: the key's hardware code; for B_FUNCTION_KEY which function key (2 = F1 ...).
inline constexpr const char *FIELD_KEY = "key";
// int32: modifier-key bits (bit 0 shift).
inline constexpr const char *FIELD_MODIFIERS = "modifiers";
// int32: in the relay message, the index of the destination window.
inline constexpr const char *FIELD_KROO_WINDOW = "kroo:window";
// int32: click count of a mouse-down message.
inline constexpr const char *FIELD_CLICKS = "clicks";

// The clipboard holds text as data of this name, of type B_MIME_TYPE.
inline constexpr const char *CLIPBOARD_TEXT = "text/plain";

// Bits of "Code" in MSG_PLACE.
enum : int32 {
    PLACE_SELECTION_START = 1,
    PLACE_SELECTION_END = 2,
    PLACE_CURSOR = 4,
    PLACE_ALL = 7,    // mouse down, and the default when "Code" is missing
    PLACE_DRAG = 6,   // mouse drag: the selection end and the cursor
};

// Bits of "Shift".
enum : int32 {
    SHIFT_HELD = 1,       // shift is held on this key
    SHIFT_CONTINUES = 2,  // shift was held on the previous key too: the selection continues
};
