#pragma once
// The menu tables: every menu of a document window, as static data.
//
// A table is an array of MenIt. Entry 0 is the menu's title (its whole label is the title text).
// The entries after it are the menu's entries, in order; the table ends at the first entry whose
// label is null or whose label's second byte is NUL (every table here ends with "").
//
// An entry's label encodes its kind in its first bytes:
//   byte 0 == 0        an ordinary item without a shortcut; the text starts at byte 1
//   byte 0 == 1        a separator (the label is the two bytes 1, 1)
//   byte 0 in 4 .. 12  an entry that opens a submenu of that kind (MenuKind); the rest is not shown
//   any other byte 0   an ordinary item whose Command shortcut is that byte
// For ordinary items byte 1 may be a modifier flag: 1 adds Shift, 2 adds Option, and the text
// then starts at byte 2. Each ordinary item's message carries "Option": its index among the
// ordinary items of its own menu, from 0 (separators and submenu entries do not count).

#include "kit/support/SupportDefs.h"

struct MenIt {
    const char *label;  // encoded as above (UTF-8 text)
    uint32 command;     // the item's message code; 0 for titles, separators and submenu entries
};

// The submenu kinds, as the first byte of a submenu entry's label.
enum MenuKind : uint8 {
    MENU_BACKGROUND = 4,
    MENU_DIRECTION = 5,
    MENU_MIME_TYPE = 6,
    MENU_CURSOR = 7,
    MENU_FONT_NAME = 8,
    MENU_FONT_STYLE = 9,
    MENU_FONT_SIZE = 10,
    MENU_VIEW_AS = 11,
    MENU_ENCODING = 12,
};

// Label flag bytes.
inline constexpr uint8 MENU_PLAIN = 0;       // byte 0: no shortcut
inline constexpr uint8 MENU_SEPARATOR = 1;   // byte 0: separator
inline constexpr uint8 MENU_FLAG_SHIFT = 1;  // byte 1: Shift
inline constexpr uint8 MENU_FLAG_OPTION = 2; // byte 1: Option

// Top-level menus, in the menu bar's order (the Doc List menu between More and Window is built
// live and has no table).
extern const MenIt DocumentMenu[];
extern const MenIt EditMenu[];
extern const MenIt MoreEditMenu[];
extern const MenIt WinMenu[];
// Submenus built from tables.
extern const MenIt MimeMenu[];
extern const MenIt DirMenu[];
extern const MenIt ViewMenu[];
extern const MenIt EncMenu[];
extern const MenIt CursorMenu[];
extern const MenIt BackMenu[];

// Title of a submenu made without a table (the font submenus) until its first rebuild.
inline constexpr const char *EMPTY_SUBMENU_TITLE = "HAHA :-)";

// One table entry, decoded.
struct MenuEntry {
    enum Kind { kItem, kSeparator, kSubmenu } kind;
    char shortcut;      // kItem: the shortcut character, 0 for none
    uint32 modifiers;   // kItem: B_SHIFT_KEY or B_OPTION_KEY added to Command, or 0
    const char *text;   // kItem: the visible text
    uint8 submenu;      // kSubmenu: its MenuKind
};

// True when the entry ends its table (null label, or a label whose second byte is NUL).
bool MenItEnds(const MenIt &entry);
// Decodes an entry after the title.
MenuEntry DecodeMenIt(const MenIt &entry);
// Number of entries after the title.
int32 MenItCount(const MenIt *table);
// The table a submenu kind is built from; null for the font submenus and unknown kinds.
const MenIt *SubmenuTable(uint8 kind);
