#pragma once
// Whether any installed font has the characters of a fontconfig charset (hex code points, such
// as "1f600"), asked of fontconfig's own tool, so that a test can say plainly when the machine
// has no font for them.
bool FontInstalled(const char *charset);
