// The About window's still picture, walls and credits.

#include "about/AboutPicture.h"

#include <cmath>
#include <cstdio>

#include "about/AboutFonts.h"
#include "about/BuildStamp.h"
#include "kit/interface/View.h"

const char *const kCreditLines[3] = {
    "A programmer's editor",
    "by the Ondle developers",
    "for Linux, in C++20",
};
const char *const kWallName = "the Ondle team";

namespace {

// From the name's start (y = 166) to the panel's top, less what the slant of the type adds.
constexpr float kNamePanelLength = 150;

}  // namespace

void DrawStillPicture(BView *view)
{
    view->SetHighColor(0, 0, 0);

    // The name and the year run up the right panel. A face wider than the one this layout was
    // made for is made smaller so that both still fit between the panel's ends.
    static const char kName[] = "ONDLE", kYear[] = "\xE2\x80\x99" "97";
    BFont font = AboutSerif(true);
    font.SetSize(40);
    const float nameWidth = font.StringWidth(kName);
    font.SetSize(26);
    const float length = nameWidth + 8 + font.StringWidth(kYear);
    const float scale = length > kNamePanelLength ? kNamePanelLength / length : 1;
    font.SetSize(40 * scale);
    font.SetRotation(90);
    font.SetShear(120);
    view->SetFont(&font);
    view->DrawString(kName, BPoint(177, 166));
    view->MovePenBy(-10, -8);
    view->SetFontSize(26 * scale);
    view->DrawString(kYear);

    font = AboutSerif(false);
    font.SetSize(15);
    font.SetRotation(90);
    font.SetShear(90);
    view->SetFont(&font);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%s %s", BuildDate(), BuildTime());
    view->DrawString(stamp, BPoint(193, 159));

    font = AboutSans(false);
    font.SetSize(13);
    view->SetFont(&font);
    const float lines[3] = {173, 185, 197};
    for (int i = 0; i < 3; i++)
        view->DrawString(kCreditLines[i], BPoint(4, lines[i]));

    // The name drawn with every frame runs along the slanted wall.
    font = AboutSans(true);
    font.SetSize(17);
    font.SetRotation((float)(std::atan2(3132.0, 2638.0) * 180 / M_PI));
    view->SetFont(&font);
}

void DrawArena(BView *view)
{
    view->SetHighColor(100, 100, 0);
    view->StrokeRect(view->Bounds());
    view->StrokeLine(BPoint(1, 2), BPoint(140, 2));
    view->StrokeLine(BPoint(140, 2), BPoint(140, 160));
    view->StrokeLine(BPoint(2, 1), BPoint(2, 160));
    view->StrokeLine(BPoint(2, 160), BPoint(140, 160));
    view->StrokeLine(BPoint(49.4636f, 160), BPoint(140, 52.509476f));
}

void DrawWallName(BView *view)
{
    view->DrawString(kWallName, BPoint(52, 164));
}

void DrawPanelLines(BView *view, BRect bounds)
{
    const float w = bounds.Width() - 2, h = bounds.Height() - 2;
    view->StrokeLine(BPoint(142, 2), BPoint(500, 2));
    view->StrokeLine(BPoint(142, 2), BPoint(142, 160));
    view->StrokeLine(BPoint(2, 162), BPoint(2, 500));
    view->StrokeLine(BPoint(142, 160), BPoint(w, 160));
    view->StrokeLine(BPoint(2, 162), BPoint(w, 162));
    view->StrokeLine(BPoint(w, 1), BPoint(w, 160));
    view->StrokeLine(BPoint(w, 162), BPoint(w, 500));
    view->StrokeLine(BPoint(1, h), BPoint(500, h));
}
