// The child reaper's thread: it peeks at ended children without collecting them, and collects
// those that nobody owns.

#include "kit/kernel/ChildReaper.h"

#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>

namespace kit_private {

namespace {

struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    std::set<pid_t> owned;
    int forking = 0;
    unsigned long serial = 0;  // counts changes, so the thread sees one it waited for
};

Registry &registry()
{
    static Registry *r = new Registry;  // the thread outlives static destruction
    return *r;
}

void note_change(Registry &r)
{
    r.serial++;
    r.changed.notify_all();
}

void *reap(void *)
{
    Registry &r = registry();
    for (;;) {
        unsigned long seen;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            seen = r.serial;
        }
        siginfo_t info = {};
        int got = waitid(P_ALL, 0, &info, WEXITED | WNOWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        std::unique_lock<std::mutex> hold(r.lock);
        if (got < 0) {
            // No child at all: wait for the next one to be started.
            r.changed.wait(hold, [&] { return r.serial != seen; });
            continue;
        }
        const pid_t pid = info.si_pid;
        // An owned child is its owner's to collect; a fork under way may have made this child
        // and not registered it yet. Either way, wait until that changes, then look again.
        if (pid <= 0 || r.forking > 0 || r.owned.count(pid) != 0) {
            r.changed.wait(hold, [&] { return r.serial != seen; });
            continue;
        }
        waitpid(pid, nullptr, WNOHANG);
    }
}

}  // namespace

void child_forking()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.forking++;
    note_change(r);
}

void child_owned(pid_t pid)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (pid > 0)
        r.owned.insert(pid);
    r.forking--;
    note_change(r);
}

void child_collected(pid_t pid)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.owned.erase(pid);
    note_change(r);
}

void start_child_reaper()
{
    // A thread that could not be made now (the process is out of descriptors or memory) is
    // tried again by the next start.
    static std::mutex lock;
    static bool started = false;
    std::lock_guard<std::mutex> hold(lock);
    if (started)
        return;
    pthread_t thread;
    started = pthread_create(&thread, nullptr, reap, nullptr) == 0;
    if (started)
        pthread_detach(thread);
}

}  // namespace kit_private
