#pragma once
// Byte-string helpers of the error-list scanner: they read compiler output in a plain buffer and
// never look past a NUL byte, so a scan over a NUL-terminated window cannot run off its end.

#include "kit/support/SupportDefs.h"

// 0 when the first n bytes of a and b are equal; -1 as soon as a pair differs or either byte is NUL.
// Prints "poos\n" and answers 0 when either string is null.
int mstrcmp(const char *a, const char *b, int n);

// Copies bytes from src to dst until a NUL, a '"' or limit bytes; NUL-terminates dst (which holds
// limit + 1 bytes) and answers the bytes copied. The quote itself is not copied.
int32 CopyToQuote(char *dst, const char *src, int32 limit);

// The value of the leading decimal digits; no sign, no spaces skipped; 0 without a leading digit.
// Values beyond the int32 range stay at INT32_MAX (no line is that far down).
int32 matol(const char *s);

// Index of the first ':' in s. The scan answers 0 at the first byte whose value as a signed byte is
// not above limit, after 128 bytes without a colon, and for a colon at index 0 (callers read 0 as
// "no colon").
int runcolon(const char *s, int limit);
