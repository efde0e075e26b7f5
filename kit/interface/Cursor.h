#pragma once
// Mouse cursors: the two the editor uses (B_HAND_CURSOR, the desktop's ordinary pointer, and
// B_I_BEAM_CURSOR, the text cursor), and BCursor for cursors made from 16 x 16 one-bit data or
// taken from the system's set. Hand any of them to BApplication::SetCursor.
//
// Data format of a cursor given as bytes (68 bytes): size (16), depth (1), hot spot y, hot spot
// x, 32 bytes of image (a set bit is black), 32 bytes of mask (a set bit is opaque), rows from the
// top, two bytes per row, the leftmost pixel in the highest bit.

#include "kit/support/SupportDefs.h"

extern const unsigned char B_HAND_CURSOR[68];
extern const unsigned char B_I_BEAM_CURSOR[68];

enum BCursorID {
    B_CURSOR_ID_SYSTEM_DEFAULT = 1,
    B_CURSOR_ID_I_BEAM,
    B_CURSOR_ID_CROSS_HAIR,
    B_CURSOR_ID_FOLLOW_LINK,
    B_CURSOR_ID_PROGRESS,
    B_CURSOR_ID_NOT_ALLOWED,
    B_CURSOR_ID_MOVE,
    B_CURSOR_ID_RESIZE_EAST_WEST,
    B_CURSOR_ID_RESIZE_NORTH_SOUTH,
    B_CURSOR_ID_NO_CURSOR
};

class BCursor {
public:
    // From 68 bytes in the format above (copied); an unknown size or depth gives the default.
    explicit BCursor(const void *cursorData);
    explicit BCursor(BCursorID id);
    BCursor(const BCursor &other) = default;
    BCursor &operator=(const BCursor &other) = default;
    ~BCursor() = default;

    bool operator==(const BCursor &other) const;
    bool operator!=(const BCursor &other) const { return !(*this == other); }

    // B_CURSOR_ID_SYSTEM_DEFAULT .. B_CURSOR_ID_NO_CURSOR for a system cursor, 0 for one made
    // from data.
    BCursorID ID() const { return fId; }
    const unsigned char *Data() const { return fData; }

private:
    BCursorID fId = B_CURSOR_ID_SYSTEM_DEFAULT;
    unsigned char fData[68] = {};
};

extern const BCursor *B_CURSOR_SYSTEM_DEFAULT;
extern const BCursor *B_CURSOR_I_BEAM;
