// Find against a plain model: every candidate start compared byte by byte, ASCII letters without
// regard to case, over documents loaded in one piece (long runs of leaves end to end in memory)
// and then edited into many small leaves, for needles of one byte to longer than a leaf, found at
// the ends of runs and leaves, in both directions and over random ranges.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "document/UBuffer.h"
#include "store/NTree.h"
#include "support/DocTest.h"

using namespace docfixture;

namespace {

char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

// text holds both sentinels: position p is text[p].
int32 ModelFind(const std::string &text, const std::string &needle, int32 &from, int32 &to,
                int32 direction)
{
    const int32 size = (int32)text.size();
    const int32 n = (int32)needle.size();
    if (to < from || n == 0)
        return 0;
    auto matches = [&](int32 s) {
        if (s < 1 || s + n > size - 1)
            return false;  // a match lies in the user's text
        for (int32 i = 0; i < n; i++)
            if (Fold(text[(size_t)(s + i)]) != Fold(needle[(size_t)i]))
                return false;
        return true;
    };
    if (direction == 1) {
        for (int32 s = from; s <= to - 1; s++)
            if (matches(s)) {
                from = s;
                to = s + n;
                return n;
            }
    } else {
        for (int32 s = to - 2; s >= from; s--)
            if (matches(s)) {
                from = s;
                to = s + n;
                return n;
            }
    }
    return 0;
}

}  // namespace

TEST(FindDifferential, MatchesThePlainSearch)
{
    std::mt19937 random(21);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(random); };
    static const char alphabet[] = "abAB \n\x01\xC3\xA9";
    TempDir dir;
    for (int32 round = 0; round < 16; round++) {
        SCOPED_TRACE(round);
        std::string user((size_t)pick(1, 40000), ' ');
        for (char &c : user)
            c = alphabet[pick(0, (int32)sizeof alphabet - 2)];
        DocPtr doc = NewDoc();
        Load(*doc, dir, user);
        std::string text = "\n" + user + "\n";
        for (int32 q = 0; q < 400; q++) {
            if (round % 2 == 1 && q % 4 == 0) {
                // Edits split the loaded runs into leaves of every size.
                const int32 at = pick(1, (int32)text.size() - 1);
                if (pick(0, 1) && text.size() > 100) {
                    const int32 end = std::min(at + pick(1, 50), (int32)text.size() - 1);
                    doc->Remove(at, end);
                    text.erase((size_t)at, (size_t)(end - at));
                } else {
                    std::string piece((size_t)pick(1, 30), 'a');
                    for (char &c : piece)
                        c = alphabet[pick(0, (int32)sizeof alphabet - 2)];
                    doc->MoveTo(Buff::kCursor, at);
                    doc->AddChar(Buff::kCursor, piece.data(), (int32)piece.size(), 0);
                    text.insert((size_t)at, piece);
                }
            }
            // A needle taken from the text (in another case now and then), or made up.
            std::string needle;
            const int32 length = pick(0, 9) == 0 ? pick(90, 400) : pick(1, 12);
            if (pick(0, 3) > 0 && (int32)text.size() > length + 2) {
                needle = text.substr((size_t)pick(1, (int32)text.size() - 1 - length), (size_t)length);
                if (pick(0, 1))
                    for (char &c : needle)
                        c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
            } else {
                needle.assign((size_t)length, 'a');
                for (char &c : needle)
                    c = alphabet[pick(0, 3)];
            }
            if (needle.find('\0') != std::string::npos)
                continue;
            const int32 size = (int32)text.size();
            int32 from = pick(-5, size + 5), to = pick(-5, size + 5);
            if (pick(0, 2) == 0)
                from = 1, to = size - 1;
            const int32 direction = pick(0, 1) ? 1 : -1;
            int32 f = from, t = to, mf = from, mt = to;
            const int32 got = doc->Find(needle.c_str(), f, t, direction);
            const int32 expect = ModelFind(text, needle, mf, mt, direction);
            ASSERT_EQ(got, expect) << "needle of " << needle.size() << " in " << from << ".." << to
                                   << " direction " << direction;
            ASSERT_EQ(f, mf);
            ASSERT_EQ(t, mt);
        }
    }
}
