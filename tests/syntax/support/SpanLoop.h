#pragma once
// The text renderer's loop over one line, as the classifier's callers run it, recording what each call
// answered.

#include <string>

#include "kit/support/SupportDefs.h"

// Runs the loop over the len bytes at text and describes every answer as "class[first,last)" in offsets of
// the whole line, separated by spaces; a plain answer covers the rest of the line. Stops (and appends
// "BROKEN") at an answer outside the classifier's contract, so a broken answer fails the comparison.
std::string SpanLoop(const char *text, int32 len);
