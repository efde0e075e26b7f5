// The text renderer: background and selection, the line walk, token colours, the cut at 200 bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "support/RenderCanvas.h"
#include "syntax/Schemes.h"
#include "syntax/Tokens.h"

namespace {

// Checks the text renderer by drawing small documents on a Canvas and reading the result in two
// ways: pixels for backgrounds, selection bands and tint, and the recorded string operations
// (text, position, mode, colours) for the walk over lines and tokens. A test builds a document,
// sets any selection, aims the canvas at it and draws; a change to the renderer itself, such as
// another scheme, goes between aiming and drawing. Expected places rest on two rules: text starts
// 4 pixels from the left, and line n, counted from 0, has its baseline at (n + 1) * lineHeight,
// both less the scroll origin. Widths are measured through the canvas's own view, so few
// expectations depend on a particular font.
bool SameRGB(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A word for the number i without digits (digits would be coloured as a number): "la", "lb", ...
std::string Name(int32 i)
{
    // Index 0 gives "laa" and index 39 gives "lbn" (39 / 26 is 1, 39 % 26 is 13). The second
    // letter leaves the alphabet from 676 on, far above the 40 lines used here.
    std::string name = "l";
    name += (char)('a' + i / 26);
    name += (char)('a' + i % 26);
    return name;
}

// count lines, each one word.
std::string Lines(int32 count)
{
    std::string text;
    for (int32 i = 0; i < count; i++) {
        text += Name(i);
        // The last line gets no line feed, so Lines(2) is "laa\nlab" and the document has exactly
        // count lines, with no empty one at the end.
        if (i + 1 < count)
            text += "\n";
    }
    return text;
}

// Whether px is the colour fg laid over bg with a coverage of at least minCoverage (anti-aliased
// glyph edges blend the two; small text may have no pixel fully covered).
bool Tinted(rgb_color px, rgb_color bg, rgb_color fg, float minCoverage)
{
    const int p[3] = {px.red, px.green, px.blue};
    const int b[3] = {bg.red, bg.green, bg.blue};
    const int f[3] = {fg.red, fg.green, fg.blue};
    int widest = 0;
    // The channel where the two colours differ most gives the coverage, since rounding disturbs
    // the quotient least there.
    for (int c = 1; c < 3; c++)
        if (abs(f[c] - b[c]) > abs(f[widest] - b[widest]))
            widest = c;
    // If even the widest channel is equal, fg and bg are the same colour: no tint could be told
    // from background, and the division below would be by zero.
    if (f[widest] == b[widest])
        return false;
    // With bg 0,0,0, fg 200,100,0 and px 100,50,0, red is the widest channel and the coverage is
    // 100 / 200 = 0.5. The other channels must then fit that same coverage.
    const float a = (float)(p[widest] - b[widest]) / (float)(f[widest] - b[widest]);
    if (a < minCoverage || a > 1.05f)
        return false;
    // Each channel may be off by up to 10 from the exact blend. A pixel tinted with another colour
    // can give a plausible coverage in the widest channel but is usually caught here by the other
    // two.
    for (int c = 0; c < 3; c++)
        if (fabsf(b[c] + a * (f[c] - b[c]) - p[c]) > 10)
            return false;
    return true;
}

// The walk over an empty document must not issue even an empty string. The background is sampled
// at every third pixel in both directions, and the first wrong one ends the test.
TEST(TextRenderTest, EmptyDocumentDrawsOnlyBackground)
{
    auto doc = MakeDoc("");
    Canvas canvas(120, 60);
    canvas.Aim(doc.get(), VIEW_CPP_TEXT);
    canvas.DrawAll();
    EXPECT_TRUE(canvas.Strings().empty());
    const rgb_color bg = canvas.renderer.scheme[PAL_BACKGROUND];
    for (int32 y = 0; y < canvas.height; y += 3)
        for (int32 x = 0; x < canvas.width; x += 3)
            ASSERT_TRUE(SameRGB(canvas.Pixel(x, y), bg)) << x << "," << y;
}

// Three lines of spaces, so that nothing but the bands is painted.
const std::string kBlank = std::string(30, ' ') + "\n" + std::string(30, ' ') + "\n" +
                           std::string(30, ' ') + "\n" + std::string(30, ' ');

// Probes pixels just inside and just outside each edge of the bands, then draws the same selection
// with its two ends swapped and demands an identical picture.
TEST(TextRenderTest, SelectionBands)
{
    Canvas canvas(400, 100);
    const float lh = canvas.lineHeight;
    const float gh = canvas.glyphHeight;
    const float space = canvas.view->StringWidth(" ");
    // The left edge of a byte's cell: the 4 pixel margin plus one space width for each byte before
    // it. This holds only because the text is nothing but spaces.
    auto xAt = [&](int32 byte) { return 4 + byte * space; };
    const rgb_color sel = canvas.renderer.scheme[PAL_SELECTION];
    const rgb_color bg = canvas.renderer.scheme[PAL_BACKGROUND];

    struct Probe {
        float x, y;
        bool selected;
    };
    // Lines and bytes count from 0, and toByte is the first byte no longer selected: for bytes 3
    // to 10 the pixel left of xAt(10) is selected and the one 2 to the right of it is not. When
    // the selection goes on to the next line, the band runs to the right edge, which the probes at
    // x = 390 check.
    struct Case {
        const char *what;
        int32 fromLine, fromByte, toLine, toByte;
        std::vector<Probe> probes;
    } cases[] = {
        {"within one line", 0, 3, 0, 10,
         {{xAt(3) + 1, 1, true}, {xAt(10) - 1, gh - 1, true}, {xAt(3) - 2, 2, false},
          {xAt(10) + 2, 2, false}, {xAt(5), 2 * lh - 1, false}, {390, 2, false},
          // The band is the glyph height tall, whatever the line pitch.
          {xAt(5), gh, true}, {xAt(5), gh + 1, false}}},
        {"over three lines", 0, 3, 2, 5,
         {{xAt(3) - 2, 2, false}, {xAt(3) + 1, 2, true}, {390, 2, true},
          {1, lh + lh / 2, true}, {390, lh + lh / 2, true},
          {1, 2 * lh + 2, true}, {xAt(5) - 1, 2 * lh + gh - 1, true}, {xAt(5) + 2, 2 * lh + 2, false},
          {xAt(5), 3 * lh + lh - 1, false},
          // Every line's band is the glyph height tall: the last line's ends gh below its top, and
          // the middle line's runs across the whole width down to gh below the middle line's top.
          {xAt(2), 2 * lh + gh, true}, {xAt(2), 2 * lh + gh + 1, false},
          {xAt(5) + 8, lh + gh, true}, {xAt(5) + 8, lh + gh + 1, false}}},
        {"over two lines", 1, 20, 2, 2,
         {{xAt(20) - 2, lh + 2, false}, {xAt(20) + 1, lh + 2, true}, {390, lh + 2, true},
          {1, 2 * lh + 2, true}, {xAt(2) + 2, 2 * lh + 2, false}, {xAt(5), 2, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32> pictures[2];
        for (int reversed = 0; reversed < 2; reversed++) {
            // The document lives for one pass only, so the canvas has to be aimed again at the new
            // one before each drawing.
            auto doc = MakeDoc(kBlank);
            int32 from = PosOf(kBlank, c.fromLine, c.fromByte);
            int32 to = PosOf(kBlank, c.toLine, c.toByte);
            // The reversed pass puts the start place after the end place; the renderer has to
            // order them itself.
            doc->MoveTo(Buff::kSelStart, reversed ? to : from);
            doc->MoveTo(Buff::kSelEnd, reversed ? from : to);
            canvas.Aim(doc.get(), VIEW_CPP_TEXT);
            canvas.DrawAll();
            for (const Probe &p : c.probes) {
                rgb_color got = canvas.Pixel(p.x, p.y);
                EXPECT_TRUE(SameRGB(got, p.selected ? sel : bg))
                    << "at " << p.x << "," << p.y << (reversed ? " reversed" : "") << " got "
                    << (int)got.red << "," << (int)got.green << "," << (int)got.blue;
            }
            // The probes look at a few points only. Keeping every pixel, packed as 0x00RRGGBB,
            // lets the two directions be compared over the whole canvas.
            for (int32 y = 0; y < canvas.height; y++)
                for (int32 x = 0; x < canvas.width; x++) {
                    rgb_color px = canvas.Pixel(x, y);
                    pictures[reversed].push_back((uint32)px.red << 16 | px.green << 8 | px.blue);
                }
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "reversed places paint another band";
    }
}

TEST(TextRenderTest, BandsAndBackgroundStayInsideTheRectangle)
{
    // A selection over three lines, drawn in a rectangle that cuts through it: the bands run far to
    // the right and the middle one from the left edge, yet no pixel outside the rectangle changes.
    Canvas canvas(200, 80);
    const float lh = canvas.lineHeight;
    // A colour meant to differ from both the selection and the background, so that a pixel the
    // renderer has not touched can be recognised.
    const rgb_color marker = make_color(1, 2, 3);
    const rgb_color sel = canvas.renderer.scheme[PAL_SELECTION];
    const rgb_color bg = canvas.renderer.scheme[PAL_BACKGROUND];
    auto doc = MakeDoc(kBlank);
    doc->MoveTo(Buff::kSelStart, PosOf(kBlank, 0, 3));
    doc->MoveTo(Buff::kSelEnd, PosOf(kBlank, 2, 5));
    canvas.Aim(doc.get(), VIEW_CPP_TEXT);
    canvas.view->SetHighColor(marker);
    // The marker must cover the canvas before the renderer draws: outside the rectangle it has to
    // survive, inside it has to be gone.
    canvas.view->FillRect(canvas.view->Bounds());
    const BRect rect(30, 5, 90, 2 * lh + 5);
    canvas.DrawRect(rect);
    int32 selected = 0, unselected = 0;
    for (int32 y = 0; y < canvas.height; y++)
        for (int32 x = 0; x < canvas.width; x++) {
            const rgb_color px = canvas.Pixel(x, y);
            if (!rect.Contains(BPoint(x, y))) {
                ASSERT_TRUE(SameRGB(px, marker)) << "painted outside at " << x << "," << y;
            } else if (SameRGB(px, sel)) {
                selected++;
            } else {
                // A pixel that is neither outside nor selected must be background. One still in
                // the marker colour ends up here and fails as unpainted.
                ASSERT_TRUE(SameRGB(px, bg)) << "unpainted inside at " << x << "," << y;
                unselected++;
            }
        }
    // Both kinds must occur inside the rectangle, or the test would pass without a band edge ever
    // having been cut.
    EXPECT_GT(selected, 0);
    EXPECT_GT(unselected, 0);
}

TEST(TextRenderTest, EqualOrUnsetSelectionPlacesMeanNoSelection)
{
    Canvas canvas(200, 60);
    const rgb_color bg = canvas.renderer.scheme[PAL_BACKGROUND];
    // Pass 0 puts both ends at byte 5, pass 1 sets only the start, and pass 2 sets neither.
    for (int which = 0; which < 3; which++) {
        auto doc = MakeDoc(kBlank);
        if (which == 0) {
            doc->MoveTo(Buff::kSelStart, 5);
            doc->MoveTo(Buff::kSelEnd, 5);
        } else if (which == 1) {
            doc->MoveTo(Buff::kSelStart, 5);  // the other end is unset
        }
        canvas.Aim(doc.get(), VIEW_CPP_TEXT);
        canvas.DrawAll();
        for (int32 y = 0; y < canvas.height; y += 2)
            for (int32 x = 0; x < canvas.width; x += 2)
                ASSERT_TRUE(SameRGB(canvas.Pixel(x, y), bg)) << which << " at " << x << "," << y;
    }
}

// Checks the drawing mode and low colour recorded for each line's string. Near a selection end the
// text is drawn with B_OP_OVER, which leaves what is already painted behind the glyphs; further
// away B_OP_COPY is used with the low colour of the band or the background.
TEST(TextRenderTest, LinesTouchedBySelectionEndsBlend)
{
    const std::string text = Lines(12);
    auto doc = MakeDoc(text);
    doc->MoveTo(Buff::kSelStart, PosOf(text, 1, 2));
    doc->MoveTo(Buff::kSelEnd, PosOf(text, 6, 2));
    Canvas canvas(200, 200);
    canvas.Aim(doc.get(), VIEW_CPP_TEXT);
    canvas.DrawAll();
    const rgb_color *scheme = canvas.renderer.scheme;
    struct {
        int32 line;
        drawing_mode mode;
        int32 low;
    } cases[] = {
        // A selection end blends the line above its own, its own and the one below.
        {0, B_OP_OVER, PAL_BACKGROUND},
        {1, B_OP_OVER, PAL_SELECTION},    // the selection starts here
        {2, B_OP_OVER, PAL_SELECTION},
        {3, B_OP_COPY, PAL_SELECTION},    // wholly inside
        {5, B_OP_OVER, PAL_SELECTION},
        {6, B_OP_OVER, PAL_SELECTION},    // the selection ends here
        {7, B_OP_OVER, PAL_BACKGROUND},
        {8, B_OP_COPY, PAL_BACKGROUND},
        {10, B_OP_COPY, PAL_BACKGROUND},  // wholly outside
    };
    std::vector<view_trace_op> strings = canvas.Strings();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        bool found = false;
        for (const view_trace_op &op : strings) {
            if (op.text != Name(c.line))
                continue;
            found = true;
            EXPECT_EQ(op.mode, c.mode);
            EXPECT_TRUE(SameRGB(op.low, scheme[c.low]));
        }
        // Without this a line that was never drawn would pass, as no operation would have been
        // compared.
        EXPECT_TRUE(found);
    }
}

TEST(TextRenderTest, OnlyLinesNearTheRectangleAreDrawn)
{
    const std::string text = Lines(40);
    auto doc = MakeDoc(text);
    Canvas canvas(200, 300);
    const float lh = canvas.lineHeight;
    struct {
        const char *what;
        float ox, oy;
        BRect rect;
        std::vector<std::string> lines;
        float firstBaseline;
    } cases[] = {
        {"top of the document", 0, 0, BRect(0, 0, 199, lh - 1), {Name(0)}, lh},
        {"rect within the view", 0, 0, BRect(0, 5 * lh, 199, 7 * lh - 1), {Name(4), Name(5), Name(6)},
         5 * lh},
        {"scrolled origin", 0, 3 * lh, BRect(0, 2 * lh, 199, 4 * lh - 1), {Name(4), Name(5), Name(6)},
         2 * lh},
        {"scrolled sideways", 8, 0, BRect(0, 0, 199, 2 * lh - 1), {Name(0), Name(1)}, lh},
        {"past the last line", 0, 0, BRect(0, 38 * lh, 199, 45 * lh), {Name(37), Name(38), Name(39)},
         38 * lh},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        canvas.Aim(doc.get(), VIEW_CPP_TEXT);
        canvas.DrawRect(c.rect, c.ox, c.oy);
        std::vector<view_trace_op> strings = canvas.Strings();
        // The exact count also shows that no empty string is recorded, and it guards the indexing
        // below.
        ASSERT_EQ(strings.size(), c.lines.size());
        for (size_t i = 0; i < strings.size(); i++) {
            EXPECT_EQ(strings[i].text, c.lines[i]);
            EXPECT_FLOAT_EQ(strings[i].from.y, c.firstBaseline + i * lh);
            EXPECT_FLOAT_EQ(strings[i].from.x, 4 - c.ox);
        }
    }
}

TEST(TextRenderTest, TokensLeftOrRightOfTheRectangleAreSkipped)
{
    const std::string line = "x = y - z";
    auto doc = MakeDoc(line);
    Canvas canvas(300, 40);
    // The width of everything before the "-", which therefore starts at 4 + w. The last case
    // begins its rectangle one pixel further right: " y " has ended by then, while "-" still
    // reaches in and must be drawn whole.
    const float w = canvas.view->StringWidth("x = y ");
    struct {
        const char *what;
        // In the narrow case the rectangle ends at x = 6, just after the text's start at 4, and
        // the "=" following "x " is still expected; only the tokens after it are left out.
        BRect rect;
        std::vector<std::string> drawn;
    } cases[] = {
        {"whole line", BRect(0, 0, 299, 39), {"x ", "=", " y ", "-", " z"}},
        {"narrow at the left", BRect(0, 0, 6, 39), {"x ", "="}},
        {"right part only", BRect(4 + w + 1, 0, 299, 39), {"-", " z"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        canvas.Aim(doc.get(), VIEW_CPP_TEXT);
        canvas.DrawRect(c.rect);
        std::vector<std::string> drawn;
        for (const view_trace_op &op : canvas.Strings())
            drawn.push_back(op.text);
        EXPECT_EQ(drawn, c.drawn);
    }
}

// One expected string: its text as drawn, after tabs and control bytes have been dealt with, and
// its token class, which is also the index of its colour in the scheme.
struct Span {
    std::string text;
    int32 cls;
};

// Compares the strings on one baseline with the expected spans, in order. Each span must start
// where the widths of those before it end, so a lost, split or wrongly measured token shows up as
// a shift. A wrong count leaves only this helper, and the caller goes on with its next line.
void ExpectSpans(Canvas &canvas, const std::vector<view_trace_op> &strings, float baseline,
                 const std::vector<Span> &spans)
{
    std::vector<view_trace_op> line;
    for (const view_trace_op &op : strings)
        if (op.from.y == baseline)
            line.push_back(op);
    ASSERT_EQ(line.size(), spans.size());
    float x = 4;
    for (size_t i = 0; i < spans.size(); i++) {
        EXPECT_EQ(line[i].text, spans[i].text);
        EXPECT_TRUE(SameRGB(line[i].high, canvas.renderer.scheme[spans[i].cls]))
            << "'" << spans[i].text << "' not in entry " << spans[i].cls;
        EXPECT_FLOAT_EQ(line[i].from.x, x);
        x += canvas.view->StringWidth(spans[i].text.c_str());
    }
}

TEST(TextRenderTest, LineRulesAndTokenColours)
{
    // The cases become consecutive lines of one document, so their order counts: "next" has to
    // follow the unclosed comment. They also share the 300 pixel height of the canvas; a case that
    // falls below it would have no strings and fail on the count. As for the rules, one or three
    // leading ">" are odd and two are even, but after a space ">" is a plain operator. A tab is
    // drawn as four spaces and a control byte is left out.
    struct {
        const char *line;
        std::vector<Span> spans;
    } cases[] = {
        {"# note", {{"# note", TOK_PREPROC}}},
        {"#", {{"#", TOK_PREPROC}}},
        {"> quoted", {{"> quoted", TOK_QUOTE_ODD}}},
        {">> quoted", {{">> quoted", TOK_QUOTE_EVEN}}},
        {">>> quoted", {{">>> quoted", TOK_QUOTE_ODD}}},
        {" > x", {{" ", TOK_PLAIN}, {">", TOK_OPERATOR}, {" x", TOK_PLAIN}}},
        {"/* open", {{"/* open", TOK_COMMENT}}},
        {"next", {{"next", TOK_PLAIN}}},  // not carried on from the comment above
        {"a\tb", {{"a    b", TOK_PLAIN}}},
        {"s = \"str\";", {{"s ", TOK_PLAIN}, {"=", TOK_OPERATOR}, {" ", TOK_PLAIN},
                          {"\"str\"", TOK_STRING}, {";", TOK_OPERATOR}}},
        {"n = 42 // c", {{"n ", TOK_PLAIN}, {"=", TOK_OPERATOR}, {" ", TOK_PLAIN},
                         {"42", TOK_INTEGER}, {" ", TOK_PLAIN}, {"// c", TOK_COMMENT}}},
        {"\x01z", {{"z", TOK_PLAIN}}},
        {"int x;", {{"int", TOK_KEYWORD}, {" x", TOK_PLAIN}, {";", TOK_OPERATOR}}},
        {"#include <x>", {{"#include", TOK_KEYWORD}, {" ", TOK_PLAIN}, {"<", TOK_OPERATOR},
                          {"x", TOK_PLAIN}, {">", TOK_OPERATOR}}},
        {"#define X", {{"#define", TOK_KEYWORD}, {" X", TOK_PLAIN}}},
        {"#line 5", {{"#line 5", TOK_PREPROC}}},  // its first word is not listed
        {"<B>bold</B>", {{"<B>", TOK_TAG_OPEN}, {"bold", TOK_PLAIN}, {"</B>", TOK_TAG_CLOSE}}},
    };
    std::string text;
    for (const auto &c : cases)
        text += std::string(c.line) + "\n";
    text += "\x01\x02\n";  // a line with nothing to show
    auto doc = MakeDoc(text);
    Canvas canvas(400, 300);
    canvas.Aim(doc.get(), VIEW_CPP_TEXT);
    // The token loop stops at the end of every line, the empty first pass and the line of control
    // bytes included, without asking the classifier about an empty rest (which it would report).
    testing::internal::CaptureStdout();
    canvas.DrawAll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::vector<view_trace_op> strings = canvas.Strings();
    int32 line = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ExpectSpans(canvas, strings, (line + 1) * canvas.lineHeight, c.spans);
        line++;
    }
}

TEST(TextRenderTest, ColoursByPixels)
{
    // The glyphs of a span are tinted with its own colour only; right of the text is background.
    const std::string text = "# note\n>> quoted\nplain words\nint x;";
    auto doc = MakeDoc(text);
    Canvas canvas(200, 80);
    canvas.Aim(doc.get(), VIEW_CPP_TEXT);
    canvas.DrawAll();
    const rgb_color *scheme = canvas.renderer.scheme;
    const rgb_color bg = scheme[PAL_BACKGROUND];
    // otherCls is the colour the span would be likely to take if its rule failed, such as the
    // operator colour for a quoted line starting with ">". Cases on the same line must stand
    // together and in document order, because the loop below finds the line number by counting
    // changes of text.
    struct {
        const char *line;
        int32 from, to;  // the span's bytes
        int32 cls;
        int32 otherCls;  // a colour that must not appear in the span
    } cases[] = {
        {"# note", 0, 6, TOK_PREPROC, TOK_PLAIN},
        {">> quoted", 0, 9, TOK_QUOTE_EVEN, TOK_OPERATOR},
        {"plain words", 0, 11, TOK_PLAIN, TOK_PREPROC},
        {"int x;", 0, 3, TOK_KEYWORD, TOK_PLAIN},
        {"int x;", 4, 5, TOK_PLAIN, TOK_KEYWORD},
    };
    int32 line = 0;
    const char *previous = cases[0].line;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line).substr(c.from, c.to - c.from));
        if (strcmp(previous, c.line) != 0)
            line++;
        previous = c.line;
        // The span's edges come from the width of the line up to each byte: in "int x;" the bytes
        // 4 to 5 cover the "x" alone.
        const float left = 4 + canvas.view->StringWidth(c.line, c.from);
        const float right = 4 + canvas.view->StringWidth(c.line, c.to);
        const float end = 4 + canvas.view->StringWidth(c.line);
        int32 own = 0, other = 0;
        // Rows of the line above its baseline, clear of the descenders of the line above.
        for (int32 y = (int32)(line * canvas.lineHeight) + 4; y < (int32)((line + 1) * canvas.lineHeight); y++)
            for (int32 x = 0; x < canvas.width; x++) {
                rgb_color px = canvas.Pixel(x, y);
                // One pixel of slack past the measured end allows for an anti-aliased edge of the
                // last glyph.
                if (x > end + 1) {
                    EXPECT_TRUE(SameRGB(px, bg)) << x << "," << y;
                } else if (x >= left && x < right) {
                    // Pixels under half coverage are counted for neither colour, as faint edges of
                    // different colours look alike.
                    if (Tinted(px, bg, scheme[c.cls], 0.5f))
                        own++;
                    else if (Tinted(px, bg, scheme[c.otherCls], 0.5f))
                        other++;
                }
            }
        EXPECT_GT(own, 3);
        EXPECT_EQ(other, 0);
    }
}

TEST(TextRenderTest, LongLineIsCutAt200Bytes)
{
    std::string line;
    // Five bytes at a time reach exactly 300, so the cut at 200 falls after the 40th "word ".
    while (line.size() < 300)
        line += "word ";
    auto doc = MakeDoc(line + "\nnext");
    Canvas canvas(300, 60);
    for (int32 mode : {VIEW_CPP_TEXT, VIEW_VANILLA}) {
        SCOPED_TRACE(mode);
        canvas.Aim(doc.get(), mode);
        canvas.DrawAll();
        bool found = false;
        for (const view_trace_op &op : canvas.Strings()) {
            // Leaves out the line "next" and, in the vanilla mode, the line feed drawn at baseline
            // 0. Every string left must equal the first 200 bytes, so drawing the remainder as a
            // second string would fail too.
            if (op.from.y != canvas.lineHeight)
                continue;
            found = true;
            EXPECT_EQ(op.text, line.substr(0, 200));
        }
        EXPECT_TRUE(found);
    }
}

// In this mode tabs and control bytes stay in the string, and so does the line feed. The last line
// is drawn with one as well, although the document does not end in a line feed.
TEST(TextRenderTest, VanillaDrawsBytesAsTheyAreInWhite)
{
    auto doc = MakeDoc("a\tb\x01\nsecond");
    Canvas canvas(300, 60);
    canvas.Aim(doc.get(), VIEW_VANILLA);
    canvas.DrawAll();
    std::vector<view_trace_op> strings = canvas.Strings();
    ASSERT_GE(strings.size(), 3u);
    // The first pass draws the leading line feed alone, on the baseline above the first line.
    EXPECT_EQ(strings[0].text, "\n");
    EXPECT_FLOAT_EQ(strings[0].from.y, 0);
    EXPECT_EQ(strings[1].text, "a\tb\x01\n");
    EXPECT_FLOAT_EQ(strings[1].from.y, canvas.lineHeight);
    EXPECT_EQ(strings[2].text, "second\n");
    for (const view_trace_op &op : strings)
        EXPECT_TRUE(SameRGB(op.high, B_COLOR_WHITE));
}

TEST(TextRenderTest, WithoutASchemeTheDarkOneIsUsed)
{
    auto doc = MakeDoc("int x;");
    Canvas canvas(120, 40);
    for (int32 mode : {VIEW_CPP_TEXT, VIEW_VANILLA}) {
        SCOPED_TRACE(mode);
        canvas.Aim(doc.get(), mode);
        // Cleared after aiming and in both passes, so the second mode cannot succeed on the scheme
        // that the first drawing stored.
        canvas.renderer.scheme = nullptr;
        canvas.DrawAll();
        // The fallback is kept in the renderer, not just used for one drawing. The pixel checked
        // next lies in the bottom right corner, clear of the text.
        EXPECT_EQ(canvas.renderer.scheme, schemetab[SCHEME_DARK]);
        EXPECT_TRUE(SameRGB(canvas.Pixel(110, 30), schemetab[SCHEME_DARK][PAL_BACKGROUND]));
        EXPECT_FALSE(canvas.Strings().empty());
    }
}

TEST(TextRenderTest, VanillaTextStaysReadableOnALightBackground)
{
    // White on the Light scheme's white background would show nothing: there the text is black.
    auto doc = MakeDoc("words");
    Canvas canvas(200, 40);
    struct {
        int32 scheme;
        rgb_color ink;
    } cases[] = {{SCHEME_DARK, B_COLOR_WHITE}, {SCHEME_LIGHT, B_COLOR_BLACK}};
    for (const auto &c : cases) {
        canvas.Aim(doc.get(), VIEW_VANILLA);
        canvas.renderer.scheme = schemetab[c.scheme];
        canvas.DrawAll();
        std::vector<view_trace_op> strings = canvas.Strings();
        // The line feed of the first pass and the one line of text; strings[1] is the text.
        ASSERT_EQ(strings.size(), 2u);
        EXPECT_TRUE(SameRGB(strings[1].high, c.ink)) << "scheme " << c.scheme;
        int32 inked = 0;
        for (int32 y = 0; y < (int32)canvas.lineHeight; y++)
            for (int32 x = 0; x < 60; x++)
                if (Tinted(canvas.Pixel(x, y), schemetab[c.scheme][PAL_BACKGROUND], c.ink, 0.5f))
                    inked++;
        EXPECT_GT(inked, 10) << "scheme " << c.scheme;
    }
}

}  // namespace
