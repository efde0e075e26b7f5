// Characters the chosen font lacks come from a font that has them: they are measured and drawn,
// and in a monospaced font they take whole cells (two for a wide character), so the columns of
// what follows stay aligned and carets and clicks, which measure with the same widths, land on
// their edges.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/interface/Font.h"
#include "support/Canvas.h"

namespace {

// Whether any installed font has the character (asked of fontconfig's own tool, so that the
// test says plainly when the machine has no font for it).
bool Installed(const char *charset)
{
    std::string command = std::string("fc-list ':charset=") + charset + "' file 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char line[512];
    bool any = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return any;
}

// The columns that hold ink, first and last; -1 when none do.
std::pair<int, int> InkColumns(const Canvas &c)
{
    int first = -1, last = -1;
    std::vector<std::string> rows = c.Rows();
    for (const std::string &row : rows)
        for (int x = 0; x < (int)row.size(); x++)
            if (row[x] != '.') {
                first = first < 0 || x < first ? x : first;
                last = x > last ? x : last;
            }
    return {first, last};
}

const char kHan[] = "\xE4\xB8\xAD";  // U+4E2D, a wide character

TEST(FontFallback, MonospacedCellsStayWholeAndTheCharacterIsDrawn)
{
    if (!Installed("4e2d"))
        GTEST_SKIP() << "no installed font has U+4E2D";
    BFont mono;
    ASSERT_EQ(mono.SetFamilyAndStyle("DejaVu Sans Mono", nullptr), B_OK);
    mono.SetSize(12);
    const float cell = mono.StringWidth("a");
    ASSERT_GT(cell, 0);
    struct Case {
        std::string text;
        float cells;
    } cases[] = {
        {kHan, 2},
        {std::string("a") + kHan + "b", 4},
        {std::string(kHan) + kHan, 4},
        // A character the font has keeps its own width.
        {"\xC3\xA9", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mono.StringWidth(c.text.c_str()), c.cells * cell);
    }

    // Drawn, and within its two cells: the 'b' after it starts on its own column.
    Canvas canvas(64, 24);
    canvas.view->SetFont(&mono);
    canvas.view->DrawString(kHan, BPoint(8, 18));
    auto [first, last] = InkColumns(canvas);
    ASSERT_GE(first, 0) << "nothing was drawn\n" << canvas.Picture();
    EXPECT_GE(first, 8);
    EXPECT_LE(last, 8 + 2 * cell + 1) << canvas.Picture();
    EXPECT_GT(last - first, cell) << "drawn narrower than a wide character\n" << canvas.Picture();
    EXPECT_EQ(canvas.view->PenLocation().x, 8 + 2 * cell);
}

TEST(FontFallback, ProportionalFontsTakeTheStandInsOwnWidth)
{
    if (!Installed("4e2d"))
        GTEST_SKIP() << "no installed font has U+4E2D";
    BFont plain;
    ASSERT_EQ(plain.SetFamilyAndStyle("DejaVu Sans", nullptr), B_OK);
    plain.SetSize(20);
    const float han = plain.StringWidth(kHan);
    // About one em for a Han character, never the width of a missing-glyph box of another size.
    EXPECT_GT(han, 14);
    EXPECT_LT(han, 26);
    EXPECT_EQ(plain.StringWidth((std::string("x") + kHan).c_str()), plain.StringWidth("x") + han);
    Canvas canvas(64, 32);
    canvas.view->SetFont(&plain);
    canvas.view->DrawString(kHan, BPoint(4, 24));
    EXPECT_GE(InkColumns(canvas).first, 0) << "nothing was drawn";
}

}  // namespace
