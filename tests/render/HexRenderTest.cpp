// The hex renderer: labels, digits and characters in the cells of the hex layout.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/HugeText.h"
#include "support/RenderCanvas.h"

namespace {

struct Drawn {
    std::string text;
    float x, y;
};

struct HexCase {
    const char *what;
    std::string text;
    int32 rows;                  // rows the rectangle covers (from the top)
    std::vector<Drawn> expect;   // in drawing order; x from the columns, y as a row number
};

// Column positions as the layout defines them, for a font whose "W" is w wide.
struct Columns {
    float w, x1, x2;
    explicit Columns(float width) : w(width), x1(6 * width + 4), x2(x1 + 2 + 8 * (2.5f * width)) {}
    float Digits(int32 i) const { return x1 + 3 + i * 2.5f * w; }
    float Char(int32 i) const { return x2 + 3 + i * w; }
};

TEST(HexRenderTest, RowsOfLabelsDigitsAndCharacters)
{
    Canvas canvas(400, 120);
    const float lh = canvas.lineHeight;
    const Columns col(canvas.view->StringWidth("W"));
    auto label = [&](const char *t, int32 row) {
        return Drawn{t, col.x1 - 2 - canvas.view->StringWidth(t), (row + 1) * lh};
    };
    auto digits = [&](const char *t, int32 row, int32 i) { return Drawn{t, col.Digits(i), (row + 1) * lh}; };
    auto chr = [&](const char *t, int32 row, int32 i) { return Drawn{t, col.Char(i), (row + 1) * lh}; };

    std::string twenty;
    for (int i = 0; i < 20; i++)
        twenty += (char)('a' + i);
    HexCase cases[] = {
        {"two bytes", "AB", 1, {label("0", 0), digits("41", 0, 0), chr("A", 0, 0), digits("42", 0, 1), chr("B", 0, 1)}},
        {"a line feed and a UTF-8 pair byte by byte", "\n\xC3\xA9", 1,
         {label("0", 0), digits("0A", 0, 0), chr("\n", 0, 0), digits("C3", 0, 1), chr("\xC3", 0, 1),
          digits("A9", 0, 2), chr("\xA9", 0, 2)}},
        {"row 2 of twenty bytes", twenty, 3, {}},
        {"rows past the end keep their labels", "xy", 5,
         {label("0", 0), digits("78", 0, 0), chr("x", 0, 0), digits("79", 0, 1), chr("y", 0, 1),
          label("8", 1), label("10", 2), label("18", 3), label("20", 4)}},
    };
    // Row 2 of the twenty-byte text: label 10 and the four bytes q r s t.
    cases[2].expect = {label("10", 2), digits("71", 2, 0), chr("q", 2, 0), digits("72", 2, 1), chr("r", 2, 1),
                       digits("73", 2, 2), chr("s", 2, 2), digits("74", 2, 3), chr("t", 2, 3)};

    for (const HexCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = MakeDoc(c.text);
        canvas.Aim(doc.get(), VIEW_HEX_DUMP);
        // The rectangle's bottom row is the last row drawn.
        canvas.DrawRect(BRect(0, 0, 399, c.rows * lh - 1));
        std::vector<view_trace_op> strings = canvas.Strings();
        // Only the rows asked for by the case (the twenty-byte case checks row 2 alone).
        std::vector<view_trace_op> chosen;
        for (const view_trace_op &op : strings) {
            if (c.expect.empty())
                break;
            if (op.from.y >= c.expect.front().y && op.from.y <= c.expect.back().y)
                chosen.push_back(op);
        }
        ASSERT_EQ(chosen.size(), c.expect.size());
        for (size_t i = 0; i < chosen.size(); i++) {
            EXPECT_EQ(chosen[i].text, c.expect[i].text) << i;
            EXPECT_FLOAT_EQ(chosen[i].from.x, c.expect[i].x) << i;
            EXPECT_FLOAT_EQ(chosen[i].from.y, c.expect[i].y) << i;
        }
        for (const view_trace_op &op : strings)
            EXPECT_EQ(op.high, B_COLOR_WHITE);
    }
}

TEST(HexRenderTest, OnlyRowsMeetingTheRectangleAreDrawn)
{
    auto doc = MakeDoc(std::string(200, 'k'));
    Canvas canvas(400, 100);
    const float lh = canvas.lineHeight;
    canvas.Aim(doc.get(), VIEW_HEX_DUMP);
    // Shown from row 10 down, two rows high: the row above (for its descenders) and rows 10, 11.
    canvas.DrawRect(BRect(0, 0, 399, 2 * lh - 1), 0, 10 * lh);
    std::vector<std::string> labels;
    for (const view_trace_op &op : canvas.Strings())
        if (op.text.size() == 2 && op.text != "6B" && op.from.x < 6 * canvas.view->StringWidth("W") + 4) {
            labels.push_back(op.text);
            EXPECT_FLOAT_EQ(op.from.y, (labels.size() - 1) * lh);
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"48", "50", "58"}));
}

TEST(HexRenderTest, LabelsPastTwoGigabytes)
{
    // The last row of a text of 2^31 - 4 bytes, and the row below it, labelled 2^31.
    auto doc = MakeDoc("");
    HugeText huge;
    Canvas canvas(400, 100);
    const float lh = canvas.lineHeight;
    const Columns col(canvas.view->StringWidth("W"));
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HEX_DUMP);
    vb.tree = &huge;
    // Shown from row 2^28 (an origin exact in single precision), one row high: the row above it,
    // the last of the text, and row 2^28, the first below it.
    canvas.DrawRect(BRect(0, 0, 399, lh - 1), 0, (float)(1 << 28) * lh);
    std::vector<std::string> labels, digits;
    for (const view_trace_op &op : canvas.Strings()) {
        if (op.from.x < col.x1)
            labels.push_back(op.text);
        else if (op.from.x < col.x2)
            digits.push_back(op.text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"7FFFFFF8", "80000000"}));
    // The last row holds the text's last four bytes, all of them letters.
    EXPECT_EQ(digits, (std::vector<std::string>{"61", "61", "61", "61"}));
}

TEST(HexRenderTest, BandsAndDividingLines)
{
    auto doc = MakeDoc("");
    Canvas canvas(400, 60);
    const Columns col(canvas.view->StringWidth("W"));
    canvas.Aim(doc.get(), VIEW_HEX_DUMP);
    // Start with a white picture, so that every pixel the renderer leaves alone shows.
    canvas.view->SetHighColor(B_COLOR_WHITE);
    canvas.view->FillRect(canvas.view->Bounds());
    canvas.DrawRect(BRect(0, 0, 399, 3 * canvas.lineHeight - 1));
    const float y = canvas.lineHeight + 3;
    struct {
        float x;
        bool white;
    } probes[] = {
        {1, false}, {col.x1 - 1, false}, {col.x1, true}, {col.x1 + 1, false},
        {col.x2 - 1, false}, {col.x2, true}, {col.x2 + 1, false}, {398, false},
    };
    for (const auto &p : probes) {
        rgb_color px = canvas.Pixel(p.x, y);
        EXPECT_EQ(px.red, p.white ? 255 : 0) << "at x " << p.x;
    }
    // The band under the last row's baseline lies below the rectangle and is left alone.
    const float below = 3 * canvas.lineHeight + 3;
    for (float x : {1.f, col.x1, col.x1 + 5, col.x2, col.x2 + 5, 398.f})
        EXPECT_EQ(canvas.Pixel(x, below).red, 255) << "below the rectangle at x " << x;
}

TEST(HexRenderTest, CaretCellMatchesTheDigits)
{
    // The caret point of every place is the left edge of its byte's digits, on its byte's row:
    // the caret before byte 9 (counted from 0) stands at X1 + 3 + 2.5W on row 1.
    std::string text;
    for (int i = 0; i < 20; i++)
        text += (char)('a' + i);
    auto doc = MakeDoc(text);
    Canvas canvas(400, 60);
    const Columns col(canvas.view->StringWidth("W"));
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HEX_DUMP);
    float x, y;
    vb.Locate(x, y, 10);
    EXPECT_FLOAT_EQ(x, col.Digits(1));
    EXPECT_FLOAT_EQ(y, canvas.lineHeight);
    canvas.DrawAll();
    const std::vector<view_trace_op> strings = canvas.Strings();
    for (int32 pos = 1; pos <= (int32)text.size(); pos++) {
        SCOPED_TRACE(pos);
        vb.Locate(x, y, pos);
        char digits[3];
        snprintf(digits, sizeof digits, "%02X", (unsigned)(uint8)text[pos - 1]);
        int32 found = 0;
        for (const view_trace_op &op : strings)
            if (op.text == digits) {
                found++;
                EXPECT_FLOAT_EQ(op.from.x, x);
                EXPECT_FLOAT_EQ(op.from.y, y + canvas.lineHeight);  // the row's baseline
            }
        EXPECT_EQ(found, 1);
    }
}

}  // namespace
