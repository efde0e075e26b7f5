// The menu tables, as data. The encoding of a label's first bytes is described in MenIt.h.
//
// Escapes are closed by splitting the literal ("\x02" "Down"), since a hex escape would
// otherwise swallow a following letter A-F. Each table ends with "\0": the empty string, written
// with its second byte spelled out so that the end test may read it.

#include "window/MenIt.h"

#include "kit/app/AppDefs.h"
#include "messages/Messages.h"

#define SEPARATOR "\x01\x01"
#define END "\0"

const MenIt DocumentMenu[] = {
    {"Document", 0},
    {"\0" "New Doc", CMD_NEW_DOC},
    {"O" "\u201cOpen\u201d FilePanel\u2026", CMD_OPEN_PANEL},
    {"." "Open \u2018Suffix\u2019", CMD_OPEN_SUFFIX},
    {"I" "Open Selection", CMD_OPEN_SELECTION},
    {SEPARATOR, 0},
    {"\0" "Save Changed Docs", CMD_SAVE_CHANGED},
    {"\0" "Save All Docs", CMD_SAVE_ALL},
    {"S" "Save Current", CMD_SAVE},
    {"S\x02" "Save Current As\u2026", CMD_SAVE_AS},
    {SEPARATOR, 0},
    {"R\x02" "Revert Current", CMD_REVERT},
    {"D\x02" "Discard Current", CMD_DISCARD},
    {SEPARATOR, 0},
    {"\x06" "MimeType", 0},
    {"\0" "Shell Mode", CMD_SHELL_MODE},
    {SEPARATOR, 0},
    {"B\x02" "Browse\u2026", CMD_BROWSE},
    {"L\x02" "Launch\u2026", CMD_LAUNCH},
    {"T\x02" "TermHire\u2026", CMD_TERMHIRE},
    {SEPARATOR, 0},
    {"\0" "About ONDLE\u2026", B_ABOUT_REQUESTED},
    {END, 0},
};

const MenIt EditMenu[] = {
    {"Edit", 0},
    {"Z" "Undo", CMD_UNDO},
    {"X" "Cut", B_CUT},
    {"C" "Copy", B_COPY},
    {"V" "Paste", B_PASTE},
    {"K" "Kill", CMD_KILL},
    {SEPARATOR, 0},
    {"A" "Select All", B_SELECT_ALL},
    {"A\x01" "Deselect All", CMD_DESELECT_ALL},
    {SEPARATOR, 0},
    {"]" "Indent", CMD_INDENT},
    {"[" "Undent", CMD_UNDENT},
    {"]\x01" "Quote", CMD_QUOTE},
    {"[\x01" "Unquote", CMD_UNQUOTE},
    {END, 0},
};

const MenIt MoreEditMenu[] = {
    {"More", 0},
    {"F" "Find Dialog", CMD_FIND_DIALOG},
    {"D" "Find Forward (F3)", CMD_FIND_FORWARD},
    {"D\x01" "Find Backward", CMD_FIND_BACKWARD},
    {"H" "Find Selection", CMD_FIND_SELECTION},
    {"J" "Replace This", CMD_REPLACE},
    {"," "Goto Line", CMD_GOTO_LINE},
    {SEPARATOR, 0},
    {"\0" "Next Error (F4)", CMD_NEXT_ERROR},
    {"\0" "Reset Error List", CMD_RESET_ERRORS},
    {SEPARATOR, 0},
    {"M" "Make", CMD_MAKE},
    {"R" "Make Run", CMD_MAKE_RUN},
    {SEPARATOR, 0},
    {"\x05" "Direction", 0},
    {END, 0},
};

const MenIt WinMenu[] = {
    {"Window", 0},
    {"\x08" "Font", 0},
    {"\x09" "Style", 0},
    {"\x0A" "Size", 0},
    {"\x04" "BackGround", 0},
    {"\x07" "Cursor", 0},
    {"\x0B" "View As", 0},
    {"\x0C" "Encoding", 0},
    {SEPARATOR, 0},
    {"\0" "Smooth Scrolling", CMD_SMOOTH_SCROLL},
    {"\0" "Messages", CMD_MESSAGES},
    {"\0" "Scroll Bar", CMD_SCROLL_BAR},
    {SEPARATOR, 0},
    {"G" "Switch Window\u2026", CMD_SWITCH_WINDOW},
    {"N" "New Window\u2026", CMD_NEW_WINDOW},
    {"W" "Close Window", B_QUIT_REQUESTED},
    {END, 0},
};

const MenIt MimeMenu[] = {
    {"Mime Type", 0},
    {"\0" "None", CMD_SET_MIME},
    {"\0" "OndleText", CMD_SET_MIME},
    {"\0" "Text File", CMD_SET_MIME},
    {"\0" "HTML", CMD_SET_MIME},
    {"\0" "EMail (!)", CMD_SET_MIME},
    {"\0" "Source Code", CMD_SET_MIME},
    {END, 0},
};

// The arrow keys' codes: left 0x1C, right 0x1D, up 0x1E, down 0x1F. "Left" has no shortcut and
// "None" takes the left arrow.
const MenIt DirMenu[] = {
    {"Direction", 0},
    {"\x1D\x02" "Normal", CMD_DIRECTION},
    {"\x1F\x02" "Down", CMD_DIRECTION},
    {"\x1E\x02" "Up", CMD_DIRECTION},
    {"\0" "Left", CMD_DIRECTION},
    {"\x1C\x02" "None", CMD_DIRECTION},
    {END, 0},
};

const MenIt ViewMenu[] = {
    {"View As", 0},
    {"\0" "Hex Dump", CMD_VIEW_AS},
    {"\0" "Vanilla ASCII", CMD_VIEW_AS},
    {"\0" "C++ Text", CMD_VIEW_AS},
    {"\0" "HTML", CMD_VIEW_AS},
    {END, 0},
};

const MenIt EncMenu[] = {
    {"Encoding", 0},
    {"\0" "Hex", CMD_ENCODING},
    {"\0" "BeOS/Unix", CMD_ENCODING},
    {"\0" "Dos/Windows", CMD_ENCODING},
    {END, 0},
};

const MenIt CursorMenu[] = {
    {"Colored Cursor", 0},
    {"\0" "Black", CMD_CURSOR_COLOUR},
    {"\0" "Red", CMD_CURSOR_COLOUR},
    {"\0" "Green", CMD_CURSOR_COLOUR},
    {"\0" "Blue", CMD_CURSOR_COLOUR},
    {END, 0},
};

const MenIt BackMenu[] = {
    {"Background", 0},
    {"\0" "Dark", CMD_BACKGROUND},
    {"\0" "Light", CMD_BACKGROUND},
    {"\0" "Dull", CMD_BACKGROUND},
    {END, 0},
};
