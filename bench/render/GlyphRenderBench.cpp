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

using bench_text::Frame;

// Renders rect of the frame at originY, with glyphs by hand or not (the benchmark's argument).
void Render(benchmark::State &state, Frame &frame, BRect rect, float originY)
{
    glyph_detail::SetByHand(state.range(0) != 0);
    for (auto _ : state) {
        frame.Aim();
        frame.renderer.Draw(rect, 0, originY);
        frame.view->Sync();
    }
    glyph_detail::SetByHand(true);
    // What the mask cache holds after drawing the frame (every font drawn so far).
    state.counters["cache_kb"] = (double)glyph_detail::MaskBytes() / 1024;
}

void CppPage(benchmark::State &state)
{
    Frame frame(CppText(200000), VIEW_CPP_TEXT);
    Render(state, frame, frame.view->Bounds(), 300 * frame.lineHeight);
}
BENCHMARK(CppPage)->ArgName("by_hand")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The line a keystroke changes: the rect of one line, full width, somewhere in the view.
void CppLine(benchmark::State &state)
{
    Frame frame(CppText(200000), VIEW_CPP_TEXT);
    const float top = 20 * frame.lineHeight;
    Render(state, frame, BRect(0, top, 1199, top + frame.lineHeight - 1), 306 * frame.lineHeight);
}
BENCHMARK(CppLine)->ArgName("by_hand")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void HexPage(benchmark::State &state)
{
    Frame frame(CppText(200000), VIEW_HEX_DUMP);
    Render(state, frame, frame.view->Bounds(), 500 * frame.lineHeight);
}
BENCHMARK(HexPage)->ArgName("by_hand")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
