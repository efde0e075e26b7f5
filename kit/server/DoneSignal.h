#pragma once
// DoneSignal: one thread waits until another says a piece of work is done. Held through a
// shared_ptr by both, so a waiter that gave up on its timeout leaves nothing dangling.

#include <algorithm>
#include <atomic>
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
            fFlag.store(true);
        }
        fChanged.notify_all();
    }
    // True once Set was called; false when timeout (microseconds) passed first. The answer to a
    // request of the server's usually comes within tens of microseconds: the waiter looks for it
    // that long before it sleeps, and so is not woken through the scheduler.
    bool Wait(bigtime_t timeout)
    {
        const bigtime_t look = std::min<bigtime_t>(timeout, kLook);
        const bigtime_t until = system_time() + look;
        for (int32 round = 0; !fFlag.load(); round++) {
            if ((round & 63) == 63 && system_time() >= until)
                break;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        std::unique_lock<std::mutex> hold(fMutex);
        return fChanged.wait_for(hold, std::chrono::microseconds(timeout), [&] { return fDone; });
    }

private:
    static constexpr bigtime_t kLook = 150;
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fDone = false;
    std::atomic<bool> fFlag{false};  // fDone, for the look before sleeping
};

}  // namespace kit_private
