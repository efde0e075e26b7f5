/*
 * Gives renderer tests a document and a locked bitmap to draw it into without a window. Aim has to
 * come before a draw, as it hands the renderer its view, metrics and document; the draw then
 * leaves pixels in the bitmap and a trace of its calls in the view, which Ops filters by kind.
 */
#include "support/RenderCanvas.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "kit/interface/BitmapFile.h"
#include "kit/interface/Font.h"
#include "store/NTree.h"
#include "syntax/Schemes.h"

std::unique_ptr<Buff> MakeDoc(const std::string &text)
{
    auto doc = std::make_unique<Buff>();
    if (!text.empty())
        doc->AddCharReal(Buff::kCursor, text.data(), (int32)text.size());
    return doc;
}

int32 PosOf(const std::string &text, int32 line, int32 byte)
{
    size_t start = 0;
    for (int32 l = 0; l < line; l++) {
        size_t next = text.find('\n', start);
        if (next == std::string::npos)
            return -1;
        start = next + 1;
    }
    return (int32)start + byte + 1;
}

Canvas::Canvas(int32 w, int32 h)
    : bitmap(BRect(0, 0, (float)w - 1, (float)h - 1), B_RGB32, true),
      view(new BView(BRect(0, 0, (float)w - 1, (float)h - 1), "TextDraw", 0, 0)),
      width(w),
      height(h)
{
    bitmap.Lock();
    bitmap.AddChild(view);
    view->SetFont(be_plain_font);
    font_height fh;
    be_plain_font->GetHeight(&fh);
    // An ascent of 11.3 and a descent of 2.6 give a line height of 13 and a glyph height of 15.
    lineHeight = std::floor(fh.ascent) + 2;
    glyphHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
    MakeSchemes();
    renderer.scheme = schemetab[SCHEME_DARK];
}

Canvas::~Canvas()
{
    bitmap.Unlock();
}

ViewBase &Canvas::Aim(Buff *doc, int32 mode)
{
    renderer.mode = mode;
    renderer.Target(view, lineHeight, glyphHeight, (float)width - 1, doc);
    return renderer;
}

void Canvas::DrawAll(float originX, float originY)
{
    DrawRect(view->Bounds(), originX, originY);
}

void Canvas::DrawRect(BRect rect, float originX, float originY)
{
    view->SetTracing(true);
    // Clears the previous draw's calls, so Ops and Strings report the latest one only.
    view->ClearTrace();
    renderer.Draw(rect, originX, originY);
}

std::vector<view_trace_op> Canvas::Ops(view_trace_op::Kind kind) const
{
    std::vector<view_trace_op> out;
    for (const view_trace_op &op : view->Trace())
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

std::vector<view_trace_op> Canvas::Strings() const
{
    return Ops(view_trace_op::DRAW_STRING);
}

void Canvas::Dump(const char *name) const
{
    const char *folder = getenv("ONDLE_RENDER_PNG");
    if (!folder)
        return;
    std::string path = std::string(folder) + "/" + name + ".png";
    write_bitmap_png(&bitmap, path.c_str());
}
