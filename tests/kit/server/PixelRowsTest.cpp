// Rows copied into the screen's surface: every byte of the row arrives, whatever the row's
// length and the destination's alignment, and nothing beside the row is touched.

#include <gtest/gtest.h>

#include <vector>

#include "kit/server/PixelRows.h"

namespace {

struct RowCase {
    size_t offset;  // of the destination from a 64-byte boundary
    size_t bytes;
};

TEST(PixelRows, EveryByteArrivesAndNoneBeside)
{
    const RowCase cases[] = {
        {0, 0},     {0, 4},      {4, 1020},   {0, 1023},  {0, 1024},  {4, 1024},
        {12, 1028}, {8, 1092},   {0, 4744},   {4, 4744},  {60, 4745}, {13, 65537},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.bytes << " bytes");
        std::vector<uint8> from(c.bytes + 7);
        for (size_t i = 0; i < from.size(); i++)
            from[i] = (uint8)(i * 131 + 7);
        // Room before and after the row, filled with a mark that must stay.
        alignas(64) static uint8 buffer[65537 + 256];
        std::fill(std::begin(buffer), std::end(buffer), (uint8)0xA5);
        uint8 *to = buffer + 64 + c.offset;
        // The source starts off any boundary too.
        kit_private::copy_pixel_row(to, from.data() + 3, c.bytes);
        kit_private::pixel_rows_done();
        for (size_t i = 0; i < c.bytes; i++)
            ASSERT_EQ(to[i], from[i + 3]) << "byte " << i;
        for (uint8 *p = buffer; p < to; p++)
            ASSERT_EQ(*p, 0xA5) << "before the row, at " << (to - p);
        for (uint8 *p = to + c.bytes; p < std::end(buffer); p++)
            ASSERT_EQ(*p, 0xA5) << "after the row, at " << (p - to - c.bytes);
    }
}

}  // namespace
