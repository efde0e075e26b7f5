#pragma once
// Writing a bitmap to a PNG file, for debugging and tests.

#include "kit/support/SupportDefs.h"

class BBitmap;

// B_OK, B_BAD_VALUE for a null or invalid bitmap, or the error of writing the file.
status_t write_bitmap_png(const BBitmap *bitmap, const char *path);
