// The figures' fixed-point arithmetic: trigonometry and matrices, a bounce off a wall, a
// head-on collision, and the arena holding every figure over thousands of ticks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "about/Figures.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"

namespace {

double RowLength(short (*m)[3], int row)
{
    return std::hypot((double)m[row][0], (double)m[row][1]);
}

// A figure at rest at (x, y) pixels with the upright orientation and no spin.
blob Resting(int32 x, int32 y)
{
    blob b;
    MakeNewPoly(&b, 0);
    b.centre[0] = x * kPixel;
    b.centre[1] = y * kPixel;
    MakeRot(b.orient, 0);
    b.spinrate = 0;
    return b;
}

// Signed distance (pixels) of a point from a wall, positive inside.
struct Wall {
    double px, py, nx, ny;
};
const Wall kWalls[] = {
    {140, 0, -1, 0}, {2, 0, 1, 0}, {0, 160, 0, -1}, {0, 2, 0, 1},
    {100, 100, -3132 / 4096.0, -2638 / 4096.0},
};

// How far (pixels) a point lies outside the arena; 0 when inside.
double OutsidePoint(double x, double y)
{
    double worst = 0;
    for (const Wall &w : kWalls)
        worst = std::max(worst, -((x - w.px) * w.nx + (y - w.py) * w.ny));
    return worst;
}

// How far (pixels) the figure's corners reach outside the arena; 0 when inside.
double Outside(const blob &b)
{
    double worst = 0;
    for (int32 k = 0; k < 4; k++) {
        int32 rx, ry;
        WorldOffset(b, k, &rx, &ry);
        worst = std::max(worst, OutsidePoint((b.centre[0] + (double)rx) / kPixel,
                                             (b.centre[1] + (double)ry) / kPixel));
    }
    return worst;
}

}  // namespace

TEST(FigureMaths, TrigonometryAndRotations)
{
    struct Case {
        int32 angle;
        int32 cos, sin;
    } cases[] = {
        {0, 4096, 0},
        {1024, 0, 4096},     // a quarter turn
        {2048, -4096, 0},    // a half turn
        {3072, 0, -4096},
        {512, 2896, 2896},   // an eighth: 4096.5 / sqrt(2), truncated
        {-1024, 0, -4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(mycos(c.angle), c.cos);
        EXPECT_EQ(mysin(c.angle), c.sin);
    }

    short m[3][3];
    memset(m, 0x55, sizeof m);
    MakeRot(m, 0);
    const short identity[3][3] = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
    EXPECT_EQ(memcmp(m, identity, sizeof m), 0);

    // A quarter turn: x goes to y.
    MakeRot(m, 1024);
    EXPECT_LE(std::abs(m[0][0]), 1);
    EXPECT_EQ(m[1][0], 4095);  // 4096 sin(pi/2 - a little), truncated
    EXPECT_EQ(m[0][1], -m[1][0]);

    // RotMat by a quarter turn, twice, is a half turn of the identity.
    short r[3][3];
    memcpy(r, identity, sizeof r);
    RotMat(r, 1024);
    RotMat(r, 1024);
    EXPECT_EQ(r[0][0], -4096);
    EXPECT_EQ(r[1][1], -4096);
    EXPECT_EQ(r[2][2], 4096);  // the third row is left alone

    // MulMat may write over either operand.
    short a[3][3], b[3][3], expect[3][3];
    MakeRot(a, 300);
    MakeRot(b, 500);
    MulMat(a, b, expect);
    MulMat(a, b, b);
    EXPECT_EQ(memcmp(b, expect, sizeof b), 0);
    MakeRot(b, 500);
    MulMat(a, b, a);
    EXPECT_EQ(memcmp(a, expect, sizeof a), 0);
    // Two rotations make the rotation by their sum, give or take the rounding.
    short sum[3][3];
    MakeRot(sum, 800);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_NEAR(expect[i][j], sum[i][j], 4) << i << j;
}

TEST(FigureMaths, NormMatRestoresARotation)
{
    struct Case {
        short m[3][3];
    } cases[] = {
        {{{4096, 10, 0}, {-10, 4096, 0}, {0, 0, 4096}}},
        {{{3000, 3000, 0}, {-2000, 2000, 0}, {0, 0, 4096}}},  // too long, second row too short
        {{{-1000, 200, 0}, {77, 77, 0}, {0, 0, 4096}}},
    };
    for (Case &c : cases) {
        const short m00 = c.m[0][0], m01 = c.m[0][1];
        NormMat(c.m);
        EXPECT_NEAR(RowLength(c.m, 0), 4096, 3);
        EXPECT_EQ(c.m[1][0], -c.m[0][1]);
        EXPECT_EQ(c.m[1][1], c.m[0][0]);
        // The direction of the first row is kept.
        EXPECT_NEAR(std::atan2(c.m[0][1], c.m[0][0]), std::atan2(m01, m00), 1e-3);
        EXPECT_EQ(c.m[2][2], 4096);
    }
    short first[3][3] = {{4096, 10, 0}, {-10, 4096, 0}, {0, 0, 4096}};
    NormMat(first);
    EXPECT_EQ(first[0][0], 4095);
    EXPECT_EQ(first[0][1], 9);

    // A zero row stays zero instead of dividing by nothing.
    short zero[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 4096}};
    NormMat(zero);
    EXPECT_EQ(zero[0][0], 0);
    EXPECT_EQ(zero[1][1], 0);
}

TEST(Figures, NewFigure)
{
    blob b;
    memset(&b, 0x7f, sizeof b);
    MakeNewPoly(&b, 7);
    EXPECT_EQ(b.num, 7);
    EXPECT_EQ(b.radius, 832);  // 13 pixels in 1/64
    EXPECT_EQ(b.centre[0], 23 * kPixel);
    EXPECT_EQ(b.centre[1], 23 * kPixel);
    EXPECT_EQ(b.centre[2], 30 * kPixel);
    EXPECT_EQ(b.velocity[0], 0);
    EXPECT_EQ(b.spinrate, 200);
    EXPECT_EQ(b.verts[0][0], 12 * kPixel);
    EXPECT_EQ(b.verts[2][1], -5 * kPixel);
    EXPECT_EQ(memcmp(b.verts[4], b.verts[0], sizeof b.verts[0]), 0);
    EXPECT_EQ(b.verts[5][0], 0);
    EXPECT_EQ(b.orient[0][0], 4096);
    EXPECT_EQ(b.orient[0][1], 0);
    EXPECT_EQ(b.spin[0][0], mycos(200));
    EXPECT_EQ(b.spin[0][1], mysin(200));
}

TEST(Figures, StartState)
{
    blob polys[10];
    StartFigures(polys, 10);
    for (int32 i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(polys[i].centre[0], (23 + 20 * i) * kPixel);
        EXPECT_EQ(polys[i].centre[1], (223 - 20 * i) * kPixel);
        EXPECT_EQ(polys[i].velocity[0], 400 + 300 * i);
        EXPECT_EQ(polys[i].velocity[1], 400 + 300 * i);
        EXPECT_EQ(polys[i].spinrate, 0);
    }
}

TEST(Figures, BounceOffTheLeftWall)
{
    // A diamond whose left corner (lever 0) is one pixel beyond the left wall at x = 2.
    blob b = Resting(13, 80);
    const int32 diamond[4][2] = {{12, 0}, {0, 5}, {-12, 0}, {0, -5}};
    for (int k = 0; k < 4; k++) {
        b.verts[k][0] = diamond[k][0] * kPixel;
        b.verts[k][1] = diamond[k][1] * kPixel;
    }
    b.velocity[0] = -400;
    b.velocity[1] = 0;
    BouncePoly(&b, 2 * kPixel, 0, kOne, 0);
    EXPECT_EQ(b.velocity[0], 400);
    EXPECT_EQ(b.velocity[1], 0);
    EXPECT_EQ(b.spinrate, 0);
    EXPECT_EQ(b.centre[0], 14 * kPixel);  // pushed back until the corner touches the wall
    EXPECT_EQ(b.centre[1], 80 * kPixel);

    // Inside every wall: nothing happens, whatever the speed.
    blob free = Resting(70, 80);
    free.velocity[0] = -400;
    blob before = free;
    BouncePoly(&free, 2 * kPixel, 0, kOne, 0);
    EXPECT_EQ(memcmp(&free, &before, sizeof free), 0);

    // A corner off-centre gives the figure a spin as it bounces.
    blob tilted = Resting(13, 80);
    tilted.velocity[0] = -400;  // the corners at x = 1 are one pixel out, 5 above and below
    BouncePoly(&tilted, 2 * kPixel, 0, kOne, 0);
    EXPECT_GT(tilted.velocity[0], 0);
    EXPECT_NE(tilted.spinrate, 0);
}

TEST(Figures, HeadOnCollisionExchangesNormalSpeeds)
{
    // a upright at (60, 80) moving right; b turned an eighth, its leftmost corner (2) one pixel
    // inside a's right edge at a's height, moving left.
    blob a = Resting(60, 80);
    blob b = Resting(0, 0);
    MakeRot(b.orient, 512);
    int32 rx, ry;
    WorldOffset(b, 2, &rx, &ry);
    b.centre[0] = 71 * kPixel - rx;
    b.centre[1] = 80 * kPixel - ry;
    a.velocity[0] = 384;
    b.velocity[0] = -384;
    const int32 gapBefore = b.centre[0] - a.centre[0];

    BangPoly(&a, &b);
    EXPECT_EQ(a.velocity[0], -384);
    EXPECT_EQ(b.velocity[0], 384);
    EXPECT_EQ(a.velocity[1], 0);
    EXPECT_EQ(b.velocity[1], 0);
    // They moved apart along x by the one-pixel depth, half each.
    const int32 gapAfter = b.centre[0] - a.centre[0];
    EXPECT_NEAR(gapAfter - gapBefore, kPixel, 8);
    EXPECT_EQ(a.centre[1], 80 * kPixel);
    EXPECT_EQ(a.centre[0] - 60 * kPixel, -(b.centre[0] - (71 * kPixel - rx)));
    // The blow hits a at the height of its centre: no spin for a; b is hit off its centre.
    EXPECT_EQ(a.spinrate, 0);
    EXPECT_NE(b.spinrate, 0);

    // Now that they are apart, testing again changes nothing.
    blob a2 = a, b2 = b;
    BangPoly(&a2, &b2);
    EXPECT_EQ(memcmp(&a2, &a, sizeof a), 0);
    EXPECT_EQ(memcmp(&b2, &b, sizeof b), 0);

    // Far apart: the broad test ends it at once.
    blob c = Resting(20, 20), d = Resting(120, 140);
    blob c0 = c, d0 = d;
    BangPoly(&c, &d);
    EXPECT_EQ(memcmp(&c, &c0, sizeof c), 0);
    EXPECT_EQ(memcmp(&d, &d0, sizeof d), 0);
}

TEST(Figures, ArenaHoldsEveryFigure)
{
    // The frames are drawn into a bitmap through a tracing view, so that what is checked is
    // where the outlines were drawn, as well as the state between frames.
    BBitmap bitmap(BRect(0, 0, 200, 200), B_CMAP8, true);
    BView *view = new BView(bitmap.Bounds(), "arena", B_FOLLOW_ALL, B_WILL_DRAW);
    bitmap.AddChild(view);
    bitmap.Lock();
    view->SetTracing(true);

    blob polys[10];
    StartFigures(polys, 10);
    // The first ticks bring the figures that start outside into the arena.
    const int32 settle = 5, ticks = 5000;
    double worstDrawn = 0, worstBetween = 0;
    int64 fastest = 0, fastestSpin = 0;
    for (int32 tick = 0; tick < ticks; tick++) {
        view->ClearTrace();
        StepFigures(polys, 10, view);
        if (tick < settle)
            continue;
        int32 lines = 0;
        for (const view_trace_op &op : view->Trace()) {
            if (op.kind != view_trace_op::STROKE_LINE)
                continue;
            lines++;
            // Pixels are whole: a corner on a wall may floor to the pixel beyond it.
            for (BPoint p : {op.from, op.to})
                worstDrawn = std::max(worstDrawn, OutsidePoint(p.x + 0.5, p.y + 0.5) - 0.5);
        }
        ASSERT_EQ(lines, 40) << "four sides of each of ten figures, tick " << tick;
        for (const blob &b : polys) {
            worstBetween = std::max(worstBetween, Outside(b));
            fastest = std::max<int64>(fastest, std::max(std::llabs(b.velocity[0]), std::llabs(b.velocity[1])));
            fastestSpin = std::max<int64>(fastestSpin, std::llabs(b.spinrate));
        }
    }
    bitmap.Unlock();
    // Every frame shows every figure inside.
    EXPECT_LT(worstDrawn, 1.0);
    // Collisions found after the figures are drawn are undone in the next frame: between
    // frames a corner may be out by part of a collision's depth, never more.
    EXPECT_LT(worstBetween, 6.0);
    // No speed grows without bound: the fastest figure starts at 3100 per tick on each axis.
    EXPECT_LE(fastest, 8000);
    EXPECT_LT(fastestSpin, 512);
}
