#pragma once
// The drawing done by hand on a target's pixels (internal): a switch for tests and benchmarks,
// which compare it with Cairo's drawing of the same thing.

namespace view_pixels {

// Same-size copies of bitmaps by hand (on unless turned off).
void SetBlitsByHand(bool on);

}  // namespace view_pixels
