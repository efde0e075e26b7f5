#pragma once
// Status texts for a window's status bar, from any thread.

#include "kit/support/SupportDefs.h"

class BLooper;

// Formats format with value (at most 511 bytes) and posts it as MSG_STATUS_TEXT with "Text" to the
// window's looper; does nothing for a null window. Never waits: when the window's queue is full
// the text is dropped, since the caller may hold a document's lock the window is waiting for.
// The format is always the program's own text: texts from outside (file names, compiler output)
// are posted as MSG_STATUS_TEXT directly.
void DoMsg(BLooper *win, const char *format, int32 value);
