#pragma once
// The application's copies of the three system fonts. The status bar's fields and the window's
// metrics use the plain one. They start as copies of the kit's system fonts; the application
// replaces them (SetSystemFonts2) when it is told of new system fonts, then broadcasts
// MSG_SYSTEM_FONTS_CHANGED so that every window applies them.
//
// Threads: any thread; the copies are guarded by their own lock and handed out by value.

#include "kit/interface/Font.h"

BFont PlainFont2();
BFont BoldFont2();
BFont FixedFont2();
// Replaces the copies; a null font keeps its copy.
void SetSystemFonts2(const BFont *plain, const BFont *bold, const BFont *fixed);
