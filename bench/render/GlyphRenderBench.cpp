// The renderers with glyphs composited by hand from the mask cache beside the same frames with
// every glyph left to Cairo (argument by_hand 1 or 0), in one run: a whole 1200 × 900 view of
// C++ (what Page Down renders), one line of it (what a keystroke renders), and a hex dump.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/render/BenchText.h"
#include "document/UBuffer.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/View.h"
#include "kit/interface/ViewGlyphs.h"
#include "render/ViewBase.h"
#include "store/NTree.h"
#include "syntax/Hash.h"
#include "syntax/Schemes.h"

namespace {

using bench_text::CppText;

// A document in a 1200 × 900 bitmap with the editing view's font and the dark scheme.
struct Frame {
    explicit Frame(int32 mode)
        : doc(new Buff()),
          bitmap(BRect(0, 0, 1199, 899), B_RGB32, true),
          view(new BView(bitmap.Bounds(), "TextDraw", 0, 0))
    {
        const std::string text = CppText(200000);
        static_cast<ntree *>(doc->root)->Load(text.data(), (int32)text.size(), 1);
        bitmap.Lock();
        bitmap.AddChild(view);
        font = *be_plain_font;
        font.SetSize(be_plain_font->Size() + 3);
        view->SetFont(&font);
        font_height fh;
        font.GetHeight(&fh);
        lineHeight = std::floor(fh.ascent) + 2;
        glyphHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
        MakeSchemes();
        InitHashTable();
        renderer.mode = mode;
        renderer.scheme = schemetab[SCHEME_DARK];
    }
    ~Frame()
    {
        bitmap.Unlock();
        delete doc;
        glyph_detail::SetByHand(true);
    }
    void Render(benchmark::State &state, BRect rect, float originY)
    {
        glyph_detail::SetByHand(state.range(0) != 0);
        for (auto _ : state) {
            view->SetFont(&font);
            renderer.Target(view, lineHeight, glyphHeight, 1199, doc);
            renderer.Draw(rect, 0, originY);
            view->Sync();
        }
        // What the mask cache holds after drawing the frame (every font drawn so far).
        state.counters["cache_kb"] = (double)glyph_detail::MaskBytes() / 1024;
    }

    Buff *doc;
    BBitmap bitmap;
    BView *view;
    BFont font;
    ViewBase renderer;
    float lineHeight = 0;
    float glyphHeight = 0;
};

void CppPage(benchmark::State &state)
{
    Frame frame(VIEW_CPP_TEXT);
    frame.Render(state, frame.view->Bounds(), 300 * frame.lineHeight);
}
BENCHMARK(CppPage)->ArgName("by_hand")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The line a keystroke changes: the rect of one line, full width, somewhere in the view.
void CppLine(benchmark::State &state)
{
    Frame frame(VIEW_CPP_TEXT);
    const float top = 20 * frame.lineHeight;
    frame.Render(state, BRect(0, top, 1199, top + frame.lineHeight - 1), 306 * frame.lineHeight);
}
BENCHMARK(CppLine)->ArgName("by_hand")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void HexPage(benchmark::State &state)
{
    Frame frame(VIEW_HEX_DUMP);
    frame.Render(state, frame.view->Bounds(), 500 * frame.lineHeight);
}
BENCHMARK(HexPage)->ArgName("by_hand")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
