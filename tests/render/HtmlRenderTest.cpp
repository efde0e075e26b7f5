// The HTML preview: word flow, tags, fonts, link underline.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/interface/Font.h"
#include "support/RenderCanvas.h"

namespace {

float W(const char *text, float size, bool bold = false)
{
    BFont font(bold ? be_bold_font : be_plain_font);
    font.SetSize(size);
    return font.StringWidth(text);
}

float Space(float size, bool bold = false)
{
    return W(" ", size, bold);
}

struct Word {
    std::string text;
    float x;
    float baseline;
    float size;
    bool blue;
    uint16 face = 0;  // the bold and italic bits the word's font must have (and no others)
};

struct HtmlCase {
    const char *what;
    std::string html;
    std::vector<Word> words;
};

const rgb_color kBlue = {0, 0, 255, 255};

std::vector<HtmlCase> Cases()
{
    const float s15 = Space(15);
    const float helloEnd = 4 + W("Hello", 15) + s15;
    const float bigEnd = helloEnd + W("big", 15, true) + Space(15, true);
    const float worldEnd = bigEnd + W("world.", 15) + 2 * s15;
    const float headingY = 20;  // the break before the heading, at the first line height
    const float afterHeading = headingY + 1.3f * 21;
    return {
        {"bold run, two spaces after a full stop", "Hello <B>big</B> world. Next",
         {{"Hello", 4, 15, 15, false}, {"big", helloEnd, 15, 15, false, B_BOLD_FACE},
          {"world.", bigEnd, 15, 15, false}, {"Next", worldEnd, 15, 15, false}}},
        {"a heading on its own line", "<H1>Title</H1>text",
         {{"Title", 4, headingY + 21, 21, false}, {"text", 4, afterHeading + 15, 15, false}}},
        {"a closing heading with nothing pushed", "a</H2>b",
         {{"a", 4, 15, 15, false}, {"b", 4 + W("a", 15) + s15, 15, 15, false}}},
        {"a line break is 20 pixels", "a<BR>b<br>c",
         {{"a", 4, 15, 15, false}, {"b", 4, 35, 15, false}, {"c", 4, 55, 15, false}}},
        {"link words are blue, the rest black", "<A HREF=x>two words</A> after",
         {{"two", 4, 15, 15, true}, {"words", 4 + W("two", 15) + s15, 15, 15, true},
          {"after", 4 + W("two", 15) + s15 + W("words", 15) + s15, 15, 15, false}}},
        {"UTF-8 bytes count as spaces", "x\xC3\xA9y \xE2\x82\xAC",
         {{"x", 4, 15, 15, false}, {"y", 4 + W("x", 15) + s15, 15, 15, false}}},
        {"a comment is one swallowed tag", "a <!-- note --> b",
         {{"a", 4, 15, 15, false}, {"b", 4 + W("a", 15) + s15, 15, 15, false}}},
        {"a tag longer than 200 bytes is swallowed in pieces", "a <X" + std::string(250, 'z') + " q> b",
         {{"a", 4, 15, 15, false}, {"b", 4 + W("a", 15) + s15, 15, 15, false}}},
        {"only the first letter of a tag name is folded", "a<li>b<Li>c<lI>d<LI>e",
         {{"a", 4, 15, 15, false}, {"b", 4 + W("a", 15) + s15, 15, 15, false},
          {"c", 4 + W("a", 15) + W("b", 15) + 2 * s15, 15, 15, false}, {"d", 4, 19.5f + 15, 15, false},
          {"e", 4, 39 + 15, 15, false}}},
        {"paragraphs and table rows break", "a<P>b<tr>c</p>d",
         {{"a", 4, 15, 15, false}, {"b", 4, 19.5f + 15, 15, false}, {"c", 4, 39 + 15, 15, false},
          {"d", 4, 58.5f + 15, 15, false}}},
        {"headings one to five, then level six", "<H1>a</H1><H3>b</H3><H5>c</H5><H6>d</H6>",
         {{"a", 4, 20 + 21, 21, false},
          {"b", 4, 20 + 2 * 27.3f + 19, 19, false},
          {"c", 4, 20 + 2 * 27.3f + 2 * 24.7f + 17, 17, false},
          {"d", 4, 20 + 2 * 27.3f + 2 * 24.7f + 22.1f + 15, 15, false}}},
        {"nested headings restore the outer size", "<H2><H4>a</H4>b</H2>c",
         {{"a", 4, 40 + 18, 18, false}, {"b", 4, 40 + 23.4f + 20, 20, false},
          {"c", 4, 40 + 23.4f + 26 + 15, 15, false}}},
        {"entities are drawn as they stand", "a&amp;b", {{"a&amp;b", 4, 15, 15, false}}},
        // Spaces inside a tag belong to it: an attribute is never read as a tag of its own (VALIGN
        // would otherwise open a link).
        {"attributes stay inside their tag", "<TD VALIGN=TOP>cell", {{"cell", 4, 15, 15, false}}},
        // A tag that only begins like a known one is swallowed: <IMG> is no <I>, </HTML> closes no
        // heading.
        {"tags that only begin like a known one", "<IMG SRC=x>pic",
         {{"pic", 4, 15, 15, false}}},
        {"only </Hn> closes a heading", "<H2>a</HTML>b",
         {{"a", 4, 20 + 20, 20, false}, {"b", 4 + W("a", 20) + Space(20), 20 + 20, 20, false}}},
        // Italic is the style "Italic" of the font's family, which replaces the bold style.
        {"italic, also within bold", "<I>tilt</I><B><i>both</I></b>",
         {{"tilt", 4, 15, 15, false, B_ITALIC_FACE},
          {"both", 4 + W("tilt", 15) + s15, 15, 15, false, B_ITALIC_FACE}}},
    };
}

TEST(HtmlRenderTest, WordsTagsAndFonts)
{
    Canvas canvas(400, 300);
    for (const HtmlCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        auto doc = MakeDoc(c.html);
        canvas.Aim(doc.get(), VIEW_HTML);
        canvas.DrawAll();
        std::vector<view_trace_op> strings = canvas.Strings();
        ASSERT_EQ(strings.size(), c.words.size());
        for (size_t i = 0; i < strings.size(); i++) {
            const Word &w = c.words[i];
            EXPECT_EQ(strings[i].text, w.text);
            EXPECT_NEAR(strings[i].from.x, w.x, 0.01) << w.text;
            EXPECT_NEAR(strings[i].from.y, w.baseline, 0.01) << w.text;
            EXPECT_FLOAT_EQ(strings[i].fontSize, w.size) << w.text;
            EXPECT_EQ(strings[i].high, w.blue ? kBlue : B_COLOR_BLACK) << w.text;
            EXPECT_EQ(strings[i].fontFace & (B_BOLD_FACE | B_ITALIC_FACE), w.face) << w.text;
        }
    }
}

TEST(HtmlRenderTest, LinkUnderlineIsContinuous)
{
    auto doc = MakeDoc("<A HREF=x>two words</A> after");
    Canvas canvas(400, 100);
    canvas.Aim(doc.get(), VIEW_HTML);
    canvas.DrawAll();
    std::vector<view_trace_op> lines = canvas.Ops(view_trace_op::STROKE_LINE);
    ASSERT_EQ(lines.size(), 2u);
    const float two = W("two", 15);
    const float wordsEnd = 4 + W("two", 15) + Space(15) + W("words", 15);
    EXPECT_FLOAT_EQ(lines[0].from.x, 4);
    EXPECT_FLOAT_EQ(lines[0].to.x, 4 + two);
    // The second piece starts where the first ended, so the space is underlined too.
    EXPECT_FLOAT_EQ(lines[1].from.x, 4 + two);
    EXPECT_NEAR(lines[1].to.x, wordsEnd, 0.01);
    for (const view_trace_op &line : lines) {
        EXPECT_FLOAT_EQ(line.from.y, 16);
        EXPECT_FLOAT_EQ(line.to.y, 16);
        EXPECT_EQ(line.high, kBlue);
    }
    // By pixels: the underline row is blue under the gap between the words, white after them.
    const float gap = 4 + two + Space(15) / 2;
    EXPECT_EQ(canvas.Pixel(gap, 16), kBlue);
    EXPECT_EQ(canvas.Pixel(wordsEnd + Space(15) + 2, 16), B_COLOR_WHITE);
}

TEST(HtmlRenderTest, LinkAfterPlainWordsStartsItsOwnUnderline)
{
    // A second link on the same line: its underline begins at its own first word, so the plain word
    // between the links is not underlined.
    auto doc = MakeDoc("<A HREF=x>one</A> two <A HREF=y>three</A>");
    Canvas canvas(400, 100);
    canvas.Aim(doc.get(), VIEW_HTML);
    canvas.DrawAll();
    std::vector<view_trace_op> lines = canvas.Ops(view_trace_op::STROKE_LINE);
    ASSERT_EQ(lines.size(), 2u);
    const float three = 4 + W("one", 15) + Space(15) + W("two", 15) + Space(15);
    EXPECT_FLOAT_EQ(lines[0].from.x, 4);
    EXPECT_NEAR(lines[0].to.x, 4 + W("one", 15), 0.01);
    EXPECT_NEAR(lines[1].from.x, three, 0.01);
    EXPECT_NEAR(lines[1].to.x, three + W("three", 15), 0.01);
}

TEST(HtmlRenderTest, LinkOnTwoLinesStartsAFreshUnderline)
{
    // Wrapped link words: the underline of the second line starts at its own first word.
    auto doc = MakeDoc("<A HREF=x>aaaa bbbb</A>");
    Canvas canvas(400, 100);
    canvas.Aim(doc.get(), VIEW_HTML);
    canvas.renderer.viewWidth = 8 + W("aaaa", 15) + 2;
    canvas.DrawAll();
    std::vector<view_trace_op> lines = canvas.Ops(view_trace_op::STROKE_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[1].from.x, 4);
    EXPECT_NEAR(lines[1].from.y, 19.5f + 16, 0.01);
}

TEST(HtmlRenderTest, RuleAndBackground)
{
    auto doc = MakeDoc("<HR>below");
    Canvas canvas(200, 100);
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HTML);
    canvas.DrawAll();
    std::vector<view_trace_op> lines = canvas.Ops(view_trace_op::STROKE_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].from.x, 4);
    EXPECT_FLOAT_EQ(lines[0].to.x, vb.viewWidth - 4);
    EXPECT_FLOAT_EQ(lines[0].from.y, 20);
    EXPECT_EQ(canvas.Pixel(100, 20), B_COLOR_BLACK);
    EXPECT_EQ(canvas.Pixel(100, 22), B_COLOR_WHITE);
    EXPECT_EQ(canvas.Pixel(199, 99), B_COLOR_WHITE);
    std::vector<view_trace_op> strings = canvas.Strings();
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_FLOAT_EQ(strings[0].from.y, 24 + 15);
}

TEST(HtmlRenderTest, WrapsAtTheViewWidth)
{
    // A word must end inside the right margin of 4 pixels to stay on its line.
    const float oneTwo = 4 + W("one", 15) + Space(15) + W("two", 15);  // where "two" ends
    ASSERT_GT(W("three", 15), W("one", 15)) << "the cases assume that \"three\" never fits after \"two\"";
    struct {
        const char *what;
        float viewWidth;
        int32 lines[3];  // the line of "one", "two" and "three"
    } cases[] = {
        {"\"two\" ends a pixel short of the margin", oneTwo + 4 + 1, {0, 0, 1}},
        {"\"two\" ends within the margin", oneTwo + 2, {0, 1, 2}},
    };
    auto doc = MakeDoc("one two three");
    Canvas canvas(400, 100);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        canvas.Aim(doc.get(), VIEW_HTML);
        canvas.renderer.viewWidth = c.viewWidth;
        canvas.DrawAll();
        std::vector<view_trace_op> strings = canvas.Strings();
        ASSERT_EQ(strings.size(), 3u);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(strings[i].from.y, c.lines[i] * 19.5f + 15, 0.01) << strings[i].text;
            if (i == 0 || c.lines[i] != c.lines[i - 1]) {
                EXPECT_FLOAT_EQ(strings[i].from.x, 4) << strings[i].text;
            }
        }
    }
}

TEST(HtmlRenderTest, ScrolledSidewaysMovesWordsRulesAndUnderlines)
{
    auto doc = MakeDoc("<A HREF=x>link</A><HR>word");
    Canvas canvas(300, 100);
    ViewBase &vb = canvas.Aim(doc.get(), VIEW_HTML);
    canvas.DrawAll(10, 0);
    std::vector<view_trace_op> strings = canvas.Strings();
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_FLOAT_EQ(strings[0].from.x, 4 - 10);
    EXPECT_FLOAT_EQ(strings[1].from.x, 4 - 10);
    std::vector<view_trace_op> lines = canvas.Ops(view_trace_op::STROKE_LINE);
    ASSERT_EQ(lines.size(), 2u);  // the link's underline, then the rule
    EXPECT_FLOAT_EQ(lines[0].from.x, 4 - 10);
    EXPECT_NEAR(lines[0].to.x, 4 + W("link", 15) - 10, 0.01);
    EXPECT_FLOAT_EQ(lines[1].from.x, 4 - 10);
    EXPECT_FLOAT_EQ(lines[1].to.x, vb.viewWidth - 4 - 10);
}

TEST(HtmlRenderTest, ScrolledOriginDrawsOnlyReachableWords)
{
    std::string html;
    for (int i = 0; i < 30; i++)
        html += "w" + std::to_string(i) + "<BR>";
    auto doc = MakeDoc(html);
    Canvas canvas(300, 100);
    canvas.Aim(doc.get(), VIEW_HTML);
    // Lines are 20 apart; show the document from y = 200 in a rectangle 60 high.
    canvas.DrawRect(BRect(0, 0, 299, 59), 0, 200);
    std::vector<view_trace_op> strings = canvas.Strings();
    ASSERT_FALSE(strings.empty());
    // Words whose line (baseline + line height) cannot reach the top are measured, not drawn;
    // the layout stops once a line starts below the bottom.
    EXPECT_EQ(strings.front().text, "w9");
    EXPECT_EQ(strings.back().text, "w12");
    for (const view_trace_op &op : strings)
        EXPECT_FLOAT_EQ(op.from.y, std::stoi(op.text.substr(1)) * 20 + 15 - 200);
}

}  // namespace

namespace {

TEST(HtmlRenderTest, LongPageReadsEveryWordWhole)
{
    // Tens of kilobytes, so words and tags straddle every read-ahead boundary of the reader.
    std::string html;
    std::vector<std::string> words;
    for (int i = 0; i < 6000; i++) {
        words.push_back("w" + std::to_string(i * 7919 % 100000));
        html += words.back();
        html += i % 9 == 0 ? "<BR>" : i % 13 == 0 ? " <A HREF=\"a b c\">" : "  ";
    }
    auto doc = MakeDoc(html);
    ASSERT_GT(doc->Size(), 40000);
    Canvas canvas(300, 100);
    canvas.Aim(doc.get(), VIEW_HTML);
    canvas.DrawRect(BRect(0, 0, 299, 1e9f));
    std::vector<view_trace_op> strings = canvas.Strings();
    ASSERT_EQ(strings.size(), words.size());
    for (size_t i = 0; i < words.size(); i++)
        ASSERT_EQ(strings[i].text, words[i]) << i;
}

}  // namespace
