// The About window on the headless display: how it opens, what one frame draws into the
// bitmap, what reaches the screen, the paced ticks and the rule that drops frames when ticks
// pile up, moving it, and opening and closing it many times (the sanitizer build checks that
// nothing leaks).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "about/AboutFonts.h"
#include "about/AboutPicture.h"
#include "about/SharedFigures.h"
#include "about/TWindow.h"
#include "kit/interface/Bitmap.h"
#include "kit/kernel/OS.h"
#include "messages/Messages.h"
#include "tests/support/window/WindowHarness.h"

using test_window::rgb;

namespace {

constexpr uint32 kOlive = rgb(100, 100, 0);
constexpr uint32 kWhite = rgb(255, 255, 255);

uint32 Pixel(const BBitmap *bitmap, int32 x, int32 y)
{
    rgb_color c = bitmap->PixelAt(x, y);
    return rgb(c.red, c.green, c.blue);
}

class AboutWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_window::use_test_display(); }
    void TearDown() override
    {
        for (TWindow *w : windows)
            test_window::quit(w);
    }
    TWindow *Open()
    {
        TWindow *w = ShowAbout();
        windows.push_back(w);
        return w;
    }
    std::vector<TWindow *> windows;
};

struct Segment {
    double x0, y0, x1, y1;
};

double Distance(const Segment &s, double x, double y)
{
    double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    double len2 = dx * dx + dy * dy;
    double t = len2 == 0 ? 0 : std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0);
    return std::hypot(s.x0 + t * dx - x, s.y0 + t * dy - y);
}

}  // namespace

TEST_F(AboutWindow, OpensFixedWithItsFrameAndTitle)
{
    TWindow *w = Open();
    ASSERT_TRUE(test_window::settle(w));
    ASSERT_TRUE(w->Lock());
    EXPECT_STREQ(w->Title(), "About ONDLE");
    EXPECT_EQ(w->Frame(), BRect(120, 40, 321, 241));
    EXPECT_EQ(w->Type(), B_TITLED_WINDOW);
    EXPECT_TRUE(w->Flags() & B_NOT_RESIZABLE);
    EXPECT_TRUE(w->Flags() & B_NOT_ZOOMABLE);
    EXPECT_FALSE(w->Flags() & B_NOT_CLOSABLE);
    const BBitmap *bitmap = w->OffScreen();
    EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 201, 201));
    EXPECT_EQ(bitmap->ColorSpace(), B_CMAP8);
    w->Unlock();
}

TEST_F(AboutWindow, PictureOnTheScreen)
{
    TWindow *w = Open();
    ASSERT_TRUE(test_window::settle(w));
    // Walls and panel lines in the figures' colour.
    struct Case {
        int32 x, y;
        uint32 colour;
    } cases[] = {
        {2, 80, kOlive},     // left wall
        {140, 30, kOlive},   // right wall
        {70, 160, kOlive},   // bottom wall
        {70, 2, kOlive},     // top wall
        {142, 100, kOlive},  // between the arena and the name panel
        {100, 162, kOlive},  // above the credits
        {199, 100, kOlive},  // right edge of the panels
        {100, 199, kOlive},  // bottom edge
    };
    for (const Case &c : cases)
        EXPECT_EQ(test_window::screen_pixel(w, BPoint(c.x, c.y)), c.colour) << c.x << "," << c.y;
    // The name panel and the credits hold black type on white.
    struct Panel {
        BRect rect;
        const char *what;
    } panels[] = {
        {BRect(143, 3, 198, 159), "the name, the year and the build stamp"},
        {BRect(3, 163, 198, 198), "the credit lines"},
    };
    for (const Panel &p : panels) {
        std::vector<uint32> pixels = test_window::screen_pixels(w, p.rect);
        // Type is smoothed: its pixels are black or grey.
        const size_t black = std::count_if(pixels.begin(), pixels.end(), [](uint32 p) {
            return (p >> 16) < 128 && ((p >> 8) & 0xff) < 128 && (p & 0xff) < 128;
        });
        const size_t white = std::count(pixels.begin(), pixels.end(), kWhite);
        EXPECT_GT(black, pixels.size() / 20) << p.what;
        EXPECT_GT(white, pixels.size() / 3) << p.what;
    }
}

TEST_F(AboutWindow, FrameDrawnMatchesTheFigures)
{
    TWindow *w = Open();
    ASSERT_TRUE(test_window::settle(w));
    // With the window locked no tick runs; the frame is drawn here, from figures known exactly.
    ASSERT_TRUE(w->Lock());
    BBitmap *bitmap = w->OffScreen();
    ASSERT_TRUE(bitmap->Lock());
    BView *view = bitmap->ChildAt(0);
    ASSERT_NE(view, nullptr);
    // Each figure is drawn right after its move, before the collisions.
    blob drawn[10];
    {
        SharedFigures &figures = Figures();
        std::lock_guard<std::mutex> hold(figures.lock);
        ASSERT_EQ(figures.nump, 10);
        memcpy(drawn, figures.mypoly, sizeof drawn);
    }
    for (blob &b : drawn)
        MovePoly(&b);
    w->DrawOffScreen(view);

    std::vector<Segment> outlines;
    for (const blob &b : drawn) {
        int32 x[4], y[4];
        for (int32 k = 0; k < 4; k++) {
            CornerPixel(b, k, &x[k], &y[k]);
            EXPECT_EQ(Pixel(bitmap, x[k], y[k]), kOlive) << "corner " << k << " of " << b.num;
        }
        for (int32 k = 0; k < 4; k++) {
            Segment s{(double)x[k], (double)y[k], (double)x[(k + 1) % 4], (double)y[(k + 1) % 4]};
            outlines.push_back(s);
            // The middle of each side, give or take the stepping of the line.
            int32 mx = (int32)std::lround((s.x0 + s.x1) / 2), my = (int32)std::lround((s.y0 + s.y1) / 2);
            bool found = false;
            for (int32 dy = -1; dy <= 1; dy++)
                for (int32 dx = -1; dx <= 1; dx++)
                    found = found || Pixel(bitmap, mx + dx, my + dy) == kOlive;
            EXPECT_TRUE(found) << "side " << k << " of figure " << b.num;
        }
    }
    // Inside the arena, away from its walls and the name along the slanted one, every pixel in
    // the figures' colour lies on an outline, and every other pixel is the background.
    int32 onOutlines = 0;
    for (int32 y = 5; y <= 157; y++)
        for (int32 x = 5; x <= 137; x++) {
            double wall = ((x - 100) * -3132 + (y - 100) * -2638) / 4096.0;
            if (wall < 22)
                continue;
            uint32 p = Pixel(bitmap, x, y);
            double nearest = 1e9;
            for (const Segment &s : outlines)
                nearest = std::min(nearest, Distance(s, x, y));
            if (p == kOlive) {
                onOutlines++;
                EXPECT_LE(nearest, 1.0) << x << "," << y;
            } else {
                EXPECT_EQ(p, kWhite) << x << "," << y;
            }
        }
    EXPECT_GT(onOutlines, 0);
    bitmap->Unlock();
    w->Unlock();
}

TEST_F(AboutWindow, AnimatesOnTheScreen)
{
    TWindow *w = Open();
    ASSERT_TRUE(test_window::settle(w));
    std::vector<uint32> before = test_window::screen_pixels(w, BRect(3, 3, 139, 159));
    EXPECT_TRUE(test_window::wait_for(w, [&] {
        return test_window::screen_pixels(w, BRect(3, 3, 139, 159)) != before;
    }));
}

TEST_F(AboutWindow, TicksArePacedToSixtyASecond)
{
    TWindow *w = Open();
    const bigtime_t start = system_time();
    const int64 first = w->FramesDrawn();
    ASSERT_TRUE(test_window::wait_for(w, [&] { return w->FramesDrawn() >= first + 30; }));
    // Thirty frames take at least half a second at sixty a second (however fast the machine);
    // drawing as fast as it can, they would take a few milliseconds.
    EXPECT_GE(system_time() - start, 29 * kAboutTickInterval);
}

TEST_F(AboutWindow, PiledUpTicksDrawOnlyTheLastFew)
{
    // A window that has never had a tick: no beat runs yet.
    TWindow *w = new TWindow(BRect(300, 40, 501, 241), "About ONDLE");
    windows.push_back(w);
    ASSERT_TRUE(test_window::show_and_settle(w));
    const int64 before = w->FramesDrawn();
    ASSERT_TRUE(w->Lock());
    const bigtime_t start = system_time();
    for (int i = 0; i < 10; i++)
        w->PostMessage(MSG_ABOUT_TICK);
    w->Unlock();
    ASSERT_TRUE(test_window::settle(w));
    const int64 drawn = w->FramesDrawn() - before;
    // The ten waiting ticks draw three frames (the rest found three or more behind them); the
    // beat the first one started may have added its own since.
    const int64 beats = (system_time() - start) / kAboutTickInterval + 1;
    EXPECT_GE(drawn, 3);
    EXPECT_LE(drawn, 3 + beats);
}

TEST_F(AboutWindow, RemembersWhereItWasMoved)
{
    TWindow *w = Open();
    ASSERT_TRUE(test_window::settle(w));
    ASSERT_TRUE(w->Lock());
    w->MoveTo(200, 150);
    w->Unlock();
    EXPECT_TRUE(test_window::wait_for(w, [&] {
        if (!w->Lock())
            return false;
        bool moved = w->KnownFrame().LeftTop() == BPoint(200, 150);
        w->Unlock();
        return moved;
    }));
}

TEST_F(AboutWindow, OpenAndCloseManyTimes)
{
    for (int i = 0; i < 40; i++) {
        TWindow *w = ShowAbout();
        const int64 first = w->FramesDrawn();
        ASSERT_TRUE(test_window::wait_for(w, [&] { return w->FramesDrawn() > first; })) << i;
        test_window::quit(w);
    }
    // A new window starts the figures again: with the closed windows gone, the figures are the
    // start state stepped once for each frame the new window has drawn.
    TWindow *w = Open();
    ASSERT_TRUE(test_window::settle(w));
    ASSERT_TRUE(w->Lock());
    blob expect[10];
    StartFigures(expect, 10);
    for (int64 frame = 0; frame < w->FramesDrawn(); frame++)
        StepFigures(expect, 10, nullptr);
    {
        SharedFigures &figures = Figures();
        std::lock_guard<std::mutex> hold(figures.lock);
        EXPECT_EQ(memcmp(figures.mypoly, expect, sizeof expect), 0);
    }
    w->Unlock();
}

TEST(AboutFonts, SerifAndSansFaces)
{
    BFont bold = AboutSerif(true), regular = AboutSerif(false);
    EXPECT_STREQ(bold.FamilyName(), AboutSerifFamily());
    EXPECT_TRUE(bold.Face() & B_BOLD_FACE);
    EXPECT_FALSE(regular.Face() & B_BOLD_FACE);
    EXPECT_GT(count_font_styles(AboutSerifFamily()), 0);
    // Where a serif family is installed, the picture does not fall back on the sans-serif.
    int32 count = count_font_families();
    bool anySerif = false;
    for (int32 i = 0; i < count; i++) {
        font_family name;
        if (get_font_family(i, &name) == B_OK && strstr(name, "Serif") && !strstr(name, "Sans"))
            anySerif = true;
    }
    if (anySerif) {
        EXPECT_STRNE(AboutSerifFamily(), be_plain_font->FamilyName());
    }
    EXPECT_TRUE(AboutSans(true).Face() & B_BOLD_FACE);
    EXPECT_FALSE(AboutSans(false).Face() & B_BOLD_FACE);
}
