// The HTML preview starts a frame from a layout checkpoint above it instead of the first byte.
// Every frame must be the one a layout from the first byte draws: against a renderer with no
// checkpoints (a new one for every frame), the same pixels and the same draw calls (but for rules
// stroked above the view, which a layout from the first byte strokes and no pixel shows), for frames
// anywhere in a long page, in any order, between edits before, inside and after the checkpoints,
// for rectangles that start below the view's top, and after the view's width changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "support/RenderCanvas.h"

namespace {

std::string Describe(const view_trace_op &op)
{
    char line[200];
    snprintf(line, sizeof line, "%d [%g %g %g %g] (%g %g)-(%g %g) %02x%02x%02x %g/%u ", (int)op.kind,
             op.rect.left, op.rect.top, op.rect.right, op.rect.bottom, op.from.x, op.from.y, op.to.x,
             op.to.y, op.high.red, op.high.green, op.high.blue, op.fontSize, (unsigned)op.fontFace);
    return line + op.text;
}

struct Frame {
    std::vector<std::string> ops;
    std::vector<char> pixels;
    float lowest = 0;  // the lowest baseline drawn
};

Frame Draw(Canvas &canvas, ViewBase &renderer, Buff *doc, float width, BRect rect, float oy)
{
    // The editing view's own font before every frame, as the view sets it.
    canvas.view->SetFont(be_plain_font);
    renderer.mode = VIEW_HTML;
    renderer.Target(canvas.view, canvas.lineHeight, canvas.glyphHeight, width, doc);
    // Every pixel starts grey, so that what a frame leaves outside its rectangle shows too.
    canvas.view->SetTracing(false);
    canvas.view->SetHighColor(make_color(90, 90, 90, 255));
    canvas.view->FillRect(canvas.view->Bounds());
    canvas.view->SetTracing(true);
    canvas.view->ClearTrace();
    renderer.Draw(rect, 0, oy);
    Frame frame;
    for (const view_trace_op &op : canvas.view->Trace()) {
        // A rule above the view touches no pixel of it; a layout from the first byte strokes
        // every rule of the page, a frame from a checkpoint only those after it.
        if (op.kind == view_trace_op::STROKE_LINE && std::max(op.from.y, op.to.y) < -1)
            continue;
        frame.ops.push_back(Describe(op));
        if (op.kind == view_trace_op::DRAW_STRING)
            frame.lowest = std::max(frame.lowest, op.from.y);
    }
    canvas.view->SetTracing(false);
    canvas.view->Sync();
    const char *bits = static_cast<const char *>(canvas.bitmap.Bits());
    frame.pixels.assign(bits, bits + canvas.bitmap.BitsLength());
    return frame;
}

std::string Page(std::mt19937 &random, size_t bytes)
{
    static const char *const pieces[] = {
        "word ", "sentence ends. ", "<B>bold</B> ", "<I>slanted words</I> ", "<H1>", "</H1>",
        "<H3>", "</H3>", "<H9>", "<A HREF=x>linked text</A> ", "<A HREF=y>open link ", "</A>",
        "<BR>", "<HR>", "<P>", "<Li>", "<li>", "<TR>", "<!-- a comment -->", "\n", "  ",
        "averyveryverylongwordthatwillnotfitonalineofitsownanywaybutstillgoesonaline ",
        "caf\xC3\xA9 ", "&amp; ", "<UNKNOWN TAG>"};
    std::string text;
    while (text.size() < bytes)
        text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    return text;
}

}  // namespace

TEST(HtmlCheckpoints, FramesMatchALayoutFromTheFirstByte)
{
    std::mt19937 random(12);
    auto doc = MakeDoc(Page(random, 1 << 20));
    Canvas canvas(400, 240);
    const BRect all = canvas.view->Bounds();
    ViewBase warm;  // keeps its checkpoints from frame to frame

    // How tall the page is: the lowest line drawn by one layout of the whole page.
    float height = 0;
    {
        ViewBase once;
        height = Draw(canvas, once, doc.get(), 399, BRect(0, 0, 399, 1e9f), 0).lowest;
        ASSERT_GT(height, 20000);  // a long page, with many checkpoints
    }

    float width = 399;
    float last = 0;
    bool nearby = false;
    for (int32 step = 0; step < 120; step++) {
        SCOPED_TRACE(step);
        const int32 what = (int32)(random() % 25);
        if (what == 0) {
            // An edit anywhere: before, among or after the checkpoints.
            const int32 at = 1 + (int32)(random() % (uint32)(doc->Size() - 2));
            if (random() % 2) {
                std::string piece = Page(random, 1 + random() % 300);
                doc->MoveTo(Buff::kCursor, at);
                doc->AddChar(Buff::kCursor, piece.data(), (int32)piece.size(), 0);
            } else {
                doc->Remove(at, at + 1 + (int32)(random() % 2000));
            }
        } else if (what == 1) {
            width = width == 399 ? 330 : 399;
        } else if (what < 12) {
            // Scrolling on from where the last frame was.
            nearby = true;
        }
        const float oy = nearby ? std::floor(std::max(0.0f, std::min(height, last + (float)(random() % 600) - 200)))
                                : std::floor((float)(random() % (uint32)height));
        nearby = false;
        last = oy;
        BRect rect = all;
        if (random() % 3 == 0)
            rect.top = (float)(random() % 200);  // a band lower in the view
        Frame kept = Draw(canvas, warm, doc.get(), width, rect, oy);
        ViewBase fresh;
        Frame full = Draw(canvas, fresh, doc.get(), width, rect, oy);
        ASSERT_EQ(kept.ops, full.ops) << "origin " << oy << " width " << width;
        ASSERT_TRUE(kept.pixels == full.pixels) << "origin " << oy;
    }
}

// Replacing the text by other text of the same length (as reading a file again may) leaves no
// checkpoint of the old text in use.
TEST(HtmlCheckpoints, TextReplacedByTextOfTheSameLength)
{
    std::mt19937 random(5);
    std::string first = Page(random, 300000);
    std::string second = first;
    for (size_t i = 1000; i < 200000; i += 997)
        second[i] = first[i] == ' ' ? 'q' : ' ';
    auto doc = MakeDoc(first);
    Canvas canvas(400, 240);
    ViewBase warm;
    Draw(canvas, warm, doc.get(), 399, BRect(0, 0, 399, 1e9f), 0);  // checkpoints over the page
    doc->Remove(1, doc->Size() - 1);
    doc->MoveTo(Buff::kCursor, 1);
    doc->AddChar(Buff::kCursor, second.data(), (int32)second.size(), 0);
    for (float oy : {5000.0f, 20000.0f, 40000.0f}) {
        Frame kept = Draw(canvas, warm, doc.get(), 399, canvas.view->Bounds(), oy);
        ViewBase fresh;
        Frame full = Draw(canvas, fresh, doc.get(), 399, canvas.view->Bounds(), oy);
        ASSERT_EQ(kept.ops, full.ops) << "origin " << oy;
        ASSERT_TRUE(kept.pixels == full.pixels);
    }
}

// A page where 64 KB of text is only a few hundred pixels tall (it is mostly tags), in one long
// link, scrolled through a few pixels at a time: frames start from checkpoints just far enough
// above them, and checkpoints are made inside drawn, underlined runs of link words.
TEST(HtmlCheckpoints, ScrollingThroughDenseCheckpoints)
{
    std::string page = "<A HREF=x>";
    for (int32 k = 0; page.size() < 600000; k++) {
        for (int32 t = 0; t < 14; t++)
            page += "<SPAN CLASS=filler>";
        page += k % 7 == 0 ? "<H2>heading</H2> " : k % 5 == 0 ? "<HR> end. " : "linked words ";
    }
    page += "</A>";
    auto doc = MakeDoc(page);
    Canvas canvas(400, 120);
    ViewBase warm;
    for (float oy = 0; oy < 4000; oy += 9) {
        Frame kept = Draw(canvas, warm, doc.get(), 399, canvas.view->Bounds(), oy);
        ViewBase fresh;
        Frame full = Draw(canvas, fresh, doc.get(), 399, canvas.view->Bounds(), oy);
        ASSERT_EQ(kept.ops, full.ops) << "origin " << oy;
        ASSERT_TRUE(kept.pixels == full.pixels) << "origin " << oy;
    }
}
