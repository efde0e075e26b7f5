#pragma once
// The figures that every About window animates, and the lock that guards them.
//
// Each About window advances these same figures from its own thread, so two open windows move
// them twice per pair of ticks. Whoever reads or changes them holds `lock`: the windows while
// they draw a frame (window, then bitmap, then this lock), ShowAbout while it starts them again.
// Nothing else is locked while it is held.

#include <mutex>

#include "about/Figures.h"

struct SharedFigures {
    std::mutex lock;
    blob mypoly[100];
    // How many of mypoly are in use.
    int32 nump = 10;
    // Frames the figures have been stepped through, by every window together, since the
    // program started (ShowAbout does not reset it).
    int64 frames = 0;
};

// Built on first use, never freed (an About window may draw until the program ends).
SharedFigures &Figures();
