// Fixed-point matrices and the figures' motion, bounces and collisions.

#include "about/Figures.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/interface/View.h"

namespace {

typedef int64 wide;

// The arena's walls: a point of each (position units) and its inward unit normal, in the order
// they are tried.
struct Wall {
    int32 px, py, nx, ny;
};
constexpr Wall kWalls[] = {
    {140 * kPixel, 0, -kOne, 0},         // right
    {2 * kPixel, 0, kOne, 0},            // left
    {0, 160 * kPixel, 0, -kOne},         // bottom
    {0, 2 * kPixel, 0, kOne},            // top
    {100 * kPixel, 100 * kPixel, -3132, -2638},  // slanted
};

// 2^24 / length, truncated; 0 for a zero vector.
wide InverseLength(wide x, wide y)
{
    double length = std::sqrt((double)x * x + (double)y * y);
    if (length == 0)
        return 0;
    return (wide)(16777216.0 / length);
}

}  // namespace

int32 mycos(int32 a)
{
    return (int32)(std::cos(a * 0.0015339807861328126) * 4096.5);
}

int32 mysin(int32 a)
{
    return (int32)(std::sin(a * 0.0015339807861328126) * 4096.5);
}

void MakeRot(short (*m)[3], int32 a)
{
    double theta = a / 2048.0 * 3.14159;
    short s = (short)(int32)(4096 * std::sin(theta));
    short c = (short)(int32)(4096 * std::cos(theta));
    m[0][0] = c;
    m[0][1] = (short)-s;
    m[0][2] = 0;
    m[1][0] = s;
    m[1][1] = c;
    m[1][2] = 0;
    m[2][0] = 0;
    m[2][1] = 0;
    m[2][2] = 4096;
}

void RotMat(short (*m)[3], int32 a)
{
    wide c = mycos(a), s = mysin(a);
    for (int i = 0; i < 2; i++) {
        wide x = m[i][0], y = m[i][1];
        m[i][0] = (short)((x * c - s * y) >> 12);
        m[i][1] = (short)((s * x + y * c) >> 12);
    }
}

void MulMat(short (*p)[3], short (*q)[3], short (*out)[3])
{
    short t[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            t[i][j] = (short)(((wide)q[i][0] * p[0][j] + (wide)q[i][1] * p[1][j] +
                               (wide)q[i][2] * p[2][j]) >> 12);
    memcpy(out, t, sizeof t);
}

void NormMat(short (*m)[3])
{
    for (int i = 0; i < 3; i++) {
        wide f = InverseLength(m[i][0], m[i][1]);
        for (int j = 0; j < 2; j++)
            m[i][j] = (short)((m[i][j] * f) >> 12);
    }
    m[1][0] = (short)-m[0][1];
    m[1][1] = m[0][0];
}

void WorldOffset(const blob &b, int32 vertex, int32 *rx, int32 *ry)
{
    wide vx = b.verts[vertex][0], vy = b.verts[vertex][1];
    *rx = (int32)((b.orient[0][0] * vx + b.orient[1][0] * vy) >> 12);
    *ry = (int32)((b.orient[0][1] * vx + b.orient[1][1] * vy) >> 12);
}

void MakeNewPoly(blob *b, int32 n)
{
    memset(b, 0, sizeof *b);
    b->num = n;
    for (int i = 0; i < 3; i++) {
        b->centre[i] = 30 * kPixel;
        b->orient[i][i] = 4096;
        b->spin[i][i] = 4096;
    }
    const int32 corners[4][2] = {{12, 5}, {-12, 5}, {-12, -5}, {12, -5}};
    for (int k = 0; k < 4; k++) {
        b->verts[k][0] = corners[k][0] * kPixel;
        b->verts[k][1] = corners[k][1] * kPixel;
    }
    memcpy(b->verts[4], b->verts[0], sizeof b->verts[0]);
    b->radius = 0;
    for (int k = 0; k < 4; k++) {
        wide x = b->verts[k][0] >> 6, y = b->verts[k][1] >> 6;
        int32 r = (int32)std::sqrt((double)(x * x + y * y));
        if (r > b->radius)
            b->radius = r;
    }
    b->centre[0] = 23 * kPixel;
    b->centre[1] = 23 * kPixel;
    RotMat(b->spin, 200);
    b->spinrate = 200;
}

void MovePoly(blob *b)
{
    for (int i = 0; i < 3; i++)
        b->centre[i] = (int32)((wide)b->centre[i] + b->velocity[i]);
    MakeRot(b->spin, b->spinrate);
    MulMat(b->spin, b->orient, b->orient);
    NormMat(b->orient);
    for (const Wall &w : kWalls)
        BouncePoly(b, w.px, w.py, w.nx, w.ny);
}

void BouncePoly(blob *b, int32 px, int32 py, int32 nx, int32 ny)
{
    // The corner farthest outside the wall, its offset and its velocity.
    wide deepest = 0;
    wide rx = 0, ry = 0, ux = 0, uy = 0;
    const wide x = b->centre[0], y = b->centre[1];
    const wide vx = b->velocity[0], vy = b->velocity[1];
    const wide spinrate = b->spinrate;
    for (int32 k = 0; k < 4; k++) {
        int32 ox, oy;
        WorldOffset(*b, k, &ox, &oy);
        wide d = ((x - px + ox) >> 6) * nx + ((y - py + oy) >> 6) * ny;
        if (d < deepest) {
            deepest = d;
            rx = ox;
            ry = oy;
            // A turn of 1/4096 per tick moves a point at distance r by about r * 2 pi / 4096;
            // 3 / 2048 stands for that factor.
            ux = vx + ((ry * spinrate * 3) >> 11);
            uy = vy + ((rx * spinrate * -3) >> 11);
        }
    }
    if (deepest == 0)
        return;

    const wide depth = deepest >> 6;
    const wide e = rest;
    const wide lever = ((ry >> 4) * nx - (rx >> 4) * ny) >> 12;
    const wide un = (ux * nx + uy * ny) >> 12;  // the corner's speed into the wall
    const wide k = lever * lever / 4096;
    const wide w = ((k - e) * un - (((e + 4096) * lever) >> 12) * spinrate) / (k + 4096);
    const wide dv = w - ((vx * nx + vy * ny) >> 12);
    b->velocity[0] = (int32)(vx + ((dv * nx) >> 12));
    b->velocity[1] = (int32)(vy + ((dv * ny) >> 12));
    b->spinrate = (int32)(spinrate + (((lever * (w - un)) / 4096) >> 7));
    // Back inside, touching the wall.
    b->centre[0] = (int32)(x - ((depth * nx) >> 12));
    b->centre[1] = (int32)(y - ((depth * ny) >> 12));
}

void BangPoly(blob *a, blob *b)
{
    const wide ax = a->centre[0], ay = a->centre[1];
    const wide bx = b->centre[0], by = b->centre[1];
    const wide reach = (wide)a->radius + b->radius;
    if (!((std::abs(ax - bx) >> 6) < reach && (std::abs(ay - by) >> 6) < reach))
        return;

    // a's corners (4 repeats 0), its edges as vectors and 2^24 / their lengths.
    wide r[5][2], t[4][2], f[4];
    for (int32 i = 0; i < 5; i++) {
        int32 ox, oy;
        WorldOffset(*a, i, &ox, &oy);
        r[i][0] = ox;
        r[i][1] = oy;
    }
    for (int32 i = 0; i < 4; i++) {
        t[i][0] = r[i + 1][0] - r[i][0];
        t[i][1] = r[i + 1][1] - r[i][1];
        f[i] = InverseLength(t[i][0], t[i][1]);
    }

    // Bit 4i + j: corner j of b is on the inner side of a's edge i (1/256 pixel precision).
    uint32 mask = 0;
    for (int32 i = 0; i < 4; i++) {
        const wide ex = (f[i] * t[i][0]) >> 12, ey = (f[i] * t[i][1]) >> 12;
        for (int32 j = 0; j < 4; j++) {
            const wide vjx = b->verts[j][0], vjy = b->verts[j][1];
            const wide X = ((r[i][0] + ax - bx) >> 4) - ((b->orient[0][0] * vjx + b->orient[1][0] * vjy) >> 16);
            const wide Y = ((r[i][1] + ay - by) >> 4) - ((b->orient[0][1] * vjx + b->orient[1][1] * vjy) >> 16);
            const wide c = (X * ey - Y * ex) >> 12;
            if (c > 0)
                mask |= 1u << (4 * i + j);
        }
    }
    int32 inside = 0, corner = 0;
    for (int32 j = 0; j < 4; j++) {
        const uint32 all = (1u << j) | (1u << (j + 4)) | (1u << (j + 8)) | (1u << (j + 12));
        if ((mask & all) == all) {
            if (inside == 0)
                corner = j;
            inside++;
        }
    }
    if (inside == 0)
        return;
    if (inside > 1)
        corner = 0;

    int32 ox, oy;
    WorldOffset(*b, corner, &ox, &oy);
    const wide Px = bx + ox, Py = by + oy;

    // The edge of a nearest to that corner, and its depth inside a.
    wide depth = 16777216;
    int32 edge = -1;
    for (int32 i = 0; i < 4; i++) {
        const wide ex = (f[i] * t[i][0]) >> 12, ey = (f[i] * t[i][1]) >> 12;
        const wide g = (ey * (r[i][0] + ax - Px) - ex * (r[i][1] + ay - Py)) >> 12;
        if (g > 0 && g < depth) {
            depth = g;
            edge = i;
        }
    }
    if (edge < 0) {
        // The corner lies on a's outline within the rounding: collide along edge 0, with no
        // depth to undo.
        printf("somthien weird happening\n");
        edge = 0;
        depth = 0;
    }

    // The edge's unit normal, pointing into a.
    const wide ux = (t[edge][0] * f[edge]) >> 12, uy = (t[edge][1] * f[edge]) >> 12;
    const wide nf = InverseLength(-uy, ux);
    const wide nx = (-uy * nf) >> 12, ny = (ux * nf) >> 12;

    // Speeds along the normal; equal masses exchange them.
    const wide vb = (((wide)b->velocity[1] >> 6) * ny + ((wide)b->velocity[0] >> 6) * nx) >> 6;
    const wide va = (((wide)a->velocity[1] >> 6) * ny + ((wide)a->velocity[0] >> 6) * nx) >> 6;
    const wide dv = vb - va;
    // Only figures that still move into each other exchange speeds. Two that overlap while
    // already parting (a collision is undone a frame after it is found, and a turning corner can
    // swing back in) would otherwise swap their speeds back and get a spin kick every frame,
    // which pumps the figures up to any speed.
    if (dv > 0) {
        a->spinrate = (int32)(a->spinrate - (((((Px - ax) * ny - (Py - ay) * nx) >> 18) * dv) >> 16));
        b->spinrate = (int32)(b->spinrate - (((((Px - bx) * ny - (Py - by) * nx) >> 18) * -dv) >> 16));
        a->velocity[0] = (int32)(a->velocity[0] + ((dv * nx) >> 12));
        a->velocity[1] = (int32)(a->velocity[1] + ((dv * ny) >> 12));
        b->velocity[0] = (int32)(b->velocity[0] - ((dv * nx) >> 12));
        b->velocity[1] = (int32)(b->velocity[1] - ((dv * ny) >> 12));
    }
    // Half the depth each.
    a->centre[0] = (int32)(ax + ((depth * nx) >> 13));
    a->centre[1] = (int32)(ay + ((depth * ny) >> 13));
    b->centre[0] = (int32)(bx - ((depth * nx) >> 13));
    b->centre[1] = (int32)(by - ((depth * ny) >> 13));
}

void CornerPixel(const blob &b, int32 corner, int32 *x, int32 *y)
{
    int32 ox, oy;
    WorldOffset(b, corner, &ox, &oy);
    *x = (int32)(((wide)ox + b.centre[0]) >> 12);
    *y = (int32)(((wide)oy + b.centre[1]) >> 12);
}

void DrawPoly(blob *b, BView *view)
{
    static const int32 order[5] = {3, 0, 1, 2, 3};
    int32 x, y;
    CornerPixel(*b, order[0], &x, &y);
    view->MovePenTo(BPoint(x, y));
    for (int32 k = 1; k < 5; k++) {
        CornerPixel(*b, order[k], &x, &y);
        view->StrokeLine(BPoint(x, y));
    }
}

void StartFigures(blob *polys, int32 count)
{
    for (int32 i = 0; i < count; i++) {
        blob *b = &polys[i];
        MakeNewPoly(b, i);
        b->centre[0] += 20 * i * kPixel;
        b->centre[1] += 20 * (count - i) * kPixel;
        b->velocity[0] = 400 + 300 * i;
        b->velocity[1] = 400 + 300 * i;
        b->spinrate = 0;
    }
}

void StepFigures(blob *polys, int32 count, BView *view)
{
    for (int32 i = 0; i < count; i++)
        MovePoly(&polys[i]);
    if (view != nullptr)
        for (int32 i = 0; i < count; i++)
            DrawPoly(&polys[i], view);
    for (int32 i = 0; i < count; i++)
        for (int32 j = i + 1; j < count; j++) {
            BangPoly(&polys[i], &polys[j]);
            BangPoly(&polys[j], &polys[i]);
        }
}
