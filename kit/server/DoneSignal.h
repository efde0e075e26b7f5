#pragma once
// DoneSignal: one thread waits until another says a piece of work is done. Held through a
// shared_ptr by both, so a waiter that gave up on its timeout leaves nothing dangling.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kit/kernel/OS.h"

namespace kit_private {

class DoneSignal {
public:
    void Set()
    {
        {
            std::lock_guard<std::mutex> hold(fMutex);
            fDone = true;
        }
        fChanged.notify_all();
    }
    // True once Set was called; false when timeout (microseconds) passed first.
    bool Wait(bigtime_t timeout)
    {
        std::unique_lock<std::mutex> hold(fMutex);
        return fChanged.wait_for(hold, std::chrono::microseconds(timeout), [&] { return fDone; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fDone = false;
};

}  // namespace kit_private
