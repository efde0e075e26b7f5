// Counting semaphores in a registry keyed by id. Waiters are served in arrival order: only the
// first in line may take units, so a large request is not starved by a stream of small ones.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "kit/kernel/IdTable.h"
#include "kit/kernel/OS.h"
#include "kit/kernel/TimeoutClock.h"

namespace {

struct Waiter {
    int32 count;
};

// Guarded by its mutex; alive while a caller holds it, so that waiters see `deleted`.
struct Semaphore {
    std::mutex mutex;
    std::condition_variable changed;
    int32 count = 0;
    bool deleted = false;
    std::deque<Waiter *> line;  // waiters, first come first
    std::string name;
};

kit_private::IdTable<Semaphore> &registry()
{
    // Outlives threads still using semaphores.
    static auto *instance = new kit_private::IdTable<Semaphore>;
    return *instance;
}

std::shared_ptr<Semaphore> lookup(sem_id id)
{
    return registry().Find(id);
}

}  // namespace

sem_id create_sem(int32 count, const char *name)
{
    if (count < 0)
        return B_BAD_VALUE;
    auto sem = std::make_shared<Semaphore>();
    sem->count = count;
    sem->name = name != nullptr ? std::string(name).substr(0, B_OS_NAME_LENGTH) : "unnamed sem";
    return registry().Add(std::move(sem), B_NO_MORE_SEMS);
}

status_t delete_sem(sem_id id)
{
    std::shared_ptr<Semaphore> sem = registry().Remove(id);
    if (!sem)
        return B_BAD_SEM_ID;
    std::lock_guard<std::mutex> lock(sem->mutex);
    sem->deleted = true;
    sem->changed.notify_all();
    return B_OK;
}

status_t acquire_sem(sem_id sem)
{
    return acquire_sem_etc(sem, 1, 0, B_INFINITE_TIMEOUT);
}

status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout)
{
    if (count < 1)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (!sem)
        return B_BAD_SEM_ID;
    std::unique_lock<std::mutex> lock(sem->mutex);
    if (sem->line.empty() && sem->count >= count) {
        sem->count -= count;
        return B_OK;
    }
    bool absolute = (flags & B_ABSOLUTE_TIMEOUT) != 0;
    bool relative = !absolute && (flags & B_RELATIVE_TIMEOUT) != 0 && timeout != B_INFINITE_TIMEOUT;
    if (relative && timeout <= 0)
        return B_WOULD_BLOCK;

    Waiter me{count};
    sem->line.push_back(&me);
    auto ready = [&] {
        return sem->deleted || (sem->line.front() == &me && sem->count >= count);
    };
    bool inTime = true;
    if (absolute)
        inTime = sem->changed.wait_until(lock, kit_private::deadline_at(timeout), ready);
    else if (relative)
        inTime = sem->changed.wait_until(lock, kit_private::deadline_after(timeout), ready);
    else
        sem->changed.wait(lock, ready);
    sem->line.erase(std::find(sem->line.begin(), sem->line.end(), &me));
    if (sem->deleted)
        return B_BAD_SEM_ID;
    if (inTime)
        sem->count -= count;
    // The next in line may be able to go now (units left over, or this waiter gave up).
    sem->changed.notify_all();
    return inTime ? B_OK : B_TIMED_OUT;
}

status_t release_sem(sem_id sem)
{
    return release_sem_etc(sem, 1, 0);
}

status_t release_sem_etc(sem_id id, int32 count, uint32)
{
    if (count < 1)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (!sem)
        return B_BAD_SEM_ID;
    std::lock_guard<std::mutex> lock(sem->mutex);
    if (sem->deleted)
        return B_BAD_SEM_ID;
    if (sem->count > INT32_MAX - count)
        return B_BAD_VALUE;
    sem->count += count;
    if (!sem->line.empty())
        sem->changed.notify_all();
    return B_OK;
}

status_t get_sem_count(sem_id id, int32 *count)
{
    if (count == nullptr)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (!sem)
        return B_BAD_SEM_ID;
    std::lock_guard<std::mutex> lock(sem->mutex);
    if (sem->line.empty()) {
        *count = sem->count;
    } else {
        int32 wanted = 0;
        for (const Waiter *w : sem->line)
            wanted += w->count;
        *count = -(wanted - std::min(wanted, sem->count));
    }
    return B_OK;
}
