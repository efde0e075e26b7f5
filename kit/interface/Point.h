#pragma once
// A point in a view's coordinate system: float x grows to the right, y downward. Pixel (i, j)
// covers the square from (i, j) to (i + 1, j + 1); integral coordinates name pixels.

#include "kit/support/SupportDefs.h"

class BRect;

class BPoint {
public:
    float x;
    float y;

    constexpr BPoint() : x(0), y(0) {}
    constexpr BPoint(float X, float Y) : x(X), y(Y) {}

    void Set(float X, float Y)
    {
        x = X;
        y = Y;
    }
    // Moves the point into the rect (edges included).
    void ConstrainTo(BRect rect);
    void PrintToStream() const;

    BPoint operator+(const BPoint &p) const { return BPoint(x + p.x, y + p.y); }
    BPoint operator-(const BPoint &p) const { return BPoint(x - p.x, y - p.y); }
    BPoint operator-() const { return BPoint(-x, -y); }
    BPoint &operator+=(const BPoint &p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
    BPoint &operator-=(const BPoint &p)
    {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    bool operator==(const BPoint &p) const { return x == p.x && y == p.y; }
    bool operator!=(const BPoint &p) const { return !(*this == p); }
};

inline constexpr BPoint B_ORIGIN(0, 0);
