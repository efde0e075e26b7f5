// The menu tables as data: every entry's kind, text, shortcut, modifiers, command and "Option"
// index, read back through the decoder the menus are built with.

#include <gtest/gtest.h>

#include <vector>

#include "kit/app/AppDefs.h"
#include "kit/interface/InterfaceDefs.h"
#include "messages/Messages.h"
#include "window/MenIt.h"

namespace {

// One expected entry: text (or "-" for a separator, "#n" for submenu kind n), shortcut,
// modifiers, command, "Option" index (-1 for entries that carry none).
struct Want {
    const char *text;
    char shortcut;
    uint32 modifiers;
    uint32 command;
    int32 option;
};

// Decodes the table the way the menu builder does and numbers the ordinary items.
std::vector<Want> Decode(const MenIt *table)
{
    // Builds the comparable form of a table. Want keeps bare pointers, either to string literals
    // or to the text the decoder returns, so nothing here is copied or freed.
    std::vector<Want> out;
    // Advances on ordinary items alone. In the Edit menu Kill is 4, the separator after it takes
    // no number, and Select All is 5.
    int32 option = 0;
    static const char *const kinds[] = {"#0", "#1", "#2", "#3", "#4", "#5", "#6",
                                        "#7", "#8", "#9", "#10", "#11", "#12"};
    // Entry 0 holds the menu's title, so the entries proper start at 1.
    for (int32 i = 1; !MenItEnds(table[i]); i++) {
        MenuEntry e = DecodeMenIt(table[i]);
        switch (e.kind) {
        case MenuEntry::kSeparator:
            // The raw command is kept for separators and submenus too, so a table that gave one a
            // command would fail against the expected 0.
            out.push_back({"-", 0, 0, table[i].command, -1});
            break;
        case MenuEntry::kSubmenu:
            // kinds has 13 strings, for 0 to 12. A larger kind becomes "#?", which no expected row
            // contains, and the comparison fails without an index past the array.
            out.push_back({e.submenu <= 12 ? kinds[e.submenu] : "#?", 0, 0, table[i].command, -1});
            break;
        case MenuEntry::kItem:
            out.push_back({e.text, e.shortcut, e.modifiers, table[i].command, option++});
            break;
        }
    }
    return out;
}

// Checks the title entry first, then the decoded rows against want, in order.
void ExpectTable(const MenIt *table, const char *title, const std::vector<Want> &want)
{
    SCOPED_TRACE(title);
    EXPECT_STREQ(table[0].label, title);
    EXPECT_EQ(table[0].command, 0u);
    std::vector<Want> got = Decode(table);
    // The loop below indexes got by want's size, so a mismatch must stop here. The assertion
    // returns from this helper alone, and a test with several tables goes on to its next one.
    ASSERT_EQ(got.size(), want.size());
    // The count leaves out the title entry: the Edit menu's 13 rows give 13, not 14.
    EXPECT_EQ(MenItCount(table), (int32)want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(want[i].text);
        EXPECT_STREQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].shortcut, want[i].shortcut);
        EXPECT_EQ(got[i].modifiers, want[i].modifiers);
        EXPECT_EQ(got[i].command, want[i].command);
        EXPECT_EQ(got[i].option, want[i].option);
    }
}

// Command is not part of the tables' modifiers. Save Current As has just O here, while MenusTest
// reads Command and Option from the finished item.
constexpr uint32 S = B_SHIFT_KEY;
constexpr uint32 O = B_OPTION_KEY;

}  // namespace

TEST(MenuTables, DocumentMenu)
{
    // Submenu entries take no "Option" either: Discard Current is 9 and Shell Mode 10, with a
    // separator and submenu 6 between them. Save Current and Save Current As share S and differ by
    // Option, so losing a modifier would make them clash.
    ExpectTable(DocumentMenu, "Document", {
        {"New Doc", 0, 0, CMD_NEW_DOC, 0},
        {"\u201cOpen\u201d FilePanel\u2026", 'O', 0, CMD_OPEN_PANEL, 1},
        {"Open \u2018Suffix\u2019", '.', 0, CMD_OPEN_SUFFIX, 2},
        {"Open Selection", 'I', 0, CMD_OPEN_SELECTION, 3},
        {"-", 0, 0, 0, -1},
        {"Save Changed Docs", 0, 0, CMD_SAVE_CHANGED, 4},
        {"Save All Docs", 0, 0, CMD_SAVE_ALL, 5},
        {"Save Current", 'S', 0, CMD_SAVE, 6},
        {"Save Current As\u2026", 'S', O, CMD_SAVE_AS, 7},
        {"-", 0, 0, 0, -1},
        {"Revert Current", 'R', O, CMD_REVERT, 8},
        {"Discard Current", 'D', O, CMD_DISCARD, 9},
        {"-", 0, 0, 0, -1},
        {"#6", 0, 0, 0, -1},
        {"Shell Mode", 0, 0, CMD_SHELL_MODE, 10},
        {"-", 0, 0, 0, -1},
        {"Browse\u2026", 'B', O, CMD_BROWSE, 11},
        {"Launch\u2026", 'L', O, CMD_LAUNCH, 12},
        {"TermHire\u2026", 'T', O, CMD_TERMHIRE, 13},
        {"-", 0, 0, 0, -1},
        {"About ONDLE\u2026", 0, 0, B_ABOUT_REQUESTED, 14},
    });
}

TEST(MenuTables, EditMenu)
{
    // "Paste" is Option 3 and "Kill" 4: separators are not counted. Indent and Quote share ],
    // Undent and Unquote share [; Shift tells them apart, as it does Select and Deselect All.
    ExpectTable(EditMenu, "Edit", {
        {"Undo", 'Z', 0, CMD_UNDO, 0},
        {"Cut", 'X', 0, B_CUT, 1},
        {"Copy", 'C', 0, B_COPY, 2},
        {"Paste", 'V', 0, B_PASTE, 3},
        {"Kill", 'K', 0, CMD_KILL, 4},
        {"-", 0, 0, 0, -1},
        {"Select All", 'A', 0, B_SELECT_ALL, 5},
        {"Deselect All", 'A', S, CMD_DESELECT_ALL, 6},
        {"-", 0, 0, 0, -1},
        {"Indent", ']', 0, CMD_INDENT, 7},
        {"Undent", '[', 0, CMD_UNDENT, 8},
        {"Quote", ']', S, CMD_QUOTE, 9},
        {"Unquote", '[', S, CMD_UNQUOTE, 10},
    });
}

TEST(MenuTables, MoreMenu)
{
    // Shortcuts have to be distinct across menus, not just within one. D and R here go with Option
    // + D and Option + R in the Document menu, and Shift + D searches backward.
    ExpectTable(MoreEditMenu, "More", {
        {"Find Dialog", 'F', 0, CMD_FIND_DIALOG, 0},
        {"Find Forward (F3)", 'D', 0, CMD_FIND_FORWARD, 1},
        {"Find Backward", 'D', S, CMD_FIND_BACKWARD, 2},
        {"Find Selection", 'H', 0, CMD_FIND_SELECTION, 3},
        {"Replace This", 'J', 0, CMD_REPLACE, 4},
        {"Goto Line", ',', 0, CMD_GOTO_LINE, 5},
        {"-", 0, 0, 0, -1},
        {"Next Error (F4)", 0, 0, CMD_NEXT_ERROR, 6},
        {"Reset Error List", 0, 0, CMD_RESET_ERRORS, 7},
        {"-", 0, 0, 0, -1},
        {"Make", 'M', 0, CMD_MAKE, 8},
        {"Make Run", 'R', 0, CMD_MAKE_RUN, 9},
        {"-", 0, 0, 0, -1},
        {"#5", 0, 0, 0, -1},
    });
}

TEST(MenuTables, WindowMenu)
{
    // Seven submenus and a separator come first, so Smooth Scrolling is the ninth entry yet has
    // "Option" 0. Adding a submenu leaves these numbers alone; adding an ordinary item shifts
    // those after it.
    ExpectTable(WinMenu, "Window", {
        {"#8", 0, 0, 0, -1},
        {"#9", 0, 0, 0, -1},
        {"#10", 0, 0, 0, -1},
        {"#4", 0, 0, 0, -1},
        {"#7", 0, 0, 0, -1},
        {"#11", 0, 0, 0, -1},
        {"#12", 0, 0, 0, -1},
        {"-", 0, 0, 0, -1},
        {"Smooth Scrolling", 0, 0, CMD_SMOOTH_SCROLL, 0},
        {"Messages", 0, 0, CMD_MESSAGES, 1},
        {"Scroll Bar", 0, 0, CMD_SCROLL_BAR, 2},
        {"-", 0, 0, 0, -1},
        {"Switch Window\u2026", 'G', 0, CMD_SWITCH_WINDOW, 3},
        {"New Window\u2026", 'N', 0, CMD_NEW_WINDOW, 4},
        {"Close Window", 'W', 0, B_QUIT_REQUESTED, 5},
    });
}

TEST(MenuTables, Submenus)
{
    // The items of one submenu share a command, so "Option" is what tells them apart and the order
    // of the rows carries meaning. HTML is 3, the item MenusTest expects to be marked for
    // text/html.
    ExpectTable(MimeMenu, "Mime Type", {
        {"None", 0, 0, CMD_SET_MIME, 0},
        {"OndleText", 0, 0, CMD_SET_MIME, 1},
        {"Text File", 0, 0, CMD_SET_MIME, 2},
        {"HTML", 0, 0, CMD_SET_MIME, 3},
        {"EMail (!)", 0, 0, CMD_SET_MIME, 4},
        {"Source Code", 0, 0, CMD_SET_MIME, 5},
    });
    // The arrows: right 0x1D, down 0x1F, up 0x1E; "Left" has none and "None" takes the left one.
    ExpectTable(DirMenu, "Direction", {
        {"Normal", B_RIGHT_ARROW, O, CMD_DIRECTION, 0},
        {"Down", B_DOWN_ARROW, O, CMD_DIRECTION, 1},
        {"Up", B_UP_ARROW, O, CMD_DIRECTION, 2},
        {"Left", 0, 0, CMD_DIRECTION, 3},
        {"None", B_LEFT_ARROW, O, CMD_DIRECTION, 4},
    });
    // MenusTest compares the marked item's index with the view's own view number, so these rows
    // must keep the order of those numbers.
    ExpectTable(ViewMenu, "View As", {
        {"Hex Dump", 0, 0, CMD_VIEW_AS, 0},
        {"Vanilla ASCII", 0, 0, CMD_VIEW_AS, 1},
        {"C++ Text", 0, 0, CMD_VIEW_AS, 2},
        {"HTML", 0, 0, CMD_VIEW_AS, 3},
    });
    ExpectTable(EncMenu, "Encoding", {
        {"Hex", 0, 0, CMD_ENCODING, 0},
        {"BeOS/Unix", 0, 0, CMD_ENCODING, 1},
        {"Dos/Windows", 0, 0, CMD_ENCODING, 2},
    });
    // MenusTest sends CMD_CURSOR_COLOUR with "Option" 1 and expects the label "Red Cursor";
    // swapping rows would change what a sent number means.
    ExpectTable(CursorMenu, "Colored Cursor", {
        {"Black", 0, 0, CMD_CURSOR_COLOUR, 0},
        {"Red", 0, 0, CMD_CURSOR_COLOUR, 1},
        {"Green", 0, 0, CMD_CURSOR_COLOUR, 2},
        {"Blue", 0, 0, CMD_CURSOR_COLOUR, 3},
    });
    ExpectTable(BackMenu, "Background", {
        {"Dark", 0, 0, CMD_BACKGROUND, 0},
        {"Light", 0, 0, CMD_BACKGROUND, 1},
        {"Dull", 0, 0, CMD_BACKGROUND, 2},
    });
}

TEST(MenuTables, SubmenuKindsFindTheirTables)
{
    // The three font kinds have no fixed table and give null, since their items are made while the
    // program runs. 3 and 13 lie just outside the submenu kinds 4 to 12 and give null as well.
    struct Case { uint8 kind; const MenIt *table; } cases[] = {
        {MENU_BACKGROUND, BackMenu}, {MENU_DIRECTION, DirMenu}, {MENU_MIME_TYPE, MimeMenu},
        {MENU_CURSOR, CursorMenu}, {MENU_FONT_NAME, nullptr}, {MENU_FONT_STYLE, nullptr},
        {MENU_FONT_SIZE, nullptr}, {MENU_VIEW_AS, ViewMenu}, {MENU_ENCODING, EncMenu},
        {3, nullptr}, {13, nullptr},
    };
    // The kind is printed as an int because a uint8 would come out as a character.
    for (const Case &c : cases)
        EXPECT_EQ(SubmenuTable(c.kind), c.table) << int(c.kind);
}

TEST(MenuTables, DecoderEdgeCases)
{
    // A table ends at a null label or a label whose second byte is NUL, even mid-table.
    const MenIt table[] = {
        {"T", 0}, {"\0" "a", 1}, {"X", 2}, {"\0" "b", 3}, {"\0", 0},
    };
    // Entry 0 is the title and "a" counts as one. "X" has NUL as its second byte and ends the
    // table, so "b" is not reached.
    EXPECT_EQ(MenItCount(table), 1);
    const MenIt nulled[] = {{"T", 0}, {"\0" "a", 1}, {nullptr, 0}};
    // Here the null label is the end; the decoder must test the pointer before it looks at the
    // second byte.
    EXPECT_EQ(MenItCount(nulled), 1);
    EXPECT_EQ(MenItCount(nullptr), 0);

    // Shortcut bytes 2, 3 and 13 are ordinary shortcuts, not kinds; the modifier flags 1 and 2
    // hide themselves, anything else in byte 1 is text.
    struct Case { const char *label; MenuEntry::Kind kind; char shortcut; uint32 mods; const char *text; } cases[] = {
        {"\x02" "Two", MenuEntry::kItem, 2, 0, "Two"},
        {"\x03" "Three", MenuEntry::kItem, 3, 0, "Three"},
        {"\x0D" "Thirteen", MenuEntry::kItem, 13, 0, "Thirteen"},
        {"\x04" "x", MenuEntry::kSubmenu, 0, 0, ""},
        {"\x0C" "x", MenuEntry::kSubmenu, 0, 0, ""},
        {"Q\x01" "Shift", MenuEntry::kItem, 'Q', B_SHIFT_KEY, "Shift"},
        {"Q\x02" "Opt", MenuEntry::kItem, 'Q', B_OPTION_KEY, "Opt"},
        {"Q\x03" "Three", MenuEntry::kItem, 'Q', 0, "\x03" "Three"},
        {"\x01\x01", MenuEntry::kSeparator, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A one-entry value stands in for a table row. Its command plays no part in the checks
        // below.
        MenuEntry e = DecodeMenIt(MenIt{c.label, 0});
        // For "Q\x01Shift" byte 0 is the shortcut, byte 1 gives Shift and the text starts at byte
        // 2. For "Q\x03Three" byte 1 is no modifier, so the text starts there and keeps the \x03.
        EXPECT_EQ(e.kind, c.kind);
        // Separators and submenus are checked by kind alone; the other columns of their rows are
        // fillers.
        if (c.kind == MenuEntry::kItem) {
            EXPECT_EQ(e.shortcut, c.shortcut);
            EXPECT_EQ(e.modifiers, c.mods);
            EXPECT_STREQ(e.text, c.text);
        }
    }
}
