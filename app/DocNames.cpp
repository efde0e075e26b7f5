/*
 * Turns a document's state and name, or a piece of selected text, into short strings for display
 * or lookup. The functions keep no state between calls, and each answers from its arguments alone.
 */
#include "app/DocNames.h"

#include <cstdio>
#include <cstring>

char DocMark(bool shell, bool hasFile, bool modified, bool alone)
{
    if (hasFile && !alone)
        return '?';
    if (shell)
        return modified ? '$' : '>';
    if (modified)
        return '+';
    return hasFile ? '-' : '!';
}

void MakeShortName(const char *name, char *out)
{
    if (name == nullptr)
        name = "";
    size_t length = strlen(name);
    if (length <= static_cast<size_t>(kShortNameLimit)) {
        // The extra byte copies the terminating NUL.
        memcpy(out, name, length + 1);
        return;
    }
    size_t cut = kShortNameLimit - 1;
    // Back off over continuation bytes to the lead byte of the character the cut falls into,
    // unless that character ends exactly at the cut.
    size_t lead = cut;
    // If bytes 14 and 15 form one character, lead stops at 14 and only 14 bytes are kept before
    // the ellipsis.
    while (lead > 0 && (static_cast<unsigned char>(name[lead]) & 0xC0) == 0x80)
        lead--;
    if (lead < cut)
        cut = lead;
    memcpy(out, name, cut);
    memcpy(out + cut, kEllipsis, 3);
    out[cut + 3] = 0;
}

std::string WindowTitle(int32 number, char mark, const char *name)
{
    char title[1024];
    // A longer title is cut to 1023 bytes plus the NUL.
    snprintf(title, sizeof title, "ONDLE %d  %c%s", static_cast<int>(number), mark,
             name != nullptr ? name : "");
    return title;
}

namespace {

bool IsTrailing(char c)
{
    return c == '\n' || c == '\r' || c == '\t' || c == ' ' || c == '"' || c == '>';
}

bool IsLeading(char c)
{
    return c == ' ' || c == '\t' || c == '"' || c == '<';
}

}  // namespace

std::string SelectionFileName(const char *bytes, int32 length)
{
    if (bytes == nullptr || length <= 0)
        return std::string();
    std::string text(bytes, static_cast<size_t>(length));
    while (text.size() > 1 && IsTrailing(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && IsLeading(text[start]))
        start++;
    // start never exceeds text.size(), so neither compare nor substr can throw; a selection of
    // blanks alone gives an empty name.
    if (text.compare(start, 8, "#include") == 0) {
        start += 8;
        while (start < text.size() && IsLeading(text[start]))
            start++;
    }
    return text.substr(start);
}
