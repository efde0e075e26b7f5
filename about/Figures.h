#pragma once
// The About window's flying figures: small rectangles that move, spin and bounce in fixed-point
// integer arithmetic.
//
// Units. Positions, vertex offsets and velocities are in 1/4096 pixel (per tick); matrix
// elements and unit vectors have 4096 for 1.0; angles and angular velocities are in 1/4096 of a
// full turn (per tick); the bounding radius is in 1/64 pixel. Products are brought back to scale
// by arithmetic right shifts, which round toward minus infinity.
//
// Intermediate products are taken in 64 bits and stored back into the 32-bit (or 16-bit)
// fields, so each step gives exactly what the 32-bit formulas give whenever those do not
// overflow, and a fast figure can never make the arithmetic undefined.
//
// The functions here touch only the figures they are given; the figures that all About windows
// share, and their lock, are in SharedFigures.h.

#include "kit/support/SupportDefs.h"

class BView;

// One figure. Only the upper-left 2 x 2 part of the matrices matters; z is carried, never used.
struct blob {
    int32 centre[3];
    int32 velocity[3];
    // Body coordinates; 0 to 3 are the corners, 4 repeats 0, the rest are zero.
    int32 verts[9][3];
    int32 radius;  // largest corner distance from the centre, 1/64 pixel
    short orient[3][3];
    short spin[3][3];  // the rotation applied each tick, rebuilt from spinrate
    int32 spinrate;
    int32 num;
};

// Restitution against the walls: 4096 is fully elastic.
inline constexpr int32 rest = 4096;
// Fixed-point one, and a pixel in position units.
inline constexpr int32 kOne = 4096;
inline constexpr int32 kPixel = 4096;

// cos and sin of an angle in 1/4096 turns, times 4096 (truncated toward zero).
int32 mycos(int32 a);
int32 mysin(int32 a);
// m becomes the rotation by a.
void MakeRot(short (*m)[3], int32 a);
// Rotates the first two rows of m by a.
void RotMat(short (*m)[3], int32 a);
// out = q x p (through a temporary, so out may be p or q).
void MulMat(short (*p)[3], short (*q)[3], short (*out)[3]);
// Scales the first two columns of each row to length 4096 and makes the 2 x 2 part an exact
// rotation again.
void NormMat(short (*m)[3]);

// A figure numbered n: a 24 x 10 pixel rectangle at (23, 23) pixels, at rest, spinning by 200.
void MakeNewPoly(blob *b, int32 n);
// One tick: move, turn, bounce off the arena's five walls.
void MovePoly(blob *b);
// Bounces b off the wall through (px, py) (position units) with inward unit normal (nx, ny),
// when a corner is outside it.
void BouncePoly(blob *b, int32 px, int32 py, int32 nx, int32 ny);
// Corners of b inside a: the two move apart by the depth of the intrusion and, when they are
// moving into each other, exchange their speeds along the hit edge's normal.
void BangPoly(blob *a, blob *b);
// The outline through the corners in the view's high colour, in whole pixels.
void DrawPoly(blob *b, BView *view);

// The world offset of a body vertex under the figure's orientation.
void WorldOffset(const blob &b, int32 vertex, int32 *rx, int32 *ry);
// The pixel DrawPoly puts corner k at.
void CornerPixel(const blob &b, int32 corner, int32 *x, int32 *y);

// The start state of count figures: on a diagonal from (23, 223) to (203, 43) pixels, all moving
// down and to the right, faster with each number, not spinning.
void StartFigures(blob *polys, int32 count);
// One frame: every figure moves, is drawn into view (when there is one), then every pair is
// tested for collisions both ways. Collisions found now show in the next frame.
void StepFigures(blob *polys, int32 count, BView *view);
