/*
 * Classifies the unread tail of a line again and again, shifting each answer by the tail's offset
 * into whole-line positions.
 */
#include "SpanLoop.h"

#include <cstdio>

#include "syntax/Tokens.h"

std::string SpanLoop(const char *text, int32 len)
{
    std::string out;
    int32 offset = 0;
    while (offset < len) {
        int32 remaining = len - offset;
        int32 start = -1;
        int32 end = -1;
        int cls = FindString(text + offset, remaining, start, end);
        // An end of 0 counts as broken, since offset would stand still and the loop would not
        // finish.
        if (start < 0 || start > end || end > remaining || end == 0 || (cls == TOK_PLAIN && (start != 0 || end != remaining))) {
            out += " BROKEN";
            break;
        }
        char part[48];
        snprintf(part, sizeof part, "%s%d[%d,%d)", out.empty() ? "" : " ", cls, offset + start, offset + end);
        out += part;
        offset += end;
    }
    return out;
}
