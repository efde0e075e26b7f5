#pragma once
// Test support for the renderers: a document holding a given text, and a bitmap with one drawing
// view that a ViewBase is targeted at, with the metrics the editing view would give it.

#include <memory>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"
#include "render/ViewBase.h"

// A document whose user text is text (between the two sentinel line feeds). Never run, so it is
// deleted directly.
std::unique_ptr<Buff> MakeDoc(const std::string &text);

// Position of byte `byte` of line `line` (0-based) of text, as a document position.
int32 PosOf(const std::string &text, int32 line, int32 byte);

class Canvas {
public:
    // A width x height bitmap with one view covering it, drawing in the plain system font. The
    // bitmap stays locked for the canvas's life.
    Canvas(int32 width, int32 height);
    ~Canvas();

    // Points the renderer at the view and the document in the given mode, with the Dark scheme.
    ViewBase &Aim(Buff *doc, int32 mode);

    // Draws the whole view showing the document from the origin; records the draw calls.
    void DrawAll(float originX = 0, float originY = 0);
    void DrawRect(BRect rect, float originX = 0, float originY = 0);

    rgb_color Pixel(float x, float y) const { return bitmap.PixelAt((int32)x, (int32)y); }
    // The recorded DrawString calls of the last draw.
    std::vector<view_trace_op> Strings() const;
    std::vector<view_trace_op> Ops(view_trace_op::Kind kind) const;
    // Writes the bitmap to a PNG in the test's output folder when ONDLE_RENDER_PNG is set (for
    // looking at a failing case).
    void Dump(const char *name) const;

    BBitmap bitmap;
    BView *view;
    ViewBase renderer;
    float lineHeight;
    float glyphHeight;
    int32 width;
    int32 height;
};
