// The shared timer thread of BMessageRunner.

#include "kit/app/MessageRunner.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "kit/app/Message.h"
#include "kit/kernel/OS.h"
#include "kit/kernel/TimeoutClock.h"

namespace {

// One runner's schedule, guarded by Timer's fMutex. An entry that has counted down to 0 stays in
// the table until its runner is destroyed, so GetInfo and SetCount still work on it.
struct Entry {
    BMessenger target;
    BMessage message;
    bigtime_t interval;
    int32 remaining;   // -1: for ever
    bigtime_t due;     // system_time() of the next delivery
};

// base + interval, held at B_INFINITE_TIMEOUT (never) instead of wrapping for far intervals.
bigtime_t later(bigtime_t base, bigtime_t interval)
{
    // Compares by subtraction because base + interval could overflow before any check. With a
    // limit of 100, base 90 and interval 20, 20 > 10 gives 100.
    return interval > B_INFINITE_TIMEOUT - base ? B_INFINITE_TIMEOUT : base + interval;
}

// The runners' table and the timer thread. Never destroyed: the thread runs until the end.
class Timer {
public:
    static Timer &Get()
    {
        static Timer *timer = new Timer;
        return *timer;
    }

    int32 Add(Entry entry)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fStarted) {
            // The new thread may start at once but blocks on fMutex until the entry below is in
            // the table. If spawning fails, the negative error takes the place of an id and
            // fStarted stays false, so the next Add tries again.
            thread_id thread = spawn_thread(ThreadEntry, "message runner", B_NORMAL_PRIORITY, this);
            if (thread < 0)
                return thread;
            resume_thread(thread);
            fStarted = true;
        }
        // Ids count up from 1, which leaves negative results for errors and -1 for "none".
        int32 id = fNextId++;
        fEntries.emplace(id, std::move(entry));
        // The thread may be asleep until a later due time, so it has to look at the table again.
        fChanged.notify_all();
        return id;
    }

    // Removes the runner and waits while it is being delivered.
    void Remove(int32 id)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        // Erasing first prevents another delivery from being chosen. The wait then releases
        // fMutex, which Run needs to finish a delivery in progress. Called from within that same
        // delivery, it would wait for itself.
        fEntries.erase(id);
        fChanged.wait(lock, [&] { return fSending != id; });
    }

    // Runs the change on the entry under fMutex, which is not recursive, so the change must not
    // call back into Timer. GetInfo reads through here too; its needless wake-up only causes a
    // rescan.
    template <typename F>
    status_t Change(int32 id, F change)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = fEntries.find(id);
        if (it == fEntries.end())
            return B_BAD_VALUE;
        change(it->second);
        fChanged.notify_all();
        return B_OK;
    }

private:
    static status_t ThreadEntry(void *timer)
    {
        static_cast<Timer *>(timer)->Run();
        return B_OK;
    }

    // Each pass scans the whole table afresh, since entries may have come, gone or changed while
    // the mutex was released in a wait or a send. At most one message is sent per pass.
    void Run()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        for (;;) {
            bigtime_t now = system_time();
            int32 dueId = -1;
            bigtime_t earliest = B_INFINITE_TIMEOUT;
            for (auto &[id, entry] : fEntries) {
                if (entry.remaining == 0)
                    continue;
                // Being strict, this never picks an entry due at B_INFINITE_TIMEOUT, and on a tie
                // the lower id goes first because the map is ordered.
                if (entry.due < earliest) {
                    earliest = entry.due;
                    dueId = id;
                }
            }
            if (dueId < 0) {
                fChanged.wait(lock);
                continue;
            }
            if (earliest > now) {
                // Ends at the due time or at a change in the table. Either way the loop starts
                // over instead of assuming that this entry is still the earliest.
                fChanged.wait_until(lock, kit_private::deadline_after(earliest - now));
                continue;
            }
            // This reference is good only until the unlock below, when Remove may erase the entry;
            // hence the copies of target and message. For the new due time, take due 1000,
            // interval 100 and now 1350: max(1100, 1351) gives 1351, and the tick after that is
            // due at 1451.
            Entry &entry = fEntries.at(dueId);
            BMessenger target = entry.target;
            BMessage message = entry.message;
            // The next tick counts from now when this one is late, so a stalled timer does not
            // burst to catch up.
            entry.due = max_c(later(entry.due, entry.interval), now + 1);
            // Counted before the send and whatever its result, so a tick refused by a full queue
            // uses up one of the count.
            if (entry.remaining > 0)
                entry.remaining--;
            // Set before the mutex is released, so that a Remove arriving during the send sees it
            // and waits.
            fSending = dueId;
            lock.unlock();
            status_t status = target.SendMessage(&message, nullptr, 0);
            lock.lock();
            fSending = -1;
            fChanged.notify_all();
            if (status == B_BAD_PORT_ID) {
                // Looked up again because the runner may have been removed during the send.
                auto it = fEntries.find(dueId);
                if (it != fEntries.end())
                    it->second.remaining = 0;  // the target is gone: nothing more to send
            }
        }
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::map<int32, Entry> fEntries;
    int32 fNextId = 1;
    int32 fSending = -1;
    bool fStarted = false;
};

}  // namespace

BMessageRunner::BMessageRunner(const BMessenger &target, const BMessage *message,
                               bigtime_t interval, int32 count)
    : fStatus(B_BAD_VALUE)
{
    if (message == nullptr || !target.IsValid() || interval <= 0 || count == 0)
        return;
    // Any negative count is stored as -1, the one value GetInfo reports for an endless runner.
    int32 id = Timer::Get().Add(Entry{target, *message, interval, count < 0 ? -1 : count,
                                      later(system_time(), interval)});
    if (id < 0) {
        fStatus = id;
        return;
    }
    // On every failure above fId keeps its -1, which makes the setters answer B_NO_INIT and the
    // destructor do nothing.
    fId = id;
    fStatus = B_OK;
}

BMessageRunner::BMessageRunner(const BMessenger &target, const BMessage &message,
                               bigtime_t interval, int32 count)
    : BMessageRunner(target, &message, interval, count)
{
}

BMessageRunner::~BMessageRunner()
{
    if (fId >= 0)
        Timer::Get().Remove(fId);
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
    if (fId < 0)
        return B_NO_INIT;
    if (interval <= 0)
        return B_BAD_VALUE;
    return Timer::Get().Change(fId, [&](Entry &entry) {
        entry.interval = interval;
        // The pending tick is rescheduled as well; otherwise a change from an hour to a second
        // would first wait out the hour.
        entry.due = later(system_time(), interval);
    });
}

status_t BMessageRunner::SetCount(int32 count)
{
    if (fId < 0)
        return B_NO_INIT;
    // A count of 0 halts the runner, and a later nonzero count revives it. The due time is not
    // touched, so if it has passed meanwhile the first message goes out at once.
    return Timer::Get().Change(fId, [&](Entry &entry) { entry.remaining = count < 0 ? -1 : count; });
}

status_t BMessageRunner::GetInfo(bigtime_t *interval, int32 *count) const
{
    if (fId < 0)
        return B_NO_INIT;
    // Both values are read under one hold of the mutex, so they belong together. Either pointer
    // may be null.
    return Timer::Get().Change(fId, [&](Entry &entry) {
        if (interval != nullptr)
            *interval = entry.interval;
        if (count != nullptr)
            *count = entry.remaining;
    });
}
