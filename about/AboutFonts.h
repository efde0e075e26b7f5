#pragma once
// The About window's type: Baskerville and Swis721 BT where they are installed, otherwise the
// closest installed faces (a serif for Baskerville, the desktop's sans-serif for Swis721 BT).

#include "kit/interface/Font.h"

// Baskerville, bold or regular, or the installed serif family closest to it.
BFont AboutSerif(bool bold);
// Swis721 BT, bold or regular, or the desktop's sans-serif face.
BFont AboutSans(bool bold);
// The family AboutSerif picks from (for tests and diagnostics).
const char *AboutSerifFamily();
