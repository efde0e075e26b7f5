#pragma once
// Copying rows of pixels into the screen's surface (internal).

#include <cstddef>

#include "kit/support/SupportDefs.h"

namespace kit_private {

// Copies one row of bytes. Long rows are written past the caches: the screen's surface is read
// next by the display server, not by this program, and a frame's rows together outgrow the
// caches, so loading each line of the destination first (as plain stores do) only doubles the
// memory traffic. A caller that streamed rows calls pixel_rows_done before others read them.
void copy_pixel_row(uint8 *to, const uint8 *from, size_t bytes);
void pixel_rows_done();

}  // namespace kit_private
