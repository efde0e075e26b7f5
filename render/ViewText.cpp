// DrawTxt: the text renderer of the Vanilla ASCII and C++ Text view modes.
//
// Paints the background and the selection band as two regions, then walks the lines that can reach
// the rectangle (one above it, for descenders, to one below), finding each line break in the tree.
// In C++ Text every line is classified on its own, token by token; nothing is carried from one line
// to the next.

#include <cmath>
#include <cstdio>

#include "document/UBuffer.h"
#include "kit/interface/Region.h"
#include "kit/interface/View.h"
#include "render/Layout.h"
#include "render/ViewBase.h"
#include "store/NTree.h"
#include "store/NTreeWalk.h"
#include "syntax/Schemes.h"
#include "syntax/Tokens.h"

namespace {

using layout::kDrawBytes;
using layout::kFarRight;
using layout::kFetchBuffer;
using layout::kMargin;
using layout::kMassageBuffer;

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// Relative luminance of a colour (sRGB channels linearised), 0 for black to 1 for white.
double Luminance(const rgb_color &c)
{
    auto linear = [](uint8 v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

// Vanilla ASCII ignores the scheme's text colours and draws in white. On a light background (the
// Light scheme, or a pale random Dull one) white text cannot be read, so there it is black:
// whichever of the two contrasts more with the background.
rgb_color VanillaInk(const rgb_color &background)
{
    const double l = Luminance(background);
    const double onWhite = 1.05 / (l + 0.05);
    const double onBlack = (l + 0.05) / 0.05;
    return onWhite >= onBlack ? kWhite : kBlack;
}

}  // namespace

void ViewBase::DrawTxt(BRect rect, float ox, float oy)
{
    const bool cpp = mode == VIEW_CPP_TEXT;

    // The selection ends, in either order; unset or equal places mean no selection.
    int32 s = doc->Pos(Buff::kSelStart);
    int32 e = doc->Pos(Buff::kSelEnd);
    if (e < s) {
        int32 t = s;
        s = e;
        e = t;
    }
    float sx = -1, sy = 100000, ex = -1, ey = 100000;
    const bool selected = s >= 0 && e >= 0 && s != e;
    if (selected) {
        Locate(sx, sy, s);
        Locate(ex, ey, e);
        sx -= ox;
        sy -= oy;
        ex -= ox;
        ey -= oy;
    }

    // Background and selection regions.
    BRegion background(rect);
    BRegion selection;
    target->SetDrawingMode(B_OP_COPY);
    target->SetLowColor(scheme[PAL_BACKGROUND]);
    if (selected) {
        if (sy == ey) {
            selection.Include(BRect(sx, sy, ex, sy + glyphHeight));
        } else {
            selection.Include(BRect(sx, sy, kFarRight, sy + glyphHeight));
        }
        if (sy < ey) {
            selection.Include(BRect(0, sy + lineHeight, kFarRight, ey - lineHeight + glyphHeight));
            selection.Include(BRect(0, ey, ex, ey + glyphHeight));
        }
        selection.IntersectWith(&background);
        background.Exclude(&selection);
        SHC(scheme[PAL_SELECTION]);
        target->FillRegion(&selection, B_SOLID_HIGH);
    }
    target->FillRegion(&background, B_SOLID_LOW);
    target->SetHighColor(VanillaInk(scheme[PAL_BACKGROUND]));

    // The lines that can reach the rectangle: from the one above it to the one below.
    int32 first = (int32)std::floor((rect.top - lineHeight + oy) / lineHeight);
    if (first <= 0)
        first = 0;
    int32 last = (int32)std::floor((rect.bottom + lineHeight + oy) / lineHeight);
    // The lines are read in one walk from the first mark on, not found from the root each.
    LineWalk walk(tree, first + 1);
    if (walk.At() < 0)
        return;
    float y = (float)(first - 1) * lineHeight - oy;
    const float x0 = kMargin - ox;
    int32 edge = 0;

    char fetched[kFetchBuffer];
    char massaged[kMassageBuffer];
    for (int32 k = first; k <= last; k++) {
        // A line runs up to and including its break. The first pass takes only the break found
        // above, which closes the line before the first one drawn.
        int32 n;
        if (k == first) {
            n = tree->Fetch(fetched, 1, walk.At());
        } else {
            n = walk.NextLine(fetched, kDrawBytes);
            if (n < 0)
                return;
            if (n > kDrawBytes)
                n = kDrawBytes;
        }
        y += lineHeight;

        // Lines wholly inside or outside the selection draw over a matching low colour;
        // only lines a selection end touches blend their glyphs over what is there.
        target->SetLowColor(sy < y && y <= ey + glyphHeight ? scheme[PAL_SELECTION]
                                                             : scheme[PAL_BACKGROUND]);
        int32 onEdge = (sy >= y - 2 * lineHeight && sy <= y) || (ey >= y - 2 * lineHeight && ey <= y);
        if (onEdge != edge) {
            edge = onEdge;
            target->SetDrawingMode(edge ? B_OP_OVER : B_OP_COPY);
        }

        if (n <= 0)
            continue;

        if (!cpp) {
            target->DrawString(fetched, n, BPoint(x0, y));
            continue;
        }
        int32 m = MassageTxt(fetched, n, massaged);
        if (m <= 0)
            continue;

        // The token loop: plain text before each span in entry 0, the span in its class's entry.
        float X = x0;
        const char *rest = massaged;
        int32 remaining = m;
        bool firstToken = true;
        int32 start = 0, end = 0;
        for (;;) {
            rest += end;
            remaining -= end;
            if (X > rect.right)
                break;
            int cls = FindString(rest, remaining, start, end);
            if (end == 0 || end > remaining || start < 0 || start > end) {
                printf("%d,%d,%d\n", start, end, remaining);
                break;
            }
            if (firstToken && cls != TOK_KEYWORD) {
                if (rest[0] == '#') {
                    cls = TOK_PREPROC;
                    start = 0;
                    end = remaining;
                } else if (rest[0] == '>') {
                    int32 depth = 0;
                    while (depth < remaining && rest[depth] == '>')
                        depth++;
                    cls = depth % 2 == 0 ? TOK_QUOTE_EVEN : TOK_QUOTE_ODD;
                    start = 0;
                    end = remaining;
                }
            }
            firstToken = false;
            // A class outside the scheme cannot be coloured; it is drawn as plain text.
            if (cls < 0 || cls >= PAL_COUNT)
                cls = TOK_PLAIN;
            if (start > 0) {
                float w = target->StringWidth(rest, start);
                if (X + w > rect.left) {
                    SHC(scheme[TOK_PLAIN]);
                    target->DrawString(rest, start, BPoint(X, y));
                }
                X += w;
            }
            if (end > start) {
                float w = target->StringWidth(rest + start, end - start);
                if (X + w > rect.left) {
                    SHC(scheme[cls]);
                    target->DrawString(rest + start, end - start, BPoint(X, y));
                }
                X += w;
            }
            if (end >= remaining)
                break;
        }
    }
}
