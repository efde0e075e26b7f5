#pragma once
// Codes written to a window's drawing port ("#%d DrawPort", the window's number), on which its
// drawing thread waits. The change codes carry a PortChange payload; the others carry nothing.

#include "kit/support/SupportDefs.h"

enum : int32 {
    PORT_SCROLL = 100,     // make a drawing pass
    PORT_REPAINT = 160,    // a scroll bar changed: follow the scroll bars
    PORT_MOVED = 1024,     // only places moved
    PORT_CHANGED = 1025,   // text changed; the window's visible line count is the same
    PORT_RELAYOUT = 1026,  // text changed and the line count changed: relayout below the change
};

// Payload of PORT_MOVED, PORT_CHANGED and PORT_RELAYOUT: three int32 in this order.
struct PortChange {
    int32 first;  // first changed position
    int32 last;   // last changed position
    int32 actor;  // the cursor place of the window that caused the change
};
static_assert(sizeof(PortChange) == 12, "the drawing-port payload is three int32");

// printf format of a drawing port's name, given the window's number.
inline constexpr const char *DRAW_PORT_NAME_FORMAT = "#%d DrawPort";
