// BSBar: value changes become drawing-port codes; the per-document positions.

#include "render/BSBar.h"

#include <cmath>
#include <cstdio>

#include "messages/PortCodes.h"
#include "store/zr_list.h"

namespace {

constexpr int32 kListHint = 16;

}  // namespace

BSBar::BSBar(BRect frame, const char *name, port_id p, int32 min, int32 max, orientation direction)
    : BScrollBar(frame, name, nullptr, (float)min, (float)max, direction),
      lastValue(-1),
      port(p),
      keys(new CList(kListHint)),
      values(new CList(kListHint)),
      current(nullptr)
{
}

BSBar::~BSBar()
{
    delete keys;
    delete values;
}

void BSBar::ValueChanged(float value)
{
    if (value == lastValue)
        return;
    // Never waits: the drawing thread may itself be the caller, or be waiting for the window's
    // lock that the caller holds; a full port already holds a pass's worth of codes.
    write_port_etc(port, PORT_REPAINT, nullptr, 0, B_RELATIVE_TIMEOUT, 0);
    lastValue = value;
}

void BSBar::Capture(float unit)
{
    if (current == nullptr)
        return;
    const int32 index = keys->IndexOf(current);
    if (index < 0) {
        printf("error in BSBar->ChangeBuff()\n");
        fflush(stdout);
        return;
    }
    values->SwapWithF(Value() / unit, index);
}

void BSBar::ChangeIndex(float unit, void *key, float initial)
{
    current = key;
    const int32 index = keys->IndexOf(key);
    if (index < 0) {
        keys->Add(key, keys->count);
        values->AddF(initial, values->count);
        SetValue(initial);
    } else {
        // To 1/64 pixel: the division and multiplication by unit must not cost a pixel.
        SetValue(std::round(values->ItemF(index) * unit * 64) / 64);
    }
}
