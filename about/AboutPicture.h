#pragma once
// What the About window draws besides the figures: the still picture (name, year, build stamp,
// credits), the arena's walls, the name along the slanted wall and the panel lines. Each draws
// into a view of the offscreen bitmap, with the bitmap locked.

#include "kit/interface/Rect.h"

class BView;

// The credits: three lines for the lower panel and the name drawn along the slanted wall.
extern const char *const kCreditLines[3];
extern const char *const kWallName;

// The name, year, build date and time and credits in black; leaves the view's font set for
// DrawWallName.
void DrawStillPicture(BView *view);
// The view's outline and the arena's walls in the figures' colour (which stays set).
void DrawArena(BView *view);
void DrawWallName(BView *view);
// The lines between the panels, in the view's high colour.
void DrawPanelLines(BView *view, BRect bounds);
