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

void DrawStillPicture(BView *view)
{
    view->SetHighColor(0, 0, 0);

    BFont font = AboutSerif(true);
    font.SetSize(40);
    font.SetRotation(90);
    font.SetShear(120);
    view->SetFont(&font);
    view->DrawString("ONDLE", BPoint(177, 166));
    view->MovePenBy(-10, -8);
    view->SetFontSize(26);
    view->DrawString("\xE2\x80\x99" "97");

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
