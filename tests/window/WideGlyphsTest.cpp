// Characters the editing view's monospaced font lacks (Han, colour emoji) on a line beside ASCII:
// drawn inside the cells their width gives them (the emoji in colour), and the caret and clicks
// land on their edges, so that the columns after them stay where they belong.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/interface/InterfaceDefs.h"
#include "tests/support/FontInstalled.h"
#include "kit/interface/WindowFields.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "support/WindowFixture.h"
#include "window/FFont.h"
#include "tests/support/window/WindowHarness.h"

using namespace window_test;

namespace {

const std::string kHan = "\xE4\xB8\xAD";           // U+4E2D
const std::string kSmile = "\xF0\x9F\x98\x80";     // U+1F600
// The line, and the byte offset of each character's start (and of the line's end).
const std::string kLine = "a" + kHan + "b" + kSmile + "c";
const std::vector<int32> kStarts = {0, 1, 4, 5, 9, 10};

class WideGlyphs : public testing::Test {
protected:
    void SetUp() override
    {
        if (!FontInstalled("4e2d") || !FontInstalled("1f600"))
            GTEST_SKIP() << "no installed font has U+4E2D or U+1F600 "
                            "(fonts-droid-fallback, fonts-noto-color-emoji)";
        doc = NewDoc((kLine + "\nsecond line\n").c_str());
        win = NewWindow(doc);
        ASSERT_TRUE(win->Sync());
        // The monospaced font a programmer picks, sent as the Font menu's items send it.
        FFont mono;
        ASSERT_EQ(mono.SetFamilyAndStyle("DejaVu Sans Mono", nullptr), B_OK);
        mono.SetSize(14);
        mono.SetMask(B_FONT_FAMILY_AND_STYLE | B_FONT_SIZE);
        BMessage change(MSG_FONT);
        AddMessageFont(&change, FIELD_FONT, &mono);
        win->PostMessage(&change);
        ASSERT_TRUE(win->Sync());
        ASSERT_TRUE(win->Sync());
        win->Lock();
        font_family family;
        win->editView->font.GetFamilyAndStyle(&family, nullptr);
        win->Unlock();
        ASSERT_STREQ(family, "DejaVu Sans Mono");
        doc->inbox.TakeAll();
    }
    void TearDown() override
    {
        if (win != nullptr)
            EndWindow(win);
        if (doc != nullptr)
            EndDoc(doc);
    }
    // The caret point (document coordinates) with the cursor at byte offset at.
    BPoint CaretAt(int32 at)
    {
        win->Lock();
        const int32 cursor = win->editView->stats->cursor;
        win->Unlock();
        doc->Lock();
        doc->MoveTo(cursor, 1 + at);
        doc->Unlock();
        win->Lock();
        win->editView->PlaceCursor();
        BPoint caret = win->editView->caret;
        win->Unlock();
        // The caret line is drawn one pixel left of its point.
        return BPoint(caret.x + 1, caret.y);
    }
    // Widths with the view's own font.
    float Width(const std::string &text)
    {
        win->Lock();
        float w = win->editView->font.StringWidth(text.c_str());
        win->Unlock();
        return w;
    }
    // A left click at a point in document coordinates; answers the place the document is sent.
    int32 ClickAt(BPoint inDoc)
    {
        win->Lock();
        BMapView *view = win->editView;
        BPoint p = win->ConvertFromScreen(view->ConvertToScreen(inDoc - view->origin));
        win->Unlock();
        BMessage down(B_MOUSE_DOWN);
        add_point(&down, "where", p);
        down.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
        down.AddInt32("modifiers", 0);
        down.AddInt32("clicks", 1);
        win->PostMessage(&down);
        BMessage up(B_MOUSE_UP);
        add_point(&up, "where", p);
        up.AddInt32("buttons", 0);
        up.AddInt32("modifiers", 0);
        win->PostMessage(&up);
        EXPECT_TRUE(win->Sync());
        EXPECT_TRUE(Settle(doc));
        auto place = doc->inbox.WaitFor(MSG_PLACE);
        doc->inbox.TakeAll();
        int32 where = -1;
        if (place != nullptr)
            place->FindInt32(FIELD_PLACE, &where);
        return where;
    }

    RecordingDoc *doc = nullptr;
    TestWindow *win = nullptr;
};

TEST_F(WideGlyphs, CaretAndClicksLandOnTheCharactersEdges)
{
    const float cell = Width("a");
    ASSERT_GT(cell, 0);
    // Each wide character takes two cells of the monospaced font.
    EXPECT_EQ(Width(kHan), 2 * cell);
    EXPECT_EQ(Width(kSmile), 2 * cell);

    const BPoint start = CaretAt(0);
    for (int32 at : kStarts) {
        SCOPED_TRACE("caret before byte " + std::to_string(at));
        BPoint caret = CaretAt(at);
        EXPECT_EQ(caret.y, start.y);
        EXPECT_EQ(caret.x - start.x, std::floor(Width(kLine.substr(0, at))));
    }
    EXPECT_EQ(CaretAt(10).x - start.x, 7 * cell) << "c ends seven cells in";

    // A click in a character's left half places before it, in its right half after it.
    const float y = start.y + 2;
    for (size_t i = 0; i + 1 < kStarts.size(); i++) {
        const float left = start.x + Width(kLine.substr(0, kStarts[i]));
        const float right = start.x + Width(kLine.substr(0, kStarts[i + 1]));
        SCOPED_TRACE("character at byte " + std::to_string(kStarts[i]));
        EXPECT_EQ(ClickAt(BPoint(left + 1, y)), 1 + kStarts[i]);
        EXPECT_EQ(ClickAt(BPoint(right - 2, y)), 1 + kStarts[i + 1]);
    }
}

TEST_F(WideGlyphs, DrawnInsideTheirCellsTheEmojiInColour)
{
    ASSERT_TRUE(test_window::settle(win));
    const BPoint start = CaretAt(0);
    win->Lock();
    BMapView *view = win->editView;
    const BPoint origin = view->origin;
    const float line = view->lineHeight;
    BPoint top = win->ConvertFromScreen(view->ConvertToScreen(BPoint(0, 0)));
    win->Unlock();
    // The background: far right on the same line, where nothing is written.
    const float windowTop = top.y + start.y - origin.y;
    const uint32 back = test_window::screen_pixel(win, BPoint(top.x + 300, windowTop + 2));
    struct Case {
        int32 from, to;  // byte offsets of the character
        bool colour;
    } cases[] = {{1, 4, false}, {5, 9, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE("character at byte " + std::to_string(c.from));
        const float left = top.x + start.x - origin.x + Width(kLine.substr(0, c.from));
        const float right = top.x + start.x - origin.x + Width(kLine.substr(0, c.to)) - 1;
        // Inside the cells, one pixel in from each side (the caret may sit on an edge).
        std::vector<uint32> pixels =
            test_window::screen_pixels(win, BRect(left + 1, windowTop, right - 1, windowTop + line - 1));
        int ink = 0, coloured = 0;
        for (uint32 p : pixels) {
            if (p == back)
                continue;
            ink++;
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (std::max({r, g, b}) - std::min({r, g, b}) > 40)
                coloured++;
        }
        EXPECT_GT(ink, (int)pixels.size() / 10) << "little or nothing drawn in the cells";
        if (c.colour) {
            EXPECT_GT(coloured, ink / 4) << "the emoji is not in colour";
        }
    }
}

}  // namespace
