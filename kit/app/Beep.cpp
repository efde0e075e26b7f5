/*
 * Counts each beep, then calls the installed hook, if there is one.
 */
#include "kit/app/Beep.h"

#include <atomic>

namespace {
std::atomic<int32> sBeeps{0};
std::atomic<void (*)()> sHook{nullptr};
}  // namespace

status_t beep()
{
    sBeeps.fetch_add(1);
    // Loaded once, so a concurrent set_beep_hook cannot null it before the call.
    if (void (*hook)() = sHook.load())
        hook();
    return B_OK;
}

int32 beep_count()
{
    return sBeeps.load();
}

void set_beep_hook(void (*hook)())
{
    sHook.store(hook);
}
