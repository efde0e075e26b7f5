// Writing bitmaps to PNG files.

#include "kit/interface/BitmapFile.h"

#include <cairo.h>

#include <cerrno>

#include "kit/interface/Bitmap.h"

// Flushes a bitmap's surface and has Cairo write it as a PNG file. Clearing errno beforehand lets
// a failed write report the system's error, or B_IO_ERROR when none was set.
status_t write_bitmap_png(const BBitmap *bitmap, const char *path)
{
    if (!bitmap || !bitmap->IsValid() || !path)
        return B_BAD_VALUE;
    cairo_surface_t *s = bitmap->Surface();
    cairo_surface_flush(s);
    errno = 0;
    cairo_status_t status = cairo_surface_write_to_png(s, path);
    if (status == CAIRO_STATUS_SUCCESS)
        return B_OK;
    if (status == CAIRO_STATUS_NO_MEMORY)
        return B_NO_MEMORY;
    return errno ? status_from_errno(errno) : B_IO_ERROR;
}
