// The catalogue's codes must reach other programs and other layers unchanged: four-letter codes
// pack big-endian whatever the compiler does with character constants, and no two codes that one
// loop tells apart share a value.

#include "messages/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>

namespace {

// Each char goes through uint8 before it is widened, so a letter with its high bit set cannot
// sign-extend and spill ones over the higher bytes. The shifts are done in uint32, clear of signed
// overflow. Exactly four bytes are read, so the argument needs at least four characters. "_KYE"
// gives 0x5F, 0x4B, 0x59, 0x45 and so 0x5F4B5945.
uint32 pack(const char *four)
{
    return (uint32(uint8(four[0])) << 24) | (uint32(uint8(four[1])) << 16) |
           (uint32(uint8(four[2])) << 8) | uint32(uint8(four[3]));
}

TEST(MessagesTest, FourLetterCodesPackBigEndian)
{
    struct Case { uint32 code; const char *letters; } cases[] = {
        {MSG_RELAY_KEY, "_KYE"},      {B_ABOUT_REQUESTED, "_ABR"}, {B_QUIT_REQUESTED, "_QRQ"},
        {B_CUT, "CCUT"},              {B_COPY, "COPY"},            {B_PASTE, "PSTE"},
        {B_SELECT_ALL, "SALL"},       {MSG_FONT, "!FNT"},          {B_SIMPLE_DATA, "DATA"},
        {B_REFS_RECEIVED, "RREF"},    {B_CANCEL, "_CNC"},          {B_MODIFIERS_CHANGED, "_MCH"},
        {B_KEY_DOWN, "_KYD"},         {MSG_BRAW, "BRAW"},          {MSG_TRACKER_OPEN, "_RRC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.code, pack(c.letters)) << c.letters;
    // The one check that does not go through pack(). A byte order that was wrong in both pack()
    // and the constants would pass the loop, but not this literal.
    EXPECT_EQ(uint32(MSG_RELAY_KEY), 0x5F4B5945u);
}

// Every code a document, a window or the application switches on. MSG_FONT serves both the
// window and the application under one value, so it appears once.
const uint32 kAllCodes[] = {
    CMD_NEW_DOC, CMD_OPEN_PANEL, CMD_OPEN_SUFFIX, CMD_OPEN_SELECTION, CMD_SAVE_CHANGED,
    CMD_SAVE_ALL, CMD_SAVE, CMD_SAVE_AS, CMD_REVERT, CMD_DISCARD, CMD_SET_MIME, CMD_SHELL_MODE,
    CMD_BROWSE, CMD_LAUNCH, CMD_TERMHIRE, B_ABOUT_REQUESTED, CMD_DIRECTION, CMD_VIEW_AS,
    CMD_ENCODING, CMD_FIND_DIALOG, CMD_FIND_FORWARD, CMD_FIND_BACKWARD, CMD_FIND_SELECTION,
    CMD_REPLACE, CMD_GOTO_LINE, CMD_NEXT_ERROR, CMD_RESET_ERRORS, CMD_MAKE, CMD_MAKE_RUN,
    CMD_UNDO, B_CUT, B_COPY, B_PASTE, CMD_KILL, B_SELECT_ALL, CMD_DESELECT_ALL, CMD_INDENT,
    CMD_UNDENT, CMD_QUOTE, CMD_UNQUOTE, CMD_CURSOR_COLOUR, CMD_BACKGROUND, CMD_SMOOTH_SCROLL,
    CMD_MESSAGES, CMD_SCROLL_BAR, CMD_SWITCH_WINDOW, CMD_NEW_WINDOW, B_QUIT_REQUESTED,
    MSG_NEXT_DOC, MSG_PREV_DOC, MSG_SHOW_DOC, MSG_FONT,
    MSG_GO_TOP, MSG_GO_BOTTOM, MSG_LINE_UP, MSG_LINE_DOWN, MSG_CHAR_LEFT, MSG_CHAR_RIGHT,
    MSG_PAGE_UP, MSG_PAGE_DOWN, MSG_LINE_START, MSG_LINE_END, MSG_PLACE, MSG_BACKSPACE,
    MSG_DELETE, MSG_INSERT_TEXT, MSG_MARK_START, MSG_MARK_END, MSG_NEWLINE, MSG_REDO,
    MSG_CUT_LINE, MSG_COPY_LINE, MSG_INTERRUPT, MSG_TERMINATE, MSG_GOTO_LINE_NUMBER,
    MSG_GOTO_POSITION,
    MSG_CONTROL_UNUSED, MSG_CONTROL_K, MSG_CONTROL_L, MSG_CONTROL_Q, MSG_CONTROL_T, MSG_CONTROL_V,
    MSG_STATUS_TEXT, MSG_COLUMN_ENTERED, MSG_LINE_ENTERED, MSG_GOTO_LINE_IN, MSG_SET_SEARCH,
    MSG_SCROLL_TO, MSG_ACTIVATE_WINDOW, MSG_DEACTIVATE_WINDOW, MSG_ZOOM_WINDOW,
    MSG_WINDOW_CLOSED, MSG_DOCS_CHANGED, MSG_SAVE_TO, MSG_PREV_WINDOW, MSG_SYSTEM_FONTS_CHANGED,
    B_SIMPLE_DATA, B_REFS_RECEIVED, B_CANCEL, B_MODIFIERS_CHANGED, B_KEY_DOWN, MSG_BRAW,
    MSG_TRACKER_OPEN, MSG_ABOUT_TICK, MSG_RELAY_KEY,
};

TEST(MessagesTest, MessageCodesAreDistinct)
{
    std::set<uint32> seen;
    // insert() reports false in second when the value is already in the set, so the later of two
    // equal codes is the one that fails. EXPECT lets the loop go on and list further duplicates in
    // the same run.
    for (uint32 code : kAllCodes)
        EXPECT_TRUE(seen.insert(code).second) << "code 0x" << std::hex << code << " twice";
}

TEST(MessagesTest, RelayCommandsAreDistinctAndInRange)
{
    // A relay command has to be listed here to be checked: the loop cannot notice one that is left
    // out. Both ends of the range are inclusive.
    const int32 relay[] = {RELAY_CUT, RELAY_COPY, RELAY_PASTE, RELAY_KILL, RELAY_FIND_AGAIN,
                           RELAY_FIND_SELECTION, RELAY_SAVE, RELAY_PREV_DOC, RELAY_NEXT_DOC,
                           RELAY_ACTIVATE, RELAY_MAKE, RELAY_MAKE_RUN};
    std::set<int32> seen;
    for (int32 r : relay) {
        EXPECT_TRUE(seen.insert(r).second) << r;
        EXPECT_GE(r, RELAY_FIRST);
        EXPECT_LE(r, RELAY_LAST);
    }
}

TEST(MessagesTest, PortCodesAreDistinctAndPayloadIsThreeInt32)
{
    const int32 port[] = {PORT_SCROLL, PORT_REPAINT, PORT_MOVED, PORT_CHANGED, PORT_RELAYOUT};
    // A set drops duplicates, so it is as large as the array only when the codes all differ.
    // Unlike the loops above, a failure here does not say which code is doubled.
    std::set<int32> seen(std::begin(port), std::end(port));
    EXPECT_EQ(seen.size(), std::size(port));
    PortChange change{1, 2, 3};
    int32 raw[3];
    // Equal sizes keep the memcpy inside both objects and rule out padding or a fourth member. The
    // three different values then show the order of the members: swapping two of them would change
    // raw.
    static_assert(sizeof raw == sizeof change);
    memcpy(raw, &change, sizeof raw);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 2);
    EXPECT_EQ(raw[2], 3);
}

}  // namespace
