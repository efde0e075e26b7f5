#pragma once
// Text for the rendering benchmarks: real-looking C++ of a given size.

#include <cstddef>
#include <string>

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

}  // namespace bench_text
