// Locate, Locate2 and Place over small documents in every view mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "store/NTree.h"
#include "support/HugeText.h"
#include "support/RenderCanvas.h"

namespace {

const std::string kMixed = std::string(
                               "a\tb\n"          // 0: a tab after one byte
                               "\tx\n"           // 1: a tab at the line start
                               "abc\ty\n"        // 2: a tab after three bytes
                               "\x01z\n"         // 3: a control byte
                               "h\xC3\xA9!\n") +  // 4: a two-byte UTF-8 character
                           std::string(300, 'm') + "\n" +  // 5: longer than the caps
                           "end";                          // 6: the last line

struct LocateCase {
    const char *what;
    int32 mode;
    int32 line;
    int32 byte;          // byte of the line the position stands before
    std::string shown;   // what the line shows before the position (measured for x)
    int32 column;        // the status column
};

std::vector<LocateCase> LocateCases()
{
    const std::string m199(199, 'm'), m150(150, 'm'), m250(250, 'm');
    return {
        {"first position", VIEW_CPP_TEXT, 0, 0, "", 0},
        {"after one byte", VIEW_CPP_TEXT, 0, 1, "a", 1},
        {"tab at column 1 is four spaces", VIEW_CPP_TEXT, 0, 2, "a    ", 5},
        {"line break position", VIEW_CPP_TEXT, 0, 3, "a    b", 6},
        {"line start", VIEW_CPP_TEXT, 1, 0, "", 0},
        {"tab at column 0 is four spaces", VIEW_CPP_TEXT, 1, 1, "    ", 4},
        {"tab at column 3 is four spaces", VIEW_CPP_TEXT, 2, 4, "abc    ", 7},
        {"control byte adds nothing", VIEW_CPP_TEXT, 3, 1, "", 0},
        {"after a control byte", VIEW_CPP_TEXT, 3, 2, "z", 1},
        {"UTF-8 character is one column", VIEW_CPP_TEXT, 4, 3, "h\xC3\xA9", 2},
        {"after a UTF-8 character", VIEW_CPP_TEXT, 4, 4, "h\xC3\xA9!", 3},
        {"long line before the caps", VIEW_CPP_TEXT, 5, 150, m150, 150},
        {"column at the 200-byte cap", VIEW_CPP_TEXT, 5, 199, m199, 199},
        {"250th byte", VIEW_CPP_TEXT, 5, 250, m250, 199},
        {"past the 250th byte stays at its x", VIEW_CPP_TEXT, 5, 300, m250, 199},
        {"last position of the text", VIEW_CPP_TEXT, 6, 3, "end", 3},

        {"line start counts the break", VIEW_VANILLA, 0, 0, "", 1},
        {"tab measured as it is", VIEW_VANILLA, 0, 2, "a\t", 3},
        {"tab at the line start as it is", VIEW_VANILLA, 1, 1, "\t", 2},
        {"control byte measured as it is", VIEW_VANILLA, 3, 1, "\x01", 2},
        {"UTF-8 character is two columns", VIEW_VANILLA, 4, 3, "h\xC3\xA9", 4},
        {"past the 250th byte, column capped", VIEW_VANILLA, 5, 300, m250, 200},
        {"last position of the text", VIEW_VANILLA, 6, 3, "end", 4},
    };
}

TEST(LayoutTest, LocateAndLocate2InTextModes)
{
    auto doc = MakeDoc(kMixed);
    Canvas canvas(200, 100);
    for (const LocateCase &c : LocateCases()) {
        SCOPED_TRACE(c.what);
        ViewBase &vb = canvas.Aim(doc.get(), c.mode);
        int32 pos = PosOf(kMixed, c.line, c.byte);
        float x = -1, y = -1;
        vb.Locate(x, y, pos);
        EXPECT_FLOAT_EQ(x, 4 + canvas.view->StringWidth(c.shown.data(), (int32)c.shown.size()));
        EXPECT_FLOAT_EQ(y, c.line * canvas.lineHeight);
        int32 column = -1, line = -1;
        vb.Locate2(column, line, pos);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(line, c.line);
    }
}

TEST(LayoutTest, TabWidthDiffersBetweenTextModes)
{
    // The same position: four spaces wide in C++ Text, the tab byte's own width in Vanilla ASCII.
    auto doc = MakeDoc("\tq");
    Canvas canvas(200, 100);
    float cx, cy, vx, vy;
    canvas.Aim(doc.get(), VIEW_CPP_TEXT).Locate(cx, cy, 2);
    canvas.Aim(doc.get(), VIEW_VANILLA).Locate(vx, vy, 2);
    EXPECT_FLOAT_EQ(cx, 4 + canvas.view->StringWidth("    "));
    EXPECT_FLOAT_EQ(vx, 4 + canvas.view->StringWidth("\t"));
}

TEST(LayoutTest, PositionWithoutLineBreakBeforeIt)
{
    auto doc = MakeDoc("abc");
    Canvas canvas(200, 100);
    for (int32 mode : {VIEW_VANILLA, VIEW_CPP_TEXT}) {
        ViewBase &vb = canvas.Aim(doc.get(), mode);
        float x, y;
        vb.Locate(x, y, 0);
        EXPECT_FLOAT_EQ(x, 4);
        EXPECT_FLOAT_EQ(y, -canvas.lineHeight);
        int32 column = -1, line = 0;
        vb.Locate2(column, line, 0);
        EXPECT_EQ(column, 0);
        EXPECT_EQ(line, -1);
    }
}

TEST(LayoutTest, HtmlLocatesEverythingAtTheOrigin)
{
    auto doc = MakeDoc(kMixed);
    Canvas canvas(200, 100);
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HTML);
    for (int32 pos : {0, 1, 7, 40, doc->Size() - 1}) {
        float x = -1, y = -1;
        vb.Locate(x, y, pos);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    // The status column still counts bytes as they are.
    int32 column, line;
    vb.Locate2(column, line, PosOf(kMixed, 4, 3));
    EXPECT_EQ(column, 4);
    EXPECT_EQ(line, 4);
}

TEST(LayoutTest, HexCells)
{
    auto doc = MakeDoc(std::string(30, 'q'));
    Canvas canvas(400, 100);
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HEX_DUMP);
    const float w = canvas.view->StringWidth("W");
    const float lh = canvas.lineHeight;
    struct {
        int32 pos;
        float x;
        float y;
    } cases[] = {
        {1, 6 * w + 7, 0},
        {2, 6 * w + 7 + 2.5f * w, 0},
        {8, 6 * w + 7 + 7 * 2.5f * w, 0},
        {9, 6 * w + 7, lh},
        {20, 6 * w + 7 + 3 * 2.5f * w, 2 * lh},
        {31, 6 * w + 7 + 6 * 2.5f * w, 3 * lh},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pos);
        float x, y;
        vb.Locate(x, y, c.pos);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

TEST(LayoutTest, StatusColumnInHexDumpCountsBytes)
{
    // The status bar keeps the text line and the byte column, not the hex row.
    auto doc = MakeDoc(kMixed);
    Canvas canvas(400, 100);
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HEX_DUMP);
    int32 column, line;
    vb.Locate2(column, line, PosOf(kMixed, 4, 3));
    EXPECT_EQ(column, 4);
    EXPECT_EQ(line, 4);
    vb.Locate2(column, line, PosOf(kMixed, 2, 0));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(line, 2);
}

TEST(LayoutTest, MassageTxt)
{
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\tb", "a    b"},
        {"\t\t", "        "},
        {std::string("\x01\x1f\n\r\0x", 6), "x"},
        {"\x7f\x80\xC3\xA9\xff", "\x7f\x80\xC3\xA9\xff"},
        {" ~", " ~"},
    };
    for (const auto &c : cases) {
        char out[64];
        int32 n = ViewBase::MassageTxt(c.in.data(), (int32)c.in.size(), out);
        EXPECT_EQ(std::string(out, n), c.out) << "input of " << c.in.size() << " bytes";
    }
}

// A document whose every byte has a width of its own in every mode (no tabs: Vanilla ASCII
// measures them as the font does), so every position has a caret x of its own.
const std::string kProse = "int main\n  x = 1;\n\nab  cd\nlast";

TEST(LayoutTest, PlaceInvertsLocateAtEveryPosition)
{
    auto doc = MakeDoc(kProse);
    Canvas canvas(300, 200);
    for (int32 mode : {VIEW_VANILLA, VIEW_CPP_TEXT, VIEW_HEX_DUMP}) {
        ViewBase &vb = canvas.Aim(doc.get(), mode);
        // The search converges well within its probe limit: it never reports running out.
        testing::internal::CaptureStdout();
        for (int32 pos = 1; pos < doc->Size(); pos++) {
            float x, y;
            vb.Locate(x, y, pos);
            // The middle of the line band and its top pixel row both belong to the line. An
            // answer of 0 is raised to 1 by the document (hex position 0 shares row 0).
            EXPECT_EQ(std::max(vb.Place(x, y + canvas.lineHeight / 2), 1), pos) << "mode " << mode;
            EXPECT_EQ(std::max(vb.Place(x, y), 1), pos) << "mode " << mode << " at the band top";
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "mode " << mode;
    }
}

TEST(LayoutTest, PlaceOutsideCharacters)
{
    auto doc = MakeDoc(kProse);
    Canvas canvas(300, 200);
    const float lh = canvas.lineHeight;
    const int32 len = doc->Size();
    for (int32 mode : {VIEW_VANILLA, VIEW_CPP_TEXT}) {
        SCOPED_TRACE(mode);
        ViewBase &vb = canvas.Aim(doc.get(), mode);
        // The 'm' of "main": 40 % into it is before it, 60 % after it.
        const int32 m = PosOf(kProse, 0, 4);
        float left, right, y;
        vb.Locate(left, y, m);
        vb.Locate(right, y, m + 1);
        const float w = right - left;
        EXPECT_EQ(vb.Place(left + 0.4f * w, y + lh / 2), m);
        EXPECT_EQ(vb.Place(left + 0.6f * w, y + lh / 2), m + 1);

        struct {
            const char *what;
            float x, y;
            int32 pos;
        } cases[] = {
            {"right of line 0 gives its break", 2000, lh / 2, PosOf(kProse, 0, 8)},
            {"right of line 1 gives its break", 2000, 1.5f * lh, PosOf(kProse, 1, 8)},
            {"on an empty line", 150, 2.5f * lh, PosOf(kProse, 2, 0)},
            {"left margin of line 3 gives its start", 1, 3.5f * lh, PosOf(kProse, 3, 0)},
            {"left of the text gives the line start", -50, 1.5f * lh, PosOf(kProse, 1, 0)},
            {"below the last line", 10, 9 * lh, len - 1},
            {"just below the last line", 10, 5.5f * lh, len - 1},
            {"far below, far right", 5000, 1000 * lh, len - 1},
            {"above the first line", 10, -3 * lh, 0},
        };
        for (const auto &c : cases)
            EXPECT_EQ(vb.Place(c.x, c.y), c.pos) << c.what;
    }
}

TEST(LayoutTest, PlaceAnswersTheNearerGapAtEveryPixelOfALine)
{
    // Lines of different lengths and widths, many of them, so that the search has far to go.
    std::string text;
    for (int32 i = 0; i < 3000; i++)
        text += std::string(i % 7 == 3 ? "" : "if (w) { total += 0x1F; }") +
                std::string((size_t)(i % 13), 'm') + " // " + std::to_string(i) + "\n";
    text += "last line, no break";
    auto doc = MakeDoc(text);
    Canvas canvas(300, 200);
    const float lh = canvas.lineHeight;
    for (int32 mode : {VIEW_VANILLA, VIEW_CPP_TEXT}) {
        ViewBase &vb = canvas.Aim(doc.get(), mode);
        for (int32 line : {0, 1, 3, 4, 1500, 2998, 2999, 3000}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", line " << line);
            // The line's positions, from its start to its break (or the text's last position),
            // and where each stands.
            const int32 start = PosOf(text, line, 0);
            const size_t at = (size_t)(start - 1);
            const size_t brk = text.find('\n', at);
            const int32 end = brk == std::string::npos ? doc->Size() - 1 : (int32)brk + 1;
            std::vector<float> xs;
            float x = 0, y = 0;
            for (int32 p = start; p <= end; p++) {
                vb.Locate(x, y, p);
                xs.push_back(x);
            }
            vb.Locate(x, y, start);
            for (float px = xs.front() - 3; px < xs.back() + 12; px += 0.5f) {
                // The last position left of the point, then the nearer of it and the next one
                // (a tie goes left); left of the line's first character, its start.
                int32 want = start;
                for (size_t i = 0; i + 1 < xs.size() && xs[i + 1] < px; i++)
                    want = start + (int32)i + 1;
                const size_t i = (size_t)(want - start);
                if (xs[i] < px && i + 1 < xs.size() && xs[i + 1] - px < px - xs[i])
                    want++;
                ASSERT_EQ(vb.Place(px, y + lh / 2), want) << "x " << px;
            }
        }
    }
}

// Characters of one to four bytes, and bytes that form no character (the font draws one
// replacement glyph for each): a lead before ASCII, a stray continuation byte, an overlong form,
// and a character cut off by the line break.
const std::vector<std::string> kGlyphs = {
    "h", "\xC3\xA9", "!", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "z", "\xC3", "q", "\xA9",
    "\xE0", "\x80", "\x80", "k", "\xE2", "\x82",
};

TEST(LayoutTest, PlacesInsideUtf8CharactersBelongToTheCharacter)
{
    std::string line;
    std::vector<int32> starts;  // byte offset of each glyph's first byte, and the line's end
    for (const std::string &g : kGlyphs) {
        starts.push_back((int32)line.size());
        line += g;
    }
    starts.push_back((int32)line.size());
    const std::string text = "first\n" + line;
    auto doc = MakeDoc(text);
    Canvas canvas(400, 100);
    const float lh = canvas.lineHeight;
    for (int32 mode : {VIEW_VANILLA, VIEW_CPP_TEXT}) {
        SCOPED_TRACE(mode);
        ViewBase &vb = canvas.Aim(doc.get(), mode);
        // Every place at or inside glyph g locates at the glyph's start, measured whole glyphs.
        std::vector<float> edges;
        for (size_t g = 0; g + 1 < starts.size(); g++) {
            const float edge = 4 + canvas.view->StringWidth(line.data(), starts[g]);
            edges.push_back(edge);
            for (int32 b = starts[g]; b < starts[g + 1]; b++) {
                float x, y;
                vb.Locate(x, y, PosOf(text, 1, b));
                EXPECT_FLOAT_EQ(x, edge) << "byte " << b;
                EXPECT_FLOAT_EQ(y, lh);
            }
        }
        edges.push_back(4 + canvas.view->StringWidth(line.data(), (int32)line.size()));
        for (size_t g = 0; g + 1 < edges.size(); g++)
            ASSERT_GT(edges[g + 1], edges[g]) << "glyph " << g << " has no width";

        // A click anywhere on the line answers the glyph edge nearest to it, never a place
        // inside a character; every edge can be clicked.
        for (float x = 0; x < edges.back() + 10; x += 0.5f) {
            const int32 pos = vb.Place(x, 1.5f * lh);
            const auto at = std::find(starts.begin(), starts.end(), pos - PosOf(text, 1, 0));
            ASSERT_NE(at, starts.end()) << "x " << x << " gives byte " << pos - PosOf(text, 1, 0);
            const float got = edges[at - starts.begin()];
            for (float edge : edges)
                EXPECT_LE(std::abs(got - x), std::abs(edge - x) + 0.01f) << "x " << x;
        }
        for (size_t g = 0; g < starts.size(); g++)
            EXPECT_EQ(vb.Place(edges[g], 1.5f * lh), PosOf(text, 1, starts[g])) << "edge " << g;
    }
}

TEST(LayoutTest, PlaceInATextOfTwoGigabytes)
{
    // The binary search over positions must not overflow where lo + hi exceeds 2^31.
    auto doc = MakeDoc("");
    HugeText huge;
    Canvas canvas(200, 100);
    const int32 lastLine = (huge.len - 1) / HugeText::kLine * HugeText::kLine;
    for (int32 mode : {VIEW_VANILLA, VIEW_CPP_TEXT}) {
        SCOPED_TRACE(mode);
        ViewBase &vb = canvas.Aim(doc.get(), mode);
        vb.tree = &huge;
        // Places within the first 250 bytes of their lines, where every place has an x of its own.
        const int32 middle = lastLine / 2 / HugeText::kLine * HugeText::kLine;
        for (int32 pos : {1, 2, 100, HugeText::kLine + 1, middle + 7, middle + 250, lastLine + 1,
                          lastLine + 50}) {
            float x, y;
            vb.Locate(x, y, pos);
            EXPECT_FLOAT_EQ(y, (float)((pos - 1) / HugeText::kLine) * canvas.lineHeight) << pos;
            testing::internal::CaptureStdout();
            EXPECT_EQ(vb.Place(x, y + canvas.lineHeight / 2), pos);
            // 31 halvings reach any place: the probe limit is never met.
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << pos;
        }
        EXPECT_EQ(vb.Place(0, 1e9f), huge.len - 1) << "below the last line";
    }
}

TEST(LayoutTest, PlaceInHexRows)
{
    auto doc = MakeDoc(std::string(20, 'q'));
    Canvas canvas(400, 100);
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HEX_DUMP);
    const float w = canvas.view->StringWidth("W");
    const float lh = canvas.lineHeight;
    const float x1 = 6 * w + 4;
    struct {
        const char *what;
        float x, y;
        int32 pos;
    } cases[] = {
        {"40 % into the first cell", x1 + 3 + w, lh / 2, 1},
        {"60 % into the first cell", x1 + 3 + 1.5f * w, lh / 2, 2},
        {"left of the digits on row 1", 2, 1.5f * lh, 9},
        {"right of row 1 gives its last byte", 1000, 1.5f * lh, 16},
        {"below the last row", 10, 10 * lh, doc->Size() - 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vb.Place(c.x, c.y), c.pos) << c.what;
}

TEST(LayoutTest, PlaceInHtmlStaysInTheText)
{
    auto doc = MakeDoc("<P>some text</P>");
    Canvas canvas(300, 100);
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HTML);
    for (float y : {-10.f, 0.f, 10.f, 500.f}) {
        int32 pos = vb.Place(50, y);
        EXPECT_GE(pos, 0);
        EXPECT_LT(pos, doc->Size());
    }
}

}  // namespace
