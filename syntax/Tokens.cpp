#include "syntax/Tokens.h"

#include <array>
#include <cstdio>

#include "syntax/Hash.h"

namespace {

constexpr std::array<uint8, 256> MakeCharTable()
{
    std::array<uint8, 256> t{};
    for (int c = 'A'; c <= 'Z'; c++)
        t[c] = CHK_WORD;
    for (int c = 'a'; c <= 'z'; c++)
        t[c] = CHK_WORD;
    for (int c = '0'; c <= '9'; c++)
        t[c] = CHK_WORD;
    t['#'] = t['_'] = t['.'] = CHK_WORD;
    for (const char *p = "!@$%^&*()-=[]|<>?/:;"; *p != '\0'; p++)
        t[static_cast<uint8>(*p)] = CHK_OPERATOR;
    return t;
}

inline uint8 ClassOf(char b)
{
    return chktab[static_cast<uint8>(b)];
}

inline bool IsDigit(char b)
{
    return b >= '0' && b <= '9';
}

inline bool IsHexDigit(char b)
{
    return IsDigit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// Tries to read an HTML tag whose < is at text[i]: every word in it (name, attribute names, unquoted
// values) must be listed in htmlhash, quoted values are skipped whole, and at least one word must be read
// before the closing >. Answers TOK_TAG_OPEN or TOK_TAG_CLOSE with *tagEnd one past the >, or 0.
int ReadTag(const char *text, int32 count, int32 i, int32 *tagEnd)
{
    int32 k = i + 1;
    int cls = TOK_TAG_OPEN;
    if (k < count && text[k] == '/') {
        cls = TOK_TAG_CLOSE;
        k++;
    }
    bool wordOpen = true;
    int32 wordStart = k;
    int32 listed = 0;
    while (k < count) {
        char b = text[k++];
        if (ClassOf(b) == CHK_WORD)
            continue;
        // The word, if any, ends before b (at k - 1).
        if (wordOpen && wordStart < k - 1) {
            if (!htmlhash->Contains(text + wordStart, k - 1 - wordStart))
                return 0;
            listed++;
        }
        wordOpen = false;
        if (b == '>' && listed > 0) {
            *tagEnd = k;
            return cls;
        }
        if (b == '\t' || b == ' ' || b == '=') {
            wordOpen = true;
            wordStart = k;
        } else if (b == '"') {
            while (k < count && text[k] != '"')
                k++;
            if (k >= count)
                return 0;
            k++;  // past the closing quote
            wordOpen = true;
            wordStart = k;
        }
        if (!wordOpen)
            return 0;
    }
    return 0;
}

}  // namespace

constinit const std::array<uint8, 256> chktab = MakeCharTable();

int FindString(const char *text, int32 count, int32 &start, int32 &end)
{
    InitHashTable();
    if (count < 0)
        count = 0;
    start = 0;
    end = count;

    enum { kNormal, kString, kBlockComment } state = kNormal;
    uint8 runClass = CHK_OTHER;
    int32 runFirst = -1;  // the open run's first index; a run is open exactly when runClass is not 0

    auto classifyRun = [&](int32 runEnd) {
        if (runClass == CHK_WORD)
            return QuickCheck(text + runFirst, runEnd - runFirst);
        return TOK_OPERATOR;
    };

    int32 i = 0;
    while (i < count) {
        char b = text[i];
        if (b == '\0')
            break;

        if (state == kString) {
            if (b == '\\') {
                i += 2;
            } else if (b == '"') {
                end = i + 1;
                return TOK_STRING;
            } else {
                i++;
            }
            continue;
        }
        if (state == kBlockComment) {
            if (b == '*' && i + 1 < count && text[i + 1] == '/') {
                end = i + 2;
                return TOK_COMMENT;
            }
            i++;
            continue;
        }

        if (b == '<') {
            int32 tagEnd = 0;
            int cls = ReadTag(text, count, i, &tagEnd);
            if (cls != 0) {
                // A run open before the < is left unclassified and drawn plain.
                start = i;
                end = tagEnd;
                return cls;
            }
        }

        uint8 c = ClassOf(b);
        if (c != runClass && runClass != CHK_OTHER) {
            int cls = classifyRun(i);
            if (cls != TOK_PLAIN) {
                start = runFirst;
                end = i;
                return cls;
            }
            runFirst = -1;
        }
        if (c != CHK_OTHER && runFirst < 0)
            runFirst = i;
        runClass = c;

        if (b == '\\') {
            i += 2;  // the escaped byte joins no run
            continue;
        }
        if (b == '"') {
            start = i;
            state = kString;
            i++;
            continue;
        }
        if (b == '/' && i + 1 < count && text[i + 1] == '/') {
            if (runFirst < i) {
                // Operators before the comment (as in =//) are a span of their own.
                start = runFirst;
                end = i;
                return TOK_OPERATOR;
            }
            start = i;
            end = count;
            return TOK_COMMENT;
        }
        if (b == '/' && i + 1 < count && text[i + 1] == '*') {
            start = i;
            state = kBlockComment;
            i += 2;  // so that /*/ does not close itself
            continue;
        }
        i++;
    }

    if (state == kBlockComment) {
        end = count;
        return TOK_COMMENT;
    }
    if (state == kNormal && runClass != CHK_OTHER) {
        int cls = classifyRun(count);
        if (cls != TOK_PLAIN) {
            start = runFirst;
            end = count;
            return cls;
        }
    }
    // An unclosed string lands here too: the rest of the line, quote included, is plain.
    start = 0;
    end = count;
    return TOK_PLAIN;
}

int QuickCheck(const char *word, int32 len)
{
    InitHashTable();
    // len is tested before the first byte is read, so an empty word at the end of a buffer is never read.
    if (word == nullptr || len <= 0 || word[0] == '\0')
        return TOK_PLAIN;
    if (cpphash->Contains(word, len))
        return TOK_KEYWORD;
    if (IsInteger(word, len))
        return TOK_INTEGER;
    if (IsFloat(word, len))
        return TOK_FLOAT;
    return TOK_PLAIN;
}

bool IsInteger(const char *word, int32 len)
{
    if (word == nullptr || len <= 0)
        return false;
    bool hex = false;
    if (len > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        hex = true;
        word += 2;
        len -= 2;
    }
    int32 longs = 0;
    int32 unsigneds = 0;
    while (len > 0) {
        char last = word[len - 1];
        if (last == 'l' || last == 'L')
            longs++;
        else if (last == 'u' || last == 'U')
            unsigneds++;
        else
            break;
        len--;
    }
    if (len == 0 || longs > 2 || unsigneds > 1)
        return false;

    if (hex) {
        for (int32 i = 0; i < len; i++) {
            if (word[i] == '\0') {
                printf("strange null\n");
                return false;
            }
            if (!IsHexDigit(word[i]))
                return false;
        }
        return true;
    }
    bool octal = word[0] == '0';
    for (int32 i = 0; i < len; i++) {
        if (!IsDigit(word[i]))
            return false;
        if (octal && word[i] >= '8')
            return false;
    }
    return true;
}

bool IsFloat(const char *word, int32 len)
{
    if (word == nullptr || len <= 0)
        return false;
    int32 longs = 0;
    int32 doubles = 0;
    while (len > 0) {
        char last = word[len - 1];
        if (last == 'l' || last == 'L')
            longs++;
        else if (last == 'd' || last == 'D')
            doubles++;
        else
            break;
        len--;
    }
    if (len == 0 || longs > 2 || doubles > 1)
        return false;

    int32 marks = 0;
    int32 exponents = 0;
    bool digit = false;
    for (int32 i = 0; i < len; i++) {
        char b = word[i];
        if (IsDigit(b)) {
            digit = true;
        } else if (b == '.') {
            if (marks >= 2)
                return false;
            marks++;
        } else if (b == 'e' || b == 'E') {
            if (exponents >= 2)
                return false;
            exponents++;
            marks++;
            if (i + 1 < len && (word[i + 1] == '+' || word[i + 1] == '-'))
                i++;
        } else if (b == '\0') {
            printf("strange null\n");
            return false;
        } else {
            return false;
        }
    }
    return digit && marks > 0;
}
