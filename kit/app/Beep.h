#pragma once
// beep(): the system bell. Every call is counted (tests read beep_count()); the sound itself is
// made by a hook that the display server installs; without one the bell is silent.
// Callable from any thread.

#include "kit/support/SupportDefs.h"

status_t beep();
// Calls of beep() since the program started.
int32 beep_count();
// Installs the function that makes the bell heard (NULL: silent). Called on the beeping thread.
void set_beep_hook(void (*hook)());
