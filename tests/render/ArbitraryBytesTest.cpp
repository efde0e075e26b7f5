// Every renderer and the hit testing over documents of any bytes: empty, only line breaks, one very
// long line, random bytes. Whatever the text, nothing is read beyond the document or a working
// buffer (the sanitizer builds see that), every drawn byte is one of the document's own, and the
// answers stay within the text.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/HugeText.h"
#include "support/RenderCanvas.h"

namespace {

struct Sample {
    const char *what;
    std::string text;
};

std::string RandomBytes(uint32 seed, size_t size)
{
    // Weighted toward the bytes the renderers treat specially: breaks, tabs, control bytes, UTF-8
    // lead and continuation bytes, and the characters of tags, quotes, comments and preprocessor
    // lines.
    static const char kSpecial[] = "\n\r\t\x01\x1f\x7f\x80\xbf\xc3\xe2\xff<>/!-#\"'*\\ .=&;";
    std::mt19937 random(seed);
    std::string text;
    for (size_t i = 0; i < size; i++) {
        uint32 r = random();
        text += (r & 1) ? (char)(r >> 8) : kSpecial[(r >> 8) % (sizeof kSpecial - 1)];
    }
    return text;
}

std::vector<Sample> Samples()
{
    std::string nul(40, 'a');
    nul[3] = '\0';
    nul[20] = '\0';
    return {
        {"empty", ""},
        {"only line feeds", std::string(60, '\n')},
        {"only carriage returns and line feeds", "\r\n\r\n\r\r\n\n"},
        {"one very long line", std::string(5000, 'x')},
        {"a long line of tabs", std::string(400, '\t') + "\nend"},
        {"a long tag with no end", "<A " + std::string(3000, 'h')},
        {"a long quoted line", std::string(600, '>') + "\n#" + std::string(600, '#')},
        {"NUL bytes", nul},
        {"random bytes 1", RandomBytes(1, 3000)},
        {"random bytes 2", RandomBytes(2, 3000)},
        {"random bytes 3", RandomBytes(3, 700)},
    };
}

// The document's bytes as the given mode draws them: C++ Text drops control bytes and expands tabs.
std::string Shown(const std::string &text, int32 mode)
{
    std::string all = "\n" + text + "\n";
    if (mode != VIEW_CPP_TEXT)
        return all;
    std::string out(all.size() * 4, '\0');
    out.resize(ViewBase::MassageTxt(all.data(), (int32)all.size(), out.data()));
    return out;
}

// Whether bytes is part of the document's user text shown in the mode.
bool FromTheDocument(const std::string &bytes, const std::string &shown)
{
    return shown.find(bytes) != std::string::npos;
}

TEST(ArbitraryBytesTest, RenderersDrawOnlyTheDocumentsBytes)
{
    Canvas canvas(240, 160);
    const float lh = canvas.lineHeight;
    struct View {
        BRect rect;
        float ox, oy;
    } views[] = {
        {BRect(0, 0, 239, 159), 0, 0},
        {BRect(0, 0, 239, 159), -30, -3 * lh},   // shown from above and left of the document
        {BRect(10, 5, 50, 30), 0, 4 * lh},      // a small rectangle inside the view
        {BRect(0, 0, 239, 159), 20000, 0},      // far to the right
        {BRect(0, 0, 239, 159), 0, 1e6f},       // far below the end
        {BRect(0, 0, 239, 4000), 0, 0},         // taller than the bitmap: every line
    };
    for (const Sample &sample : Samples()) {
        SCOPED_TRACE(sample.what);
        auto doc = MakeDoc(sample.text);
        for (int32 mode : {VIEW_HEX_DUMP, VIEW_VANILLA, VIEW_CPP_TEXT, VIEW_HTML}) {
            SCOPED_TRACE(mode);
            const std::string shown = Shown(sample.text, mode);
            for (const View &v : views) {
                canvas.Aim(doc.get(), mode);
                canvas.DrawRect(v.rect, v.ox, v.oy);
                for (const view_trace_op &op : canvas.Strings()) {
                    if (mode == VIEW_HEX_DUMP) {
                        // Labels and digits are hexadecimal; the character column right of the
                        // second dividing line has one byte of the text a cell.
                        const float w = canvas.view->StringWidth("W");
                        if (op.from.x > 6 * w + 4 + 2 + 8 * 2.5f * w - v.ox) {
                            // (a NUL byte is drawn as nothing at all)
                            EXPECT_LE(op.text.size(), 1u);
                            EXPECT_TRUE(FromTheDocument(op.text, shown));
                        } else {
                            EXPECT_EQ(op.text.find_first_not_of("0123456789ABCDEF"), std::string::npos)
                                << op.text;
                        }
                        continue;
                    }
                    EXPECT_TRUE(FromTheDocument(op.text, shown)) << op.text.size() << " bytes";
                    EXPECT_LE(op.text.size(), 200u * (mode == VIEW_CPP_TEXT ? 4 : 1));
                    if (mode == VIEW_HTML) {
                        for (char c : op.text)
                            EXPECT_TRUE((signed char)c > 32) << "a byte that is no part of a word";
                    }
                }
            }
        }
    }
}

TEST(ArbitraryBytesTest, HitTestingStaysWithinTheText)
{
    Canvas canvas(240, 160);
    const float lh = canvas.lineHeight;
    for (const Sample &sample : Samples()) {
        SCOPED_TRACE(sample.what);
        auto doc = MakeDoc(sample.text);
        const int32 len = doc->Size();
        int32 lines = 0;
        for (char c : sample.text)
            lines += c == '\n' || c == '\r';
        for (int32 mode : {VIEW_HEX_DUMP, VIEW_VANILLA, VIEW_CPP_TEXT, VIEW_HTML}) {
            SCOPED_TRACE(mode);
            ViewBase &vb = canvas.Aim(doc.get(), mode);
            for (int32 pos = -3; pos < len + 3; pos++) {
                float x = NAN, y = NAN;
                vb.Locate(x, y, pos);
                ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << pos;
                int32 column = -1, line = -2;
                vb.Locate2(column, line, pos);
                ASSERT_GE(column, 0) << pos;
                // 200 bytes' worth: a tab counts four in C++ Text.
                ASSERT_LE(column, mode == VIEW_CPP_TEXT ? 4 * 200 : 200) << pos;
                if (pos >= 1 && pos < len) {
                    ASSERT_GE(line, 0) << pos;
                    ASSERT_LE(line, lines) << pos;
                    if (mode == VIEW_VANILLA || mode == VIEW_CPP_TEXT) {
                        ASSERT_GE(x, 4) << pos;
                        ASSERT_FLOAT_EQ(y, line * lh) << pos;
                    }
                }
            }
            for (float py = -2 * lh; py < (float)(lines + 3) * lh; py += lh / 3)
                for (float px : {-10.f, 0.f, 4.f, 30.f, 117.f, 5000.f}) {
                    int32 pos = vb.Place(px, py);
                    ASSERT_GE(pos, 0) << px << "," << py;
                    ASSERT_LT(pos, len) << px << "," << py;
                }
        }
    }
}

TEST(ArbitraryBytesTest, NothingIsDrawnWithoutMetricsTextOrArea)
{
    // The line walks divide by the line pitch, so a renderer not yet given one draws nothing (the
    // HTML preview has a pitch of its own); neither does one without a document or given an empty
    // rectangle.
    auto doc = MakeDoc("int x;\n<B>bold</B>\n\tmore");
    Canvas canvas(120, 60);
    const BRect all = canvas.view->Bounds();
    const std::vector<int32> lined = {VIEW_HEX_DUMP, VIEW_VANILLA, VIEW_CPP_TEXT};
    const std::vector<int32> every = {VIEW_HEX_DUMP, VIEW_VANILLA, VIEW_CPP_TEXT, VIEW_HTML};
    struct {
        const char *what;
        bool document;
        float lineHeight;
        BRect rect;
        std::vector<int32> modes;
    } cases[] = {
        {"no line pitch", true, 0, all, lined},
        {"a negative line pitch", true, -canvas.lineHeight, all, lined},
        {"a line pitch that is no number", true, NAN, all, lined},
        {"no document", false, canvas.lineHeight, all, every},
        {"an empty rectangle", true, canvas.lineHeight, BRect(0, 0, -1, -1), every},
        {"a rectangle upside down", true, canvas.lineHeight, BRect(0, 40, 119, 10), every},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int32 mode : c.modes) {
            SCOPED_TRACE(mode);
            canvas.renderer.mode = mode;
            canvas.renderer.Target(canvas.view, c.lineHeight, canvas.glyphHeight, 119,
                                   c.document ? doc.get() : nullptr);
            canvas.view->SetTracing(true);
            canvas.view->ClearTrace();
            canvas.renderer.Draw(c.rect, 0, 0);
            EXPECT_TRUE(canvas.view->Trace().empty()) << canvas.view->Trace().size() << " drawing calls";
        }
    }
}

// A text tree that has a length but answers no bytes when they are fetched.
class SilentText : public HugeText {
public:
    SilentText()
    {
        len = 3000;
        lines = 1;
    }
    int32 Fetch(char *, int32, int32) const override { return 0; }
};

TEST(ArbitraryBytesTest, ATreeAnsweringNoBytes)
{
    // Every renderer comes to an end and draws no byte it was not given; the hex dump still labels
    // its rows, and hit testing stays within the text.
    auto doc = MakeDoc("");
    SilentText silent;
    Canvas canvas(240, 160);
    const float x1 = 6 * canvas.view->StringWidth("W") + 4;
    for (int32 mode : {VIEW_HEX_DUMP, VIEW_VANILLA, VIEW_CPP_TEXT, VIEW_HTML}) {
        SCOPED_TRACE(mode);
        ViewBase &vb = canvas.Aim(doc.get(), mode);
        vb.tree = &silent;
        canvas.DrawAll();
        for (const view_trace_op &op : canvas.Strings()) {
            EXPECT_EQ(mode, VIEW_HEX_DUMP) << "drew \"" << op.text << '"';
            EXPECT_LT(op.from.x, x1) << "a cell of the hex dump: \"" << op.text << '"';
        }
        for (float y : {-10.f, 0.f, 30.f, 500.f}) {
            const int32 pos = vb.Place(50, y);
            EXPECT_GE(pos, 0);
            EXPECT_LT(pos, silent.len);
        }
    }
}

}  // namespace
