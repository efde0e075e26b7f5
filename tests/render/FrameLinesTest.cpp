// The text renderer reads a frame's lines in one walk through the tree. Against a tree it cannot
// walk (one that answers every call through the document's own tree, so each line is found by a
// search from the root and fetched, as before the walk), every frame must come out the same: the
// same draw calls in the same order, and the same pixels. Over documents edited into many small
// leaves, with CR and CR LF breaks, empty lines, lines longer than a line is drawn, and selections.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/NTree.h"
#include "support/RenderCanvas.h"

namespace {

class Forwarder : public nnode {
public:
    explicit Forwarder(nnode *inner) : nnode(nullptr), fInner(inner)
    {
        type = 1;
        len = inner->len;
        lines = inner->lines;
        leaves = inner->leaves;
    }
    int32 Resize() override { return fInner->Resize(); }
    int32 Insert(const char *t, int32 n, int32 at) override { return fInner->Insert(t, n, at); }
    int32 Fetch(char *b, int32 n, int32 from) const override { return fInner->Fetch(b, n, from); }
    int32 Remove(int32 from, int32 to) override { return fInner->Remove(from, to); }
    int32 Count(int32 k, int32 from, int32 to) const override { return fInner->Count(k, from, to); }
    int32 Attach(nplace *p, int32 at) override { return fInner->Attach(p, at); }
    nplace *FindPrev(int32 k, int32 at) override { return fInner->FindPrev(k, at); }
    nplace *FindNext(int32 k, int32 from, int32 n) override { return fInner->FindNext(k, from, n); }
    nplace *Resolve(int32 k, int32 at) override { return fInner->Resolve(k, at); }

private:
    nnode *fInner;
};

std::string Describe(const view_trace_op &op)
{
    char line[160];
    snprintf(line, sizeof line, "%d [%g %g %g %g] (%g %g)-(%g %g) %02x%02x%02x/%02x%02x%02x m%d ",
             (int)op.kind, op.rect.left, op.rect.top, op.rect.right, op.rect.bottom, op.from.x,
             op.from.y, op.to.x, op.to.y, op.high.red, op.high.green, op.high.blue, op.low.red,
             op.low.green, op.low.blue, (int)op.mode);
    return line + op.text;
}

struct Drawn {
    std::vector<std::string> ops;
    std::vector<char> pixels;
};

Drawn DrawWith(Canvas &canvas, Buff *doc, int32 mode, nnode *tree, float oy)
{
    ViewBase &vb = canvas.Aim(doc, mode);
    vb.tree = tree;
    canvas.DrawAll(0, oy);
    Drawn drawn;
    for (const view_trace_op &op : canvas.view->Trace())
        drawn.ops.push_back(Describe(op));
    canvas.view->Sync();
    const char *bits = static_cast<const char *>(canvas.bitmap.Bits());
    drawn.pixels.assign(bits, bits + canvas.bitmap.BitsLength());
    return drawn;
}

}  // namespace

TEST(FrameLines, WalkedFramesMatchFramesFoundLineByLine)
{
    std::mt19937 random(8);
    static const char *const pieces[] = {"int x = 1;", "\n", "\n", "\r\n", "\r", "\t// note",
                                         "#define A 2", "\"str\"", "  ", "> quoted"};
    Canvas canvas(500, 300);
    for (int32 round = 0; round < 6; round++) {
        SCOPED_TRACE(round);
        std::string text;
        while (text.size() < 6000)
            text += pieces[random() % 10];
        text += std::string(700, 'L') + "\n";  // longer than a line is drawn
        auto doc = MakeDoc(text);
        // Small edits all over, so that the lines cross many leaves of every size.
        for (int32 edit = 0; edit < 300; edit++) {
            const int32 at = 1 + (int32)(random() % (uint32)(doc->Size() - 2));
            if (random() % 2) {
                doc->MoveTo(Buff::kCursor, at);
                const char *piece = pieces[random() % 10];
                doc->AddChar(Buff::kCursor, piece, (int32)strlen(piece), 0);
            } else {
                doc->Remove(at, at + 1 + (int32)(random() % 30));
            }
        }
        doc->MoveTo(Buff::kSelStart, 1 + (int32)(random() % (uint32)(doc->Size() - 2)));
        doc->MoveTo(Buff::kSelEnd, 1 + (int32)(random() % (uint32)(doc->Size() - 2)));
        Forwarder searched(doc->root);
        const float height = (float)doc->root->lines * canvas.lineHeight;
        for (int32 mode : {VIEW_CPP_TEXT, VIEW_VANILLA}) {
            for (float oy : {0.0f, 7.5f, height / 3, height - 100, height + 50}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " origin " << oy);
                Drawn walked = DrawWith(canvas, doc.get(), mode, doc->root, oy);
                Drawn found = DrawWith(canvas, doc.get(), mode, &searched, oy);
                ASSERT_EQ(walked.ops, found.ops);
                ASSERT_TRUE(walked.pixels == found.pixels);
            }
        }
    }
}
