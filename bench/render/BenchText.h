#pragma once
// For the rendering benchmarks: real-looking C++ of a given size, and a frame to render it in.

#include <cmath>
#include <cstddef>
#include <string>

#include "document/UBuffer.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/View.h"
#include "render/ViewBase.h"
#include "store/NTree.h"
#include "syntax/Hash.h"
#include "syntax/Schemes.h"

namespace bench_text {

// Real-looking C++: declarations, loops, comments, strings, preprocessor lines, tabs.
inline std::string CppText(size_t bytes)
{
    static const char *kLines[] = {
        "#include \"render/ViewBase.h\"",
        "// Draws the part of the document that falls in rect, token by token.",
        "static int32 CountMarks(const nnode *tree, int32 from, int32 to)",
        "{",
        "\tint32 total = 0;   /* running count */",
        "\tfor (int32 i = from; i < to; i++) {",
        "\t\tif (tree->Count(PLACE_LINE_MARK, i - 1, i + 1) > 0 && i % 8 == 0)",
        "\t\t\ttotal += 2 * i + 0x1F;",
        "\t\telse if (value >= 3.25e-2f || name[0] == '#')",
        "\t\t\tprintf(\"strange value %d at %s\\n\", (int)total, name);",
        "\t}",
        "\treturn total; // the number of marks strictly between from and to",
        "}",
        "",
        "class Renderer : public BView {",
        "public:",
        "\tvirtual void Draw(BRect updateRect) override;   // repaint what the platform asks",
        "\tfloat lineHeight, glyphHeight;",
        "};",
        "",
    };
    std::string text;
    size_t i = 0;
    while (text.size() < bytes) {
        text += kLines[i % (sizeof kLines / sizeof kLines[0])];
        text += '\n';
        i++;
    }
    return text;
}

// One document, a 1200 x 900 bitmap with the editing view's font (the plain font three points
// larger, as on a screen 1024 pixels wide) and a renderer targeted at both.
struct Frame {
    explicit Frame(const std::string &text, int32 mode)
        : doc(new Buff()),
          bitmap(BRect(0, 0, 1199, 899), B_RGB32, true),
          view(new BView(bitmap.Bounds(), "TextDraw", 0, 0))
    {
        if (!text.empty())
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
        Aim();
    }
    ~Frame()
    {
        bitmap.Unlock();
        delete doc;
    }
    void Aim()
    {
        view->SetFont(&font);
        renderer.Target(view, lineHeight, glyphHeight, 1199, doc);
    }

    Buff *doc;
    BBitmap bitmap;
    BView *view;
    BFont font;
    ViewBase renderer;
    float lineHeight = 0;
    float glyphHeight = 0;
};

}  // namespace bench_text
