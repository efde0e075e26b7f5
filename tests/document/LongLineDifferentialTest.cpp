// Cursor movement on lines of every length against the plain measure: a model that takes the
// whole target line with one space before and two after it and walks the column rule over it, as
// a short line is measured. Lines run from empty to several times the measuring buffer, hold
// tabs, control bytes, CR and UTF-8 characters of every length, and the text is edited between
// the moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "store/NTree.h"
#include "support/DocTest.h"

using namespace docfixture;

namespace {

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

// The whole text with both sentinels: position p is text[p].
int32 ModelMoveBy(const std::string &text, int32 p, int32 step, int32 lines)
{
    const int32 size = (int32)text.size();
    p = std::clamp(p, 1, size - 1);
    auto prev = [&](int32 at) {
        for (int32 q = std::min(at, size - 1); q >= 0; q--)
            if (IsBreak(text[(size_t)q]))
                return q;
        return -1;
    };
    auto next = [&](int32 from) {
        for (int32 q = std::max(from, 0); q < size; q++)
            if (IsBreak(text[(size_t)q]))
                return q;
        return -1;
    };
    int32 spos = prev(p - 1);
    const int32 c = UTFWidth(text.data() + spos + 1, p - (spos + 1)) + 1;
    for (; lines > 0; lines--) {
        int32 m = next(spos + 1);
        if (m < 0)
            break;
        spos = m;
    }
    for (; lines < 0; lines++) {
        int32 m = spos > 0 ? prev(spos - 1) : -1;
        if (m < 0)
            break;
        spos = m;
    }
    const int32 e = next(spos + 1);
    const int32 epos = e < 0 ? spos : e;
    const int32 n = epos - spos;
    std::string buf = text.substr((size_t)spos, (size_t)n) + "  ";
    buf[0] = ' ';
    const int32 m = n + 1;
    const int32 w = UTFWidth(buf.data(), m);
    int32 t;
    if (step == -65536)
        t = c == 1 ? 1 + CountWhite(buf.data() + 1, n - 1) : 1;
    else if (step == 65536)
        t = w - 1;
    else if (step != 0)
        t = c + step;
    else
        t = std::clamp(c, 1, std::max(1, w - 1));
    int32 budget = t + 1;
    const int32 g = WidthUTF(buf.data(), budget, m);
    p = spos + g - 1;
    if ((budget == -2 || budget == -1) && step == 1)
        p++;
    return std::clamp(p, 1, size - 1);
}

class LongLines {
public:
    explicit LongLines(uint32 seed) : fRandom(seed), fDoc(NewDoc()) {}

    int32 Pick(int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(fRandom); }

    // A piece of a line: letters, spaces and tabs (often leading), control bytes and UTF-8
    // characters of two, three and four bytes, now and then a lone continuation byte.
    std::string Piece()
    {
        static const char *const pieces[] = {"a", "b", "xyz", " ", "  ", "\t", "\t\t", "\x01",
                                             "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80"};
        return pieces[Pick(0, 11)];
    }

    std::string Line()
    {
        int32 kind = Pick(0, 9);
        int32 length = kind < 4 ? Pick(0, 60)
                       : kind < 6 ? Pick(Buff::kLineBytes - 12, Buff::kLineBytes + 12)
                                  : Pick(Buff::kLineBytes + 13, 4 * Buff::kLineBytes);
        std::string line;
        if (Pick(0, 2) == 0)
            line += std::string((size_t)Pick(1, 5), Pick(0, 1) ? ' ' : '\t');
        while ((int32)line.size() < length)
            line += Piece();
        line += Pick(0, 7) == 0 ? "\r" : "\n";
        return line;
    }

    void Fill()
    {
        std::string text;
        int32 count = Pick(3, 8);
        for (int32 k = 0; k < count; k++)
            text += Line();
        if (Pick(0, 1))
            text.pop_back();  // the last line without a break of its own
        fDoc->AddChar(Buff::kCursor, text.data(), (int32)text.size(), 0);
        fText = "\n" + text + "\n";
    }

    int32 Size() const { return (int32)fText.size(); }

    // A random place, often at a line's start or end or close to them.
    int32 Where()
    {
        int32 p = Pick(1, Size() - 1);
        int32 kind = Pick(0, 5);
        if (kind == 0) {
            while (p > 1 && !IsBreak(fText[(size_t)p - 1]))
                p--;
        } else if (kind == 1) {
            while (p < Size() - 1 && !IsBreak(fText[(size_t)p]))
                p++;
        } else if (kind == 2) {
            p = std::clamp(p + Pick(-3, 3), 1, Size() - 1);
        }
        return p;
    }

    void Edit()
    {
        if (Pick(0, 1)) {
            std::string piece = Pick(0, 3) ? Piece() : Line();
            int32 at = Where();
            fDoc->MoveTo(Buff::kCursor, at);
            fDoc->AddChar(Buff::kCursor, piece.data(), (int32)piece.size(), 0);
            fText.insert((size_t)at, piece);
        } else if (Size() > 200) {
            int32 from = Where();
            int32 to = std::min(from + Pick(1, 3000), Size() - 1);
            fDoc->Remove(from, to);
            fText.erase((size_t)from, (size_t)(to - from));
        }
    }

    void Move()
    {
        static const int32 steps[] = {-65536, 65536, 0, 0, 1, 1, -1, -1, 2, -2, 3, -5, 700, -700, 9000, -9000};
        static const int32 lineSteps[] = {0, 0, 0, 0, 1, -1, 2, -3, 40};
        const int32 p = Where();
        const int32 step = steps[Pick(0, 15)];
        const int32 lines = lineSteps[Pick(0, 8)];
        fDoc->MoveTo(Buff::kCursor, p);
        fDoc->MoveBy(Buff::kCursor, step, lines);
        ASSERT_EQ(fDoc->Pos(Buff::kCursor), ModelMoveBy(fText, p, step, lines))
            << "from " << p << " step " << step << " lines " << lines;
    }

    void Run(int32 moves)
    {
        Fill();
        for (int32 k = 0; k < moves; k++) {
            if (Pick(0, 19) == 0) {
                Edit();
                ASSERT_EQ(fDoc->Size(), Size());
            }
            Move();
            if (testing::Test::HasFatalFailure())
                return;
        }
        std::string text((size_t)fDoc->Size(), 0);
        fDoc->Fetch(text.data(), fDoc->Size(), 0);
        ASSERT_EQ(text, fText);
    }

private:
    std::mt19937 fRandom;
    DocPtr fDoc;
    std::string fText;
};

}  // namespace

TEST(LongLineDifferential, MovesMatchThePlainMeasureOnLinesOfEveryLength)
{
    for (uint32 seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        LongLines run(seed);
        run.Run(3000);
        if (HasFatalFailure())
            return;
    }
}

// Walking a whole long line step by step, right then left, keeps every place the plain measure
// gives: the walk meets each tab, wide character and control byte on the way.
TEST(LongLineDifferential, WalkingALongLineStepByStep)
{
    std::string line;
    std::mt19937 random(99);
    static const char *const pieces[] = {"ab", "\t", "\xC3\xA9", "\x02", " ", "\xE2\x82\xAC"};
    while (line.size() < 3 * Buff::kLineBytes)
        line += pieces[random() % 6];
    const std::string text = "\n" + line + "\nnext\n";
    DocPtr doc = NewDoc();
    doc->AddChar(Buff::kCursor, text.data() + 1, (int32)text.size() - 2, 0);
    doc->MoveTo(Buff::kCursor, 1);
    for (int32 dir : {1, -1}) {
        for (int32 k = 0; k < (int32)line.size() + 2; k++) {
            const int32 p = doc->Pos(Buff::kCursor);
            doc->MoveBy(Buff::kCursor, dir, 0);
            ASSERT_EQ(doc->Pos(Buff::kCursor), ModelMoveBy(text, p, dir, 0)) << "from " << p;
        }
    }
}

// Lines chosen for the corners random text seldom reaches: a long run of bytes that take no
// column (the cursor after it still stands in column 1, so Home goes to the line's leading white
// space), long runs of tabs (a step right stops inside a tab and steps over it), and moves between
// a long line and short or empty ones.
TEST(LongLineDifferential, CornersOfTheColumnRule)
{
    const int32 big = 3 * Buff::kLineBytes;
    struct Case {
        const char *name;
        std::string text;  // without the sentinels
    } cases[] = {
        {"control bytes then white space", std::string((size_t)big, '\x01') + "  \tword\n\tindented\n"},
        {"continuation bytes", std::string((size_t)big, '\x80') + "x\nshort\n"},
        {"tabs", std::string((size_t)big, '\t') + "end\n\n"},
        {"long between empty lines", "\n\n" + std::string((size_t)big, 'q') + "\n\n\n"},
        {"short, long, short", "ab\n" + std::string((size_t)big, 'w') + "\ncd\n"},
        {"long without a final break", "x\n" + std::string((size_t)big, 'z')},
    };
    const int32 steps[] = {-65536, 65536, 0, 1, -1, 4, -4};
    const int32 lineSteps[] = {0, 1, -1, 2, -2};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "\n" + c.text + "\n";
        DocPtr doc = NewDoc();
        doc->AddChar(Buff::kCursor, c.text.data(), (int32)c.text.size(), 0);
        const int32 size = (int32)text.size();
        std::vector<int32> places;
        for (int32 p = 1; p < size; p += 1 + p % 97)
            places.push_back(p);
        for (int32 p : {big, big + 1, big + 2, big + 3, big + 4, size - 2, size - 1})
            if (p >= 1 && p < size)
                places.push_back(p);
        for (int32 p : places)
            for (int32 step : steps)
                for (int32 lines : lineSteps) {
                    doc->MoveTo(Buff::kCursor, p);
                    doc->MoveBy(Buff::kCursor, step, lines);
                    ASSERT_EQ(doc->Pos(Buff::kCursor), ModelMoveBy(text, p, step, lines))
                        << "from " << p << " step " << step << " lines " << lines;
                }
    }
}
