#pragma once
// How much more memory the program may take: the least of the machine's available memory, what
// its control group still allows and what its own limits on address space and data leave. Input
// from outside (a command's output) stops being taken well before any of them runs out, so that
// no allocation fails because of it.

#include "kit/support/SupportDefs.h"

// Bytes the program may still allocate now; a large value when nothing can be read.
int64 MemoryLeft();

// The control group's part: its limit minus its use, from the texts of memory.max and
// memory.current; -1 when the group has no limit ("max") or a text is not a number.
int64 GroupRoom(const char *max, const char *current);
// MemAvailable of a /proc/meminfo text, in bytes; -1 when it has none.
int64 AvailableFromMeminfo(const char *meminfo);
