#pragma once
// BSBar: a scroll bar of the document window that scrolls nothing itself. A change of its value
// posts PORT_REPAINT to the editing view's drawing port, and the drawing thread then follows the
// bars. Each bar also remembers, per document it has shown, where it stood, so that a window that
// switches documents returns to each where it left it.
//
// Threads: used on the window's thread, and by the editing view's drawing pass with the window
// locked (SetValue); ValueChanged only writes to the port, which any thread may do. The bar owns
// its two lists; the documents in them are borrowed keys compared as pointers.

#include "kit/interface/ScrollBar.h"
#include "kit/kernel/OS.h"
#include "kit/support/SupportDefs.h"

class CList;

class BSBar : public BScrollBar {
public:
    // A bar with no target view, range min .. max, posting to port.
    BSBar(BRect frame, const char *name, port_id port, int32 min, int32 max, orientation direction);
    ~BSBar() override;
    BSBar(const BSBar &) = delete;
    BSBar &operator=(const BSBar &) = delete;

    // Posts PORT_REPAINT when value differs from the last one reported; never scrolls a view.
    void ValueChanged(float value) override;
    // Saves the current document's value, in units of unit ("error in BSBar->ChangeBuff()\n"
    // when the current document is not in the list).
    void Capture(float unit);
    // Switches to document key: a key seen before gets its saved value back (times unit), a new one
    // is added with initial as its value.
    void ChangeIndex(float unit, void *key, float initial);

    float lastValue;  // the value last reported to the port
    port_id port;     // the editing view's drawing port
    CList *keys;      // documents shown, in order of first showing (owned list)
    CList *values;    // one float per key: its value in units (owned list)
    void *current;    // the document shown now; null before the first ChangeIndex
};
