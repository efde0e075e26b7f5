#pragma once
// UTF-8 decoding shared by text measuring, drawing and hit testing, so that all of them agree on
// what one character is.

#include "kit/support/SupportDefs.h"

// Decodes one UTF-8 character; invalid or cut-off sequences yield U+FFFD for one byte.
inline uint32 DecodeUtf8(const unsigned char *s, int32 left, int32 *used)
{
    unsigned char c = s[0];
    if (c < 0x80) {
        *used = 1;
        return c;
    }
    int need;
    uint32 cp, min;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        *used = 1;
        return 0xFFFD;
    }
    if (left <= need) {
        *used = 1;
        return 0xFFFD;
    }
    for (int i = 1; i <= need; i++) {
        if ((s[i] & 0xC0) != 0x80) {
            *used = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *used = 1;
        return 0xFFFD;
    }
    *used = need + 1;
    return cp;
}
