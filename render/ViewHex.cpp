// DrawHex: the hex renderer. Eight bytes a row: the row's offset in hexadecimal, the bytes as two
// hexadecimal digits each and the same bytes as characters, in three columns divided by two lines.
// The cells are those of the hex layout (ViewBase::LocHex), so the caret stands before its digits.

#include <cmath>
#include <cstdio>

#include "kit/interface/View.h"
#include "render/Layout.h"
#include "render/ViewBase.h"
#include "store/NTree.h"

namespace {

using layout::kFarRight;
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 0};

}  // namespace

void ViewBase::DrawHex(BRect rect, float ox, float oy)
{
    target->SetLowColor(kBlack);
    target->SetHighColor(kWhite);
    target->SetDrawingMode(B_OP_COPY);
    const float w = target->StringWidth("W");
    const float step = (float)(2.5 * (double)w);

    const int32 f = (int32)std::floor((rect.top + oy) / lineHeight);
    const int32 first = f - 1;
    const int32 last = (int32)std::floor((rect.bottom + oy) / lineHeight);
    float Y = (float)f * lineHeight - oy;
    const float x1 = 6 * w + 4 - ox;
    const float x2 = x1 + 2 + 8 * step;
    // The two bracketing line feeds are not shown.
    const int32 n = tree->len - 2;

    for (int32 r = first; r <= last; r++) {
        // The band under this row's baseline, which holds the next row's glyphs.
        if (r < last) {
            const float bottom = Y + lineHeight - 1;
            target->FillRect(BRect(0, Y, x1 - 1, bottom), B_SOLID_LOW);
            target->FillRect(BRect(x1 + 1, Y, x2 - 1, bottom), B_SOLID_LOW);
            target->FillRect(BRect(x2 + 1, Y, kFarRight, bottom), B_SOLID_LOW);
            target->StrokeLine(BPoint(x1, Y), BPoint(x1, bottom), B_SOLID_HIGH);
            target->StrokeLine(BPoint(x2, Y), BPoint(x2, bottom), B_SOLID_HIGH);
        }
        if (r >= 0) {
            // The rows below the end of a text near 2 GB are labelled past 2^31.
            const int64 offset = 8 * (int64)r;
            char label[24];
            snprintf(label, sizeof label, "%llX", (unsigned long long)offset);
            target->DrawString(label, BPoint(x1 - 2 - target->StringWidth(label), Y));
            char bytes[8];
            int64 k = n - offset;
            if (k > 8)
                k = 8;
            if (k > 0) {
                const int32 got = tree->Fetch(bytes, (int32)k, (int32)(offset + 1));
                if (k > got)
                    k = got;
            }
            for (int32 i = 0; i < k; i++) {
                char digits[4];
                snprintf(digits, sizeof digits, "%02X", (unsigned)(uint8)bytes[i]);
                const float cell = (float)(i * (2.5 * (double)w));
                target->DrawString(digits, BPoint(x1 + 3 + cell, Y));
                target->DrawChar(bytes[i], BPoint(x2 + 3 + (float)i * w, Y));
            }
        }
        Y += lineHeight;
    }
}
