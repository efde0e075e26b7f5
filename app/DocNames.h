#pragma once
// The texts the application derives from a document: its mark, its short name, a window's title,
// and the file name an "Open Selection" takes out of selected text. Plain functions of their
// inputs, so that the rules can be checked without any loop running.

#include <string>

#include "kit/support/SupportDefs.h"

// Bytes of a short name: 15 bytes of the name, a three-byte ellipsis and a NUL.
inline constexpr int32 kShortNameSize = 19;
// A name of up to this many bytes is its own short name.
inline constexpr int32 kShortNameLimit = 16;
// The ellipsis that ends a cut short name (U+2026 in UTF-8).
inline constexpr const char *kEllipsis = "\xE2\x80\xA6";

// The mark of a document: '$' or '>' for a modified or clean shell document, '+' for another
// modified one, '!' for a clean one without a file, '-' for a clean one with its file. A
// document that has a file shared with another document is '?' whatever else holds.
char DocMark(bool shell, bool hasFile, bool modified, bool alone);

// Writes the short name of name into out (kShortNameSize bytes): the name itself when it is at
// most 16 bytes, else its first 15 bytes and the ellipsis. The cut never splits a UTF-8
// character: it falls back to the start of a character cut through.
void MakeShortName(const char *name, char *out);

// "ONDLE %d  %c%s": the window's number, two spaces, the mark and the full name.
std::string WindowTitle(int32 number, char mark, const char *name);

// The file name in a selection: trailing line ends, tabs, spaces, double quotes and '>' go (one
// byte always stays), then leading spaces, tabs, double quotes and '<'; a leading "#include" is
// dropped with the same characters after it. So "#include \"util.h\"\n" and "<stdio.h>" give
// the bare names.
std::string SelectionFileName(const char *bytes, int32 length);
