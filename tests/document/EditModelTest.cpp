// The document's editing primitives against a plain model: a string for the text and a table of
// positions with the same survival rules (positions move with insertions before them, go to the
// start of a removed range; the load point, a character mark, dies with its byte). Thousands of
// random insertions, removals and place moves, checking text, line counts, line starts and
// every place; then undoing everything returns the empty text.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "store/NTree.h"
#include "store/zr_list.h"
#include "support/DocTest.h"

using namespace docfixture;

namespace {

const int32 kIndexes[] = {0, 128, 129, 140, 141, 142, 144, 148, 152, 160, 161, 170};

struct Model {
    std::string text;              // the user's bytes: positions 1 .. text.size()
    std::map<int32, int32> places; // index -> position

    int32 Size() const { return (int32)text.size() + 2; }
    int32 Clamp(int32 p) const { return p < 1 ? 1 : (p > Size() - 1 ? Size() - 1 : p); }

    void MoveTo(int32 i, int32 p)
    {
        if (p == -1)
            places.erase(i);  // -1 deletes the place
        else
            places[i] = Clamp(p);
    }

    void Insert(int32 i, const std::string &bytes)
    {
        auto found = places.find(i);
        int32 p = Clamp(found == places.end() ? 1 : found->second);
        places[i] = p;
        text.insert(p - 1, bytes);
        for (auto &entry : places) {
            if (entry.second >= p)
                entry.second += (int32)bytes.size();
        }
    }

    void Remove(int32 a, int32 b)
    {
        if (a >= b)
            return;
        a = Clamp(a);
        b = Clamp(b);
        if (a >= b)
            return;
        text.erase(a - 1, b - a);
        for (auto entry = places.begin(); entry != places.end();) {
            int32 &p = entry->second;
            if (p >= b) {
                p -= b - a;
            } else if (p >= a) {
                if (entry->first < 128) {
                    entry = places.erase(entry);
                    continue;
                }
                p = a;
            }
            ++entry;
        }
    }

    // The position of the n-th line mark, counting the leading sentinel as the first.
    int32 NthMark(int32 n) const
    {
        if (n == 1)
            return 0;
        int32 seen = 1;
        for (size_t k = 0; k < text.size(); k++) {
            if ((text[k] == '\n' || text[k] == '\r') && ++seen == n)
                return (int32)k + 1;
        }
        return n == seen + 1 ? Size() - 1 : -1;
    }

    int32 Marks() const
    {
        int32 marks = 2;
        for (char c : text)
            marks += c == '\n' || c == '\r';
        return marks;
    }
};

void ExpectSame(Buff &doc, const Model &model, std::mt19937 &random, const std::string &where)
{
    ASSERT_EQ(doc.Size(), model.Size()) << where;
    ASSERT_EQ(Text(doc), model.text) << where;
    ASSERT_EQ(doc.root->lines, model.Marks()) << where;
    for (int32 i : kIndexes) {
        auto found = model.places.find(i);
        ASSERT_EQ(doc.Pos(i), found == model.places.end() ? -1 : found->second)
            << where << ", place " << i;
    }
    for (int k = 0; k < 3; k++) {
        int32 n = 1 + (int32)(random() % model.Marks());
        nplace *mark = doc.root->FindNext(PLACE_LINE_MARK, -1, n);
        ASSERT_NE(mark, nullptr) << where;
        ASSERT_EQ(mark->pos, model.NthMark(n)) << where << ", line mark " << n;
    }
}

TEST(EditModel, RandomEditsMatchThePlainModel)
{
    std::mt19937 random(4242);
    for (int round = 0; round < 6; round++) {
        DocPtr doc = NewDoc();
        Model model;
        model.places[Buff::kCursor] = 1;
        for (int op = 0; op < 1500; op++) {
            std::string where = "round " + std::to_string(round) + " op " + std::to_string(op);
            int32 size = model.Size();
            int32 i = kIndexes[random() % (sizeof(kIndexes) / sizeof(kIndexes[0]))];
            switch (random() % 8) {
            case 0:
            case 1:
            case 2: {
                // Mostly short texts, now and then one of several chunks.
                int n = random() % 10 == 0 ? 1 + random() % 300 : 1 + random() % 8;
                std::string bytes;
                for (int k = 0; k < n; k++)
                    bytes += "abc\n\r x\t"[random() % 8];
                doc->PushMarker(1);
                doc->AddChar(i, bytes.data(), (int32)bytes.size(), 0);
                model.Insert(i, bytes);
                break;
            }
            case 3:
            case 4: {
                int32 a = (int32)(random() % (size + 4)) - 2;
                int32 b = a + (int32)(random() % 40) - 5;
                doc->PushMarker(10);
                doc->Remove(a, b);
                model.Remove(a, b);
                break;
            }
            case 5: {
                int32 p = (int32)(random() % (size + 6)) - 3;
                doc->MoveTo(i, p);
                model.MoveTo(i, p);
                break;
            }
            case 6:
                if (i != Buff::kCursor) {
                    doc->MoveTo(i, -1);
                    model.places.erase(i);
                }
                break;
            case 7: {
                auto found = model.places.find(i);
                if (found != model.places.end()) {
                    int32 d = (int32)(random() % 21) - 10;
                    doc->MoveFlat(i, d);
                    found->second = model.Clamp(found->second + d);  // never deleted
                }
                break;
            }
            }
            ExpectSame(*doc, model, random, where);
        }

        // The history holds every edit: undoing step by step reaches the empty text.
        for (int steps = 0; doc->undopos > 0 && steps < 100000; steps++)
            UndoStep(*doc, nullptr, -1);
        EXPECT_EQ(Text(*doc), "") << "round " << round;
        EXPECT_EQ(doc->changed, 0) << "round " << round;
    }
}

}  // namespace
