// The sizes the Font Size menu offers around the current size.

#include "window/OndleWindow.h"

#include <algorithm>
#include <cmath>

int32 FontSizeList(float c, int32 sizes[24])
{
    const float candidates[24] = {
        6, 8, 10, 12, 15, 20, 24, 30, 50,
        c - 4, c - 3, c - 2, c - 1, c, c + 1, c + 2, c + 3, c + 4,
        2 * c, c / 2, 3 * c, c / 3, c + 10, c - 10,
    };
    int32 n = 0;
    for (float v : candidates) {
        float r = floorf(v + 0.5f);
        // A size that is no number (a font record from outside) is taken as the smallest.
        if (!(r >= 4))
            r = 4;
        if (r > 100)
            r = 100;
        sizes[n++] = static_cast<int32>(r);
    }
    std::sort(sizes, sizes + n);
    return static_cast<int32>(std::unique(sizes, sizes + n) - sizes);
}
