// The Font Size menu's list of sizes around the current size.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "window/OndleWindow.h"

TEST(FontSizeList, SizesAroundTheCurrentOne)
{
    struct Case { float current; std::vector<int32> sizes; } cases[] = {
        {12, {4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 22, 24, 30, 36, 50}},
        {10.5f, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 21, 24, 30, 32, 50}},
        // Below 4 everything is raised to 4; above 100 lowered to 100.
        {3, {4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 20, 24, 30, 50}},
        {200, {6, 8, 10, 12, 15, 20, 24, 30, 50, 67, 100}},
        {NAN, {4, 6, 8, 10, 12, 15, 20, 24, 30, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        int32 sizes[24];
        int32 n = FontSizeList(c.current, sizes);
        EXPECT_EQ(std::vector<int32>(sizes, sizes + n), c.sizes);
    }
}
