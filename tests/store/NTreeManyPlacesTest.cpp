// The text tree under loads the small-edit model seldom makes: thousands of positions and marks
// spread over a text of many leaves, removals that empty hundreds of leaves at once, and texts
// made mostly of line breaks (a mark on nearly every byte), checked against a plain model after
// every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/NTree.h"
#include "support/TreeCheck.h"

namespace {

// Spreads up to some 2600 places over a large text and compares tree and model after every step,
// with breaks ranging from rare to the only character. Run loads 40000 bytes and then draws loads,
// scatters, removals and line searches; an edit goes to the tree first and, once its result is
// asserted, to fText and fHeld. Breaks are not kept in fHeld but scanned from fText when needed,
// so line marks are checked against the text itself.
bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

struct Held {
    nplace *place;
    int32 kind;
    int32 pos;
};

class ManyPlaces {
public:
    ManyPlaces(uint32 seed, const char *alphabet) : fRandom(seed), fAlphabet(alphabet), fText("\n\n") {}
    ~ManyPlaces()
    {
        for (Held &h : fHeld)
            delete h.place;
    }

    int32 Pick(int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(fRandom); }
    int32 Len() const { return (int32)fText.size(); }

    void LoadText(int32 size)
    {
        std::string text((size_t)size, ' ');
        for (char &c : text)
            c = fAlphabet[(size_t)Pick(0, (int32)fAlphabet.size() - 1)];
        int32 at = Pick(0, Len() - 1);
        ASSERT_EQ(static_cast<ntree *>(fTree.root)->Load(text.data(), size, at), size);
        Balance(&fTree.root);
        fText.insert((size_t)at, text);
        for (Held &h : fHeld)
            if (h.pos >= at)
                h.pos += size;
    }

    // Positions of many kinds (several of a kind), and character marks other than line marks,
    // at most one of a kind on a byte.
    void Scatter(int32 count)
    {
        for (int32 k = 0; k < count; k++) {
            // Three draws in four give a position, one a mark from 0 to 126. The line mark kind is
            // turned into 11, as line marks belong to the breaks in the text and Check leaves that
            // kind out when it counts the places.
            int32 kind = Pick(0, 3) ? Pick(PLACE_POSITION, 256) : Pick(0, 126);
            if (kind == PLACE_LINE_MARK)
                kind = 11;
            int32 at = Pick(0, Len() - 1);
            if (kind < PLACE_POSITION) {
                bool taken = false;
                for (const Held &h : fHeld)
                    taken = taken || (h.kind == kind && h.pos == at);
                if (taken)
                    continue;
            }
            nplace *place = new nplace(kind);
            ASSERT_EQ(fTree.root->Attach(place, at), 1);
            fHeld.push_back({place, kind, at});
        }
    }

    void Remove()
    {
        int32 from = Pick(0, Len() - 1);
        // One removal in four spans 200 to 30000 bytes, cut off at the end of the text. A range
        // that would leave fewer than 2 bytes is passed over, so later draws of a byte always have
        // one to pick.
        int32 span = Pick(0, 3) ? Pick(1, 200) : Pick(200, 30000);
        int32 to = std::min(from + span, Len());
        if (Len() - (to - from) < 2)
            return;
        ASSERT_EQ(fTree.Remove(from, to), to - from);
        fText.erase((size_t)from, (size_t)(to - from));
        std::vector<Held> kept;
        for (Held &h : fHeld) {
            if (h.pos >= to) {
                h.pos -= to - from;
            } else if (h.pos >= from) {
                if (h.kind < PLACE_POSITION)
                    continue;  // died with its byte
                // Survivors gather on one byte: with 100..300 removed, positions at 120 and 250
                // both end at 100, even if they are of the same kind.
                h.pos = from;
            }
            kept.push_back(h);
        }
        fHeld = kept;
    }

    std::vector<int32> Breaks() const
    {
        std::vector<int32> at;
        for (int32 p = 0; p < Len(); p++)
            if (IsBreak(fText[(size_t)p]))
                at.push_back(p);
        return at;
    }

    void QueryLines()
    {
        // Searching changes no text, so one scan serves all 20 rounds. It yields ascending
        // positions, which the binary searches below need.
        const std::vector<int32> breaks = Breaks();
        for (int32 q = 0; q < 20; q++) {
            int32 from = Pick(-2, Len() + 1);
            int32 to = Pick(-2, Len() + 1);
            int32 expect = 0;
            for (int32 b : breaks)
                expect += b > from && b < to;
            ASSERT_EQ(fTree.root->Count(PLACE_LINE_MARK, from, to), expect) << from << ".." << to;

            int32 n = Pick(1, 120);
            auto first = std::lower_bound(breaks.begin(), breaks.end(), from);
            // With breaks at 2, 5 and 9, from 3 and n 2, first points at 5 and two entries remain,
            // so the answer is first[1] = 9; n 3 finds too few and gives -1.
            int32 next = from <= Len() && breaks.end() - first >= n ? first[n - 1] : -1;
            nplace *hit = fTree.root->FindNext(PLACE_LINE_MARK, from, n);
            ASSERT_EQ(hit ? hit->pos : -1, next) << "FindNext from " << from << " n " << n;
            if (hit) {
                ASSERT_EQ(hit->kind, PLACE_LINE_MARK);
                ASSERT_EQ(hit->CalcPlace(), next);
            }

            auto after = std::upper_bound(breaks.begin(), breaks.end(), from);
            // The entry before the first break beyond from is the last one at or before it: with
            // the same breaks, from 5 makes after point at 9, and after[-1] is 5. A negative from
            // must find nothing.
            int32 prev = from >= 0 && after != breaks.begin() ? after[-1] : -1;
            hit = fTree.root->FindPrev(PLACE_LINE_MARK, from);
            ASSERT_EQ(hit ? hit->pos : -1, prev) << "FindPrev at " << from;
            if (hit) {
                ASSERT_EQ(hit->CalcPlace(), prev);
            }
        }
    }

    void Check(int32 step)
    {
        ASSERT_EQ(fTree.Text(), fText) << "step " << step;
        ASSERT_EQ(CheckTree(fTree.root, true), "") << "step " << step;
        ASSERT_EQ(fTree.root->lines, (int32)Breaks().size());
        for (const Held &h : fHeld)
            ASSERT_EQ(h.place->CalcPlace(), h.pos) << "kind " << h.kind << " step " << step;
        size_t attached = 0;
        for (nplace *place : PlacesOf(fTree.root))
            attached += place->kind != PLACE_LINE_MARK;
        ASSERT_EQ(attached, fHeld.size());
    }

    void Run(int32 steps)
    {
        LoadText(40000);
        for (int32 step = 0; step < steps; step++) {
            int32 op = Pick(0, 9);
            // Loads need a text under 20000 bytes; otherwise their draws go to Scatter or, once
            // 2000 places are held, to Remove. The share of removals thus rises from 4 in 10 to 6
            // or 8.
            if (Len() < 20000 && op < 2)
                LoadText(Pick(1000, 30000));
            else if (op < 4 && fHeld.size() < 2000)
                Scatter(Pick(10, 600));
            else if (op < 8)
                Remove();
            else
                QueryLines();
            if (testing::Test::HasFatalFailure())
                return;
            Check(step);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }

private:
    std::mt19937 fRandom;
    std::string fAlphabet;
    TestTree fTree;
    std::string fText;
    std::vector<Held> fHeld;
};

}  // namespace

TEST(NTreeManyPlaces, BigRemovalsAndDenseMarksMatchThePlainModel)
{
    struct Case {
        const char *name;
        const char *alphabet;
    } cases[] = {
        {"source-like", "abcdefghij  \t\n"},
        {"empty lines", "\n"},
        {"mostly breaks", "\n\n\n\n\r\nx"},
    };
    // Nine runs, each with its own tree and model. Breaks are 1 in 14 characters of the first
    // alphabet, all of the second and 6 in 7 of the third.
    for (const Case &c : cases) {
        for (uint32 seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            ManyPlaces run(seed, c.alphabet);
            run.Run(100);
            if (HasFatalFailure())
                return;
        }
    }
}
