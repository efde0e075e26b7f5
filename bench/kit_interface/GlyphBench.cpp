// DrawString composited by hand from the glyph mask cache beside the same calls left to Cairo
// (argument 1: by hand, 0: Cairo), in the editing view's usual case: opaque text over opaque
// pixels in a 1200 × 900 surface without alpha.

#include <benchmark/benchmark.h>

#include <string>

#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/View.h"
#include "kit/interface/ViewGlyphs.h"

namespace {

const char kLine[] =
    "      for (int32 i = 0; i < count; i++) total += widths[i] * scale; // 80 bytes.";
static_assert(sizeof(kLine) - 1 == 80);

// A view over a whole 1200 × 900 bitmap, with the fixed font, drawing opaque near-white text
// (as on the dark scheme) in the given mode.
struct Surface {
    explicit Surface(drawing_mode mode)
        : bitmap(BRect(0, 0, 1199, 899), B_BITMAP_ACCEPTS_VIEWS, B_RGB32),
          view(new BView(bitmap.Bounds(), "draw", 0, 0))
    {
        bitmap.AddChild(view);
        bitmap.Lock();
        view->SetFont(be_fixed_font);
        view->SetHighColor(230, 230, 226);
        view->SetLowColor(30, 30, 34);
        view->SetDrawingMode(mode);
        view->FillRect(bitmap.Bounds(), B_SOLID_LOW);
    }
    ~Surface()
    {
        bitmap.Unlock();
        glyph_detail::SetByHand(true);
    }
    BBitmap bitmap;
    BView *view;
};

// One 80-column line, as a keystroke's render draws it (the background fill is not counted).
void DrawString80(benchmark::State &state)
{
    Surface s(B_OP_COPY);
    glyph_detail::SetByHand(state.range(0) != 0);
    for (auto _ : state) {
        s.view->DrawString(kLine, 80, BPoint(4.0f, 15));
        s.view->Sync();
    }
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(DrawString80)->ArgName("by_hand")->Arg(0)->Arg(1);

// A screenful: 50 lines of 80 columns, 17 pixels apart, the way a page is drawn token by token:
// each line in eight pieces of ten characters, as the syntax colouring splits it.
void DrawPage(benchmark::State &state)
{
    Surface s(B_OP_COPY);
    glyph_detail::SetByHand(state.range(0) != 0);
    const float cell = s.view->StringWidth("m");
    for (auto _ : state) {
        for (int line = 0; line < 50; line++)
            for (int piece = 0; piece < 8; piece++)
                s.view->DrawString(kLine + piece * 10, 10, BPoint(4 + piece * 10 * cell, 15 + line * 17));
        s.view->Sync();
    }
    state.SetItemsProcessed(state.iterations() * 50 * 80);
}
BENCHMARK(DrawPage)->ArgName("by_hand")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same with blending over what is there (the lines a selection's edge touches).
void DrawStringOver80(benchmark::State &state)
{
    Surface s(B_OP_OVER);
    glyph_detail::SetByHand(state.range(0) != 0);
    for (auto _ : state) {
        s.view->DrawString(kLine, 80, BPoint(4.0f, 15));
        s.view->Sync();
    }
}
BENCHMARK(DrawStringOver80)->ArgName("by_hand")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
