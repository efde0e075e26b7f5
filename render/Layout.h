#pragma once
// The measures that the renderers and the editing view must agree on, so that the caret lands
// where the text is drawn and a click finds the glyph under it. Private to the rendering layer.

#include "kit/support/SupportDefs.h"

namespace layout {

// Left margin of every text line and of the HTML preview, in pixels.
inline constexpr float kMargin = 4;
// Far right edge of anything that runs to the end of its line (selection bands, rows to redraw).
inline constexpr float kFarRight = 40000;
// Locating measures at most this many bytes of a line before the position.
inline constexpr int32 kLocateBytes = 250;
// A line is cut to this many bytes before drawing.
inline constexpr int32 kDrawBytes = 200;
// Bytes fetched from a line for measuring or drawing: room for kLocateBytes and a few more.
inline constexpr int32 kFetchBuffer = 256;
// A fetched line after tab expansion: each byte becomes at most four.
inline constexpr int32 kMassageBuffer = 4 * kFetchBuffer;

static_assert(kLocateBytes < kFetchBuffer && kDrawBytes < kFetchBuffer,
              "a measured or drawn line fits the fetch buffer");

}  // namespace layout
