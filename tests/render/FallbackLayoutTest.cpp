// Text the chosen font lacks, in the editing view's layout: a C++ line with a Han comment in a
// monospaced font keeps the columns after it whole, and positions and clicks land on the wide
// character's edges.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/interface/Font.h"
#include "tests/support/FontInstalled.h"
#include "support/RenderCanvas.h"

namespace {

TEST(FallbackLayout, WideCharactersTakeTwoCellsAndClicksFindTheirEdges)
{
    if (!FontInstalled("4e2d"))
        GTEST_SKIP() << "no installed font has U+4E2D";
    // "// " then two Han characters (three bytes each), then "x".
    const std::string text = "// \xE4\xB8\xAD\xE6\x96\x87x\nint a;\n";
    auto doc = MakeDoc(text);
    Canvas canvas(300, 100);
    BFont mono;
    ASSERT_EQ(mono.SetFamilyAndStyle("DejaVu Sans Mono", nullptr), B_OK);
    mono.SetSize(12);
    canvas.view->SetFont(&mono);
    const float cell = mono.StringWidth("a");
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_CPP_TEXT);
    struct Case {
        int32 byte;   // of line 0
        float cells;  // where the position stands
    } cases[] = {{3, 3}, {6, 5}, {9, 7}, {10, 8}};
    float y = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.byte);
        float x = -1;
        vb.Locate(x, y, PosOf(text, 0, c.byte));
        EXPECT_FLOAT_EQ(x, 4 + c.cells * cell);
    }
    // Clicks: the near half of the first Han character is before it, the far half after it.
    const float left = 4 + 3 * cell, lh = canvas.lineHeight;
    EXPECT_EQ(vb.Place(left + 0.8f * cell, y + lh / 2), PosOf(text, 0, 3));
    EXPECT_EQ(vb.Place(left + 1.2f * cell, y + lh / 2), PosOf(text, 0, 6));
    EXPECT_EQ(vb.Place(left + 2 * cell + 0.2f * cell, y + lh / 2), PosOf(text, 0, 6));
    // The next line's columns are the font's own.
    float x2 = -1, y2 = -1;
    vb.Locate(x2, y2, PosOf(text, 1, 4));
    EXPECT_FLOAT_EQ(x2, 4 + 4 * cell);
}

}  // namespace
