// The text tree and its places against a plain model: a string and a list of places with the same
// survival rules (kinds below 128 die with their byte, positions move to the start of a removed
// range, line marks on every LF and CR), over many random edits, loads, moves and searches. A
// place of kind 10 that the caller attaches is a character mark; the line marks are the breaks.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/NTree.h"
#include "support/TreeCheck.h"

namespace {

// Drives a text tree and a plain string side by side through random steps and stops at the first
// difference. Run draws an operation; an edit goes to the tree first and, once its return value is
// asserted, to fText and fPlaces, while Query changes nothing and works out its answers by
// scanning the model. Check then compares both in full after each step. The model moves its
// positions by its own arithmetic and never reads them back from the tree, so the two results stay
// independent.
struct ModelPlace {
    nplace *place;
    int32 kind;
    int32 pos;
};

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

class Differential {
public:
    explicit Differential(uint32 seed) : fRandom(seed), fText("\n\n") {}

    ~Differential()
    {
        // Runs before fTree is destroyed, as members go after the destructor's body. Places that
        // died in Remove have already left the list, so none is deleted twice.
        for (ModelPlace &m : fPlaces)
            delete m.place;
    }

    int32 Pick(int32 lo, int32 hi)  // lo .. hi inclusive
    {
        return std::uniform_int_distribution<int32>(lo, hi)(fRandom);
    }

    std::string RandomText(bool bulk)
    {
        static const char alphabet[] = "abcdefgh \n\n\r\t";
        int32 size = Pick(0, 9) < 8 ? Pick(1, 12) : Pick(13, bulk ? 4000 : 400);
        std::string text(static_cast<size_t>(size), ' ');
        // The array holds 13 characters and a closing NUL, so sizeof is 14 and the last index
        // picked is 12, which leaves the NUL out.
        for (char &c : text)
            c = alphabet[Pick(0, sizeof alphabet - 2)];
        return text;
    }

    int32 Len() const { return static_cast<int32>(fText.size()); }

    void Insert(bool bulk)
    {
        std::string text = RandomText(bulk);
        int32 at = Pick(0, Len() - 1);
        int32 n = static_cast<int32>(text.size());
        int32 done = bulk ? static_cast<ntree *>(fTree.root)->Load(text.data(), n, at) : fTree.Insert(text, at);
        if (bulk)
            Balance(&fTree.root);
        ASSERT_EQ(done, n);
        fText.insert(static_cast<size_t>(at), text);
        // A place on the insertion byte moves along with that byte: with 3 bytes inserted at 5, a
        // place at 5 goes to 8 and one at 4 stays.
        for (ModelPlace &m : fPlaces)
            if (m.pos >= at)
                m.pos += n;
    }

    void Remove()
    {
        int32 from = Pick(-3, Len());
        int32 span = Pick(0, 9) < 8 ? Pick(0, 20) : Pick(0, 2000);
        int32 to = from + span;
        // The tree gets the range as drawn, the model a clamped copy. With 10 bytes, from -3 and
        // span 5 give to = 2, a = 0 and b = 2, and the tree must report 2 bytes gone.
        int32 a = std::clamp(from, 0, Len()), b = std::clamp(to, 0, Len());
        if (Len() - (b - a) < 1)
            return;  // keep a byte, as a document keeps its sentinels
        int32 gone = fTree.Remove(from, to);
        ASSERT_EQ(gone, b > a ? b - a : 0);
        if (b <= a)
            return;
        fText.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
        std::vector<ModelPlace> kept;
        // Removing 4..7 takes a place at 9 to 6 and a position at 5 to 4, and drops a mark at 5.
        // If the range reaches the end of the text, a surviving position ends at Len(), one past
        // the last byte, and Query still expects it to be found there.
        for (ModelPlace &m : fPlaces) {
            if (m.pos >= b) {
                m.pos -= b - a;
            } else if (m.pos >= a) {
                if (m.kind < PLACE_POSITION)
                    continue;  // died with its byte; the tree deleted it
                m.pos = a;
            }
            kept.push_back(m);
        }
        fPlaces = kept;
    }

    // A byte for a mark of the given kind: no two marks of one kind share a byte.
    bool FreeByte(int32 kind, int32 at, const nplace *except) const
    {
        // Positions may share a byte. For marks, except leaves out the one being moved, so
        // MovePlace may attach it again on the byte it already has.
        if (kind >= PLACE_POSITION)
            return true;
        for (const ModelPlace &m : fPlaces)
            if (m.kind == kind && m.pos == at && m.place != except)
                return false;
        return true;
    }

    void AddPlace()
    {
        static const int32 kinds[] = {0, 5, 10, 20, 127, 128, 140, 141, 160, 255, 256};
        int32 kind = kinds[Pick(0, 10)];
        int32 at = Pick(0, Len() - 1);
        if (!FreeByte(kind, at, nullptr) || fPlaces.size() > 60)
            return;
        nplace *place = new nplace(kind);
        ASSERT_EQ(fTree.root->Attach(place, at), 1);
        fPlaces.push_back({place, kind, at});
    }

    void MovePlace()
    {
        if (fPlaces.empty())
            return;
        ModelPlace &m = fPlaces[static_cast<size_t>(Pick(0, static_cast<int32>(fPlaces.size()) - 1))];
        // Two values on each side lie outside the text. There Attach must return 0 and leave the
        // place where it was, so m.pos stays and the next Check confirms it.
        int32 at = Pick(-2, Len() + 1);
        bool inside = at >= 0 && at < Len();
        if (inside && !FreeByte(m.kind, at, m.place))
            return;
        ASSERT_EQ(fTree.root->Attach(m.place, at), inside ? 1 : 0);
        if (inside)
            m.pos = at;
    }

    void DropPlace()
    {
        if (fPlaces.empty())
            return;
        size_t i = static_cast<size_t>(Pick(0, static_cast<int32>(fPlaces.size()) - 1));
        ASSERT_EQ(fPlaces[i].place->Detach(), 1);
        delete fPlaces[i].place;
        fPlaces.erase(fPlaces.begin() + static_cast<long>(i));
    }

    // The model's answers.
    int32 CountOf(int32 kind, int32 from, int32 to) const
    {
        int32 count = 0;
        if (kind == PLACE_LINE_MARK) {
            // Both ends are outside the count, so the scan starts at from + 1. In a text of two
            // breaks, -1..2 gives 2 and 0..1 gives 0; a reversed range gives 0 too.
            for (int32 p = std::max(from + 1, 0); p < std::min(to, Len()); p++)
                count += IsBreak(fText[static_cast<size_t>(p)]);
            return count;
        }
        for (const ModelPlace &m : fPlaces)
            count += m.kind == kind && m.pos > from && m.pos < to;
        return count;
    }

    std::vector<int32> PositionsOf(int32 kind) const
    {
        std::vector<int32> positions;
        if (kind == PLACE_LINE_MARK) {
            for (int32 p = 0; p < Len(); p++)
                if (IsBreak(fText[static_cast<size_t>(p)]))
                    positions.push_back(p);
        } else {
            for (const ModelPlace &m : fPlaces)
                if (m.kind == kind)
                    positions.push_back(m.pos);
        }
        std::sort(positions.begin(), positions.end());
        return positions;
    }

    void Query()
    {
        static const int32 kinds[] = {10, 10, 10, 0, 20, 140, 141, 255};
        int32 kind = kinds[Pick(0, 7)];
        int32 from = Pick(-3, Len() + 3);
        int32 to = Pick(-3, Len() + 3);
        ASSERT_EQ(fTree.root->Count(kind, from, to), CountOf(kind, from, to)) << kind << " " << from << ".." << to;

        std::vector<int32> positions = PositionsOf(kind);
        int32 n = kind < PLACE_POSITION ? Pick(1, 4) : 1;
        std::vector<int32> after;
        for (int32 p : positions)
            if (p >= from)
                after.push_back(p);
        nplace *next = fTree.root->FindNext(kind, from, n);
        // The n-th place at or after from: with marks at 3, 8 and 12, from 4 and n 2 leave {8, 12}
        // and give 12, while n 3 gives -1. Positions are compared, not pointers, as several
        // positions of one kind may share a byte.
        int32 expectNext = from <= Len() && static_cast<int32>(after.size()) >= n ? after[static_cast<size_t>(n - 1)] : -1;
        ASSERT_EQ(next ? next->pos : -1, expectNext) << "FindNext " << kind << " from " << from << " n " << n;

        int32 expectPrev = -1;
        for (int32 p : positions)
            if (p <= from && from >= 0)
                expectPrev = p;
        nplace *prev = fTree.root->FindPrev(kind, from);
        ASSERT_EQ(prev ? prev->pos : -1, expectPrev) << "FindPrev " << kind << " at " << from;
        // Both answers stay readable side by side, and each is where its position says.
        for (nplace *hit : {next, prev}) {
            if (!hit)
                continue;
            ASSERT_EQ(hit->kind, kind);
            ASSERT_EQ(hit->CalcPlace(), hit->pos);
        }
        ASSERT_EQ(next ? next->pos : -1, expectNext);

        int32 count = Pick(0, 60);
        // '#' is not in the alphabet, so a cell written by mistake shows up. With from -2 and
        // count 5 in a longer text, cells 0 and 1 keep '#', cells 2 to 4 get bytes 0 to 2, and
        // Fetch returns 3.
        std::string cells(static_cast<size_t>(count), '#');
        std::string expect = cells;
        int32 copied = 0;
        for (int32 i = 0; i < count; i++) {
            int32 p = from + i;
            if (p >= 0 && p < Len()) {
                expect[static_cast<size_t>(i)] = fText[static_cast<size_t>(p)];
                copied++;
            }
        }
        if (from > Len())
            copied = 0, expect = cells;
        ASSERT_EQ(fTree.root->Fetch(cells.data(), count, from), copied) << "Fetch " << count << " from " << from;
        ASSERT_EQ(cells, expect);
    }

    void Check(int32 step)
    {
        ASSERT_EQ(fTree.Text(), fText) << "step " << step;
        ASSERT_EQ(CheckTree(fTree.root, true), "") << "step " << step;
        ASSERT_EQ(fTree.root->lines, CountOf(PLACE_LINE_MARK, -1, Len())) << "step " << step;
        std::vector<nplace *> attached = PlacesOf(fTree.root);
        // Equal sizes, together with finding each held place in the list, show that the tree holds
        // these places and no others. Breaks are not in that list.
        ASSERT_EQ(attached.size(), fPlaces.size()) << "step " << step;
        for (const ModelPlace &m : fPlaces) {
            ASSERT_EQ(m.place->CalcPlace(), m.pos) << "kind " << m.kind << " step " << step;
            ASSERT_TRUE(std::find(attached.begin(), attached.end(), m.place) != attached.end());
        }
    }

    void Run(int32 steps)
    {
        for (int32 step = 0; step < steps; step++) {
            int32 op = Pick(0, 99);
            // Keep the text between a few hundred bytes and a few thousand, so that splits, merges
            // and rotations all keep happening.
            bool shrink = Len() > 6000;
            // Above 6000 bytes both inserts fall through to Remove, which then takes 60 of 100
            // draws instead of 24. A load adds at most 4000 bytes, so the text stays within 10000.
            if (op < 30 && !shrink)
                Insert(false);
            else if (op < 36 && !shrink)
                Insert(true);
            else if (op < 60)
                Remove();
            else if (op < 70)
                AddPlace();
            else if (op < 80)
                MovePlace();
            else if (op < 83)
                DropPlace();
            else
                Query();
            // An ASSERT leaves just the method it stands in, so Run has to look for the failure
            // itself before it goes on.
            if (testing::Test::HasFatalFailure())
                return;
            Check(step);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }

private:
    std::mt19937 fRandom;
    TestTree fTree;
    std::string fText;
    std::vector<ModelPlace> fPlaces;
};

}  // namespace

TEST(NTreeDifferential, RandomEditsMatchThePlainModel)
{
    for (uint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        Differential run(seed);
        run.Run(4000);
        if (HasFatalFailure())
            return;
    }
}
