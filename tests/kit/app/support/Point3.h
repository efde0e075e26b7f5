/*
 * Turns three int32 values into 12 bytes in the machine's own byte order and back, so that a
 * message can carry them as one field. Flatten takes a buffer of 12 bytes or more, Unflatten
 * exactly 12. Unflatten checks type and size before it assigns anything, so a refused field leaves
 * the point as it was.
 */
#pragma once
// A small flattenable of three int32 values (12 bytes), for message tests.

#include <cstring>

#include "kit/support/Flattenable.h"

namespace test {

class Point3 : public BFlattenable {
public:
    static const type_code kType = 'PNT3';

    Point3() = default;
    Point3(int32 x, int32 y, int32 z) : x(x), y(y), z(z) {}

    bool IsFixedSize() const override { return true; }
    type_code TypeCode() const override { return kType; }
    ssize_t FlattenedSize() const override { return 12; }
    status_t Flatten(void *buffer, ssize_t size) const override
    {
        if (size < 12)
            return B_BAD_VALUE;
        int32 v[3] = {x, y, z};
        memcpy(buffer, v, 12);
        return B_OK;
    }
    status_t Unflatten(type_code code, const void *buffer, ssize_t size) override
    {
        if (!AllowsTypeCode(code))
            return B_BAD_TYPE;
        if (size != 12)
            return B_BAD_DATA;
        // Copied by memcpy because the buffer need not be aligned for int32.
        int32 v[3];
        memcpy(v, buffer, 12);
        x = v[0];
        y = v[1];
        z = v[2];
        return B_OK;
    }
    bool operator==(const Point3 &o) const { return x == o.x && y == o.y && z == o.z; }

    int32 x = 0, y = 0, z = 0;
};

}  // namespace test
