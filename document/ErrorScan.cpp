/*
 * Small helpers without shared state for taking raw text apart: a prefix comparison, a copy up to
 * a quote, a decimal reader and a colon search.
 */
#include "document/ErrorScan.h"

#include <cstdint>
#include <cstdio>

int mstrcmp(const char *a, const char *b, int n)
{
    if (a == nullptr || b == nullptr) {
        printf("poos\n");
        return 0;
    }
    for (int i = 0; i < n; i++) {
        if (a[i] == 0 || b[i] == 0 || a[i] != b[i])
            return -1;
    }
    return 0;
}

int32 CopyToQuote(char *dst, const char *src, int32 limit)
{
    int32 i = 0;
    while (i < limit && src[i] != 0 && src[i] != '"') {
        dst[i] = src[i];
        i++;
    }
    dst[i] = 0;
    return i;
}

int32 matol(const char *s)
{
    int64 value = 0;
    for (; *s >= '0' && *s <= '9'; s++) {
        value = value * 10 + (*s - '0');
        // Clamping after each digit keeps the next multiplication by ten far inside int64, however
        // long the number.
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return int32(value);
}

int runcolon(const char *s, int limit)
{
    for (int i = 0; i < 128; i++) {
        const signed char c = static_cast<signed char>(s[i]);
        if (c == ':')
            return i;
        // Bytes from 0x80 up are negative here, so a limit of 0 stops at them as well as at NUL.
        if (c <= limit)
            return 0;
    }
    return 0;
}
