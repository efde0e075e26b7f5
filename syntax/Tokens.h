#pragma once
// The token classifier of the C++ Text view mode: it finds the next span of a line worth colouring and
// names its token class, which is also the span's index into a colour scheme (syntax/Schemes.h).
//
// Design note. The classifier keeps no state between calls and allocates nothing; it reads the character
// table chktab (constant data) and the keyword tables (syntax/Hash.h), which it loads through
// InitHashTable on first use. It may be called from every drawing thread at once without a lock.

#include <array>

#include "kit/support/SupportDefs.h"

// Token classes. 5, 8 and 12 are never produced.
constexpr int TOK_PLAIN = 0;        // nothing to colour; also the colour between spans
constexpr int TOK_STRING = 1;       // a string literal, quotes included
constexpr int TOK_COMMENT = 2;      // a line comment or a block comment
constexpr int TOK_KEYWORD = 3;      // a word listed in cpphash
constexpr int TOK_OPERATOR = 4;     // a run of operator characters
constexpr int TOK_INTEGER = 6;      // an integer literal
constexpr int TOK_FLOAT = 7;        // a floating literal
constexpr int TOK_PREPROC = 9;      // set by the text renderer: a line of # whose first span is no keyword
constexpr int TOK_QUOTE_EVEN = 10;  // set by the text renderer: a line opening with an even run of >
constexpr int TOK_QUOTE_ODD = 11;   // set by the text renderer: a line opening with an odd run of >
constexpr int TOK_TAG_OPEN = 13;    // an HTML opening tag, from < to >
constexpr int TOK_TAG_CLOSE = 14;   // an HTML closing tag, from </ to >

// Character classes of chktab.
constexpr uint8 CHK_OTHER = 0;     // space, quotes, backslash, braces, control bytes, bytes from 0x80 ...
constexpr uint8 CHK_WORD = 1;      // A-Z a-z 0-9 # _ .
constexpr uint8 CHK_OPERATOR = 2;  // ! @ $ % ^ & * ( ) - = [ ] | < > ? / : ;

// The character class of every byte value. Constant data, ready before any thread runs.
extern const std::array<uint8, 256> chktab;

// Scans at most count bytes of text (a NUL byte ends the scan) and answers the class of the next span
// worth colouring, with [start, end) its byte range. TOK_PLAIN means nothing is coloured on the rest of
// the line: start is 0 and end is count. Always 0 <= start <= end <= count, and end > 0 when count > 0.
// Callers draw [0, start) plain and [start, end) in the class's colour, then go on after end.
int FindString(const char *text, int32 count, int32 &start, int32 &end);

// The class of one word: TOK_KEYWORD when cpphash lists it, else TOK_INTEGER or TOK_FLOAT for a number
// literal, else TOK_PLAIN (also for a null word, a first byte NUL, or len below 1).
int QuickCheck(const char *word, int32 len);

// Whether the len bytes at word are a C integer literal (decimal, octal or 0x hexadecimal, with u and up to
// two l suffixes in any order).
bool IsInteger(const char *word, int32 len);

// Whether the len bytes at word are a floating literal as the colouring sees it (digits with at least one
// . or exponent mark, up to two l and one d suffix).
bool IsFloat(const char *word, int32 len);
