// Rendering a full 1200 x 900 view in each mode, and hit testing, beside a baseline that draws the
// same visible lines straight with DrawString in one colour (no tree walk, no classification).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/render/BenchText.h"
#include "document/UBuffer.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/View.h"
#include "render/ViewBase.h"
#include "store/NTree.h"
#include "syntax/Hash.h"
#include "syntax/Schemes.h"

namespace {

using bench_text::CppText;

std::string HtmlText(size_t bytes)
{
    static const char *kPieces[] = {
        "<H2>Section heading</H2>\n",
        "<P>Some running text with <B>bold words</B> and <I>slanted ones</I>, and a ",
        "<A HREF=\"page.html\">link to another page</A> in the middle of it. More words follow here.\n",
        "<UL><LI>first item<LI>second item with more text<LI>third</UL>\n",
        "<TABLE><TR><TD>cell</TD><TD ALIGN=CENTER>cell two</TD></TR></TABLE><BR>\n",
        "<!-- a comment that is swallowed whole --><HR>\n",
    };
    std::string text;
    size_t i = 0;
    while (text.size() < bytes)
        text += kPieces[i++ % (sizeof kPieces / sizeof kPieces[0])];
    return text;
}

using bench_text::Frame;

void RenderFrame(benchmark::State &state, Frame &frame, float originY)
{
    const BRect all = frame.view->Bounds();
    for (auto _ : state) {
        frame.Aim();
        frame.renderer.Draw(all, 0, originY);
        frame.view->Sync();
    }
}

void CppTextFrame(benchmark::State &state)
{
    Frame frame(CppText(400000), VIEW_CPP_TEXT);
    frame.doc->MoveTo(Buff::kSelStart, 200000);
    frame.doc->MoveTo(Buff::kSelEnd, 200300);
    // Somewhere in the middle, with the selection in view.
    float x, y;
    frame.renderer.Locate(x, y, 200000);
    RenderFrame(state, frame, std::floor(y - 300));
}
BENCHMARK(CppTextFrame)->Unit(benchmark::kMillisecond);

void VanillaFrame(benchmark::State &state)
{
    Frame frame(CppText(400000), VIEW_VANILLA);
    RenderFrame(state, frame, 100 * frame.lineHeight);
}
BENCHMARK(VanillaFrame)->Unit(benchmark::kMillisecond);

void HexDumpFrame(benchmark::State &state)
{
    Frame frame(CppText(400000), VIEW_HEX_DUMP);
    RenderFrame(state, frame, 1000 * frame.lineHeight);
}
BENCHMARK(HexDumpFrame)->Unit(benchmark::kMillisecond);

void HtmlFrameTop(benchmark::State &state)
{
    Frame frame(HtmlText(1 << 20), VIEW_HTML);
    RenderFrame(state, frame, 0);
}
BENCHMARK(HtmlFrameTop)->Unit(benchmark::kMillisecond);

void HtmlFrameNearEnd(benchmark::State &state)
{
    Frame frame(HtmlText(1 << 20), VIEW_HTML);
    // Lay the whole page out once, drawing every word, to find how tall it is.
    frame.view->SetTracing(true);
    frame.renderer.Draw(BRect(0, 0, 1199, 1e9f), 0, 0);
    float lowest = 0;
    for (const view_trace_op &op : frame.view->Trace())
        if (op.kind == view_trace_op::DRAW_STRING && op.from.y > lowest)
            lowest = op.from.y;
    frame.view->SetTracing(false);
    // The last full view of the page.
    const float origin = std::floor(lowest - 880);
    state.counters["page height"] = lowest;
    RenderFrame(state, frame, origin);
}
BENCHMARK(HtmlFrameNearEnd)->Unit(benchmark::kMillisecond);

// The height of the laid-out page: between the lowest origin found at which a frame still draws a
// word and the highest at which it draws none.
float PageHeight(Frame &frame)
{
    const BRect all = frame.view->Bounds();
    float drawn = 0, empty = 4e9f;
    for (;;) {
        // Far down a page floats are a few pixels apart: stop when no origin lies between.
        const float mid = std::floor(drawn + (empty - drawn) / 2);
        if (!(mid > drawn && mid < empty))
            break;
        frame.view->SetTracing(true);
        frame.Aim();
        frame.renderer.Draw(all, 0, mid);
        bool any = false;
        for (const view_trace_op &op : frame.view->Trace())
            any = any || op.kind == view_trace_op::DRAW_STRING;
        frame.view->SetTracing(false);
        (any ? drawn : empty) = mid;
    }
    return drawn + all.Height();
}

// Frames of big pages: the same frame again at a tenth, half way and at the end of a page of 10 or
// 100 MB, and frames at random places all over the page (each after the page was laid out once
// to find its height). The baseline is HtmlFrameTop, a frame at the start of the page.
void HtmlFrameDeep(benchmark::State &state)
{
    const size_t megabytes = (size_t)state.range(0);
    Frame frame(HtmlText(megabytes << 20), VIEW_HTML);
    const float height = PageHeight(frame);
    const BRect all = frame.view->Bounds();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> anywhere(0, height - all.Height());
    const int64 where = state.range(1);
    const float fixed = std::floor((height - all.Height()) * (float)where / 100);
    for (auto _ : state) {
        frame.Aim();
        frame.renderer.Draw(all, 0, where < 0 ? std::floor(anywhere(random)) : fixed);
        frame.view->Sync();
    }
    state.counters["page height"] = height;
    state.SetLabel(where < 0 ? "random places" : std::to_string(where) + "% down");
}
BENCHMARK(HtmlFrameDeep)
    ->Args({10, 10})
    ->Args({10, 50})
    ->Args({10, 100})
    ->Args({10, -1})
    ->Args({100, 100})
    ->Args({100, -1})
    ->Unit(benchmark::kMillisecond);

// Baseline: the visible lines of the C++ frame drawn straight, one DrawString each, one colour.
void PlainLinesBaseline(benchmark::State &state)
{
    Frame frame(CppText(400000), VIEW_CPP_TEXT);
    std::vector<std::string> lines;
    const std::string text = CppText(4000);
    size_t start = 0;
    while (lines.size() < 900 / frame.lineHeight + 2) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        std::string shown;
        for (char c : line)
            shown += c == '\t' ? std::string("    ") : std::string(1, c);
        lines.push_back(shown);
        start = end + 1;
    }
    for (auto _ : state) {
        frame.view->SetHighColor(frame.renderer.scheme[PAL_BACKGROUND]);
        frame.view->FillRect(frame.view->Bounds());
        frame.view->SetHighColor(frame.renderer.scheme[0]);
        float y = frame.lineHeight;
        for (const std::string &line : lines) {
            frame.view->DrawString(line.data(), (int32)line.size(), BPoint(4, y));
            y += frame.lineHeight;
        }
        frame.view->Sync();
    }
}
BENCHMARK(PlainLinesBaseline)->Unit(benchmark::kMillisecond);

void Place(benchmark::State &state)
{
    Frame frame(CppText(1 << 20), (int32)state.range(0));
    std::mt19937 random(7);
    const float height = (float)(1 << 20) / 40 * frame.lineHeight;
    std::uniform_real_distribution<float> xs(0, 1200), ys(0, height);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 1024; i++)
        points.emplace_back(xs(random), ys(random));
    size_t i = 0;
    for (auto _ : state) {
        frame.Aim();
        const auto &p = points[i++ & 1023];
        benchmark::DoNotOptimize(frame.renderer.Place(p.first, p.second));
    }
}
BENCHMARK(Place)->Arg(VIEW_CPP_TEXT)->Arg(VIEW_HEX_DUMP)->Unit(benchmark::kMicrosecond);

// A click on a line of 10 MB without a line break: the position under the point, then the cursor
// put there and its column for the status bar, beside the same click on a line of 40 bytes.
void ClickOnLine(benchmark::State &state)
{
    const bool longLine = state.range(0) != 0;
    std::string text = longLine ? std::string(10 << 20, 'x') + "\n" : std::string(39, 'x') + "\n";
    Frame frame(text, VIEW_CPP_TEXT);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xs(0, 1200);
    for (auto _ : state) {
        frame.Aim();
        const int32 pos = frame.renderer.Place(xs(random), frame.lineHeight / 2);
        frame.doc->MoveTo(Buff::kCursor, pos);
        int32 column, line;
        frame.renderer.Locate2(column, line, frame.doc->Pos(Buff::kCursor));
        benchmark::DoNotOptimize(column);
    }
    state.SetLabel(longLine ? "10 MB line" : "40-byte line");
}
BENCHMARK(ClickOnLine)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Baseline of Place: one Locate, of which Place makes about 21 in a 1 MB text.
void LocateBaseline(benchmark::State &state)
{
    Frame frame(CppText(1 << 20), VIEW_CPP_TEXT);
    std::mt19937 random(7);
    std::uniform_int_distribution<int32> positions(1, (1 << 20) - 1);
    std::vector<int32> list;
    for (int i = 0; i < 1024; i++)
        list.push_back(positions(random));
    size_t i = 0;
    for (auto _ : state) {
        float x, y;
        frame.renderer.Locate(x, y, list[i++ & 1023]);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(LocateBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
