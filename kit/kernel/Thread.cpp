// Threads on POSIX threads: a registry of records keyed by kernel thread id.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "kit/kernel/OS.h"
#include "kit/kernel/TimeoutClock.h"

namespace {

enum class ThreadState { kSuspended, kRunning, kDone };

// One spawned thread. Guarded by its own mutex; shared by the registry, the thread and waiters.
struct ThreadRecord {
    std::mutex mutex;
    std::condition_variable changed;  // signalled on every state change and when tid is known
    ThreadState state = ThreadState::kSuspended;
    thread_id tid = -1;
    status_t exitValue = B_OK;
    int32 priority = B_NORMAL_PRIORITY;
    std::string name;
    thread_func entry = nullptr;
    void *arg = nullptr;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<thread_id, std::shared_ptr<ThreadRecord>> threads;
    // Threads that ended and were not waited for yet, oldest first. Many never are (a looper's
    // thread ends on its own), so only the most recent kMaxFinished keep their exit value.
    std::deque<std::pair<thread_id, std::weak_ptr<ThreadRecord>>> finished;
};

const size_t kMaxFinished = 1024;

void note_finished(thread_id id, const std::shared_ptr<ThreadRecord> &record);

Registry &registry()
{
    static Registry *instance = new Registry;  // never freed: threads may outlive static destructors
    return *instance;
}

std::shared_ptr<ThreadRecord> lookup(thread_id id)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.threads.find(id);
    return it == r.threads.end() ? nullptr : it->second;
}

thread_local thread_id tCurrentId = -1;

// A forked child's only thread has a new id: forget the parent's cached one.
void forget_cached_id() { tCurrentId = -1; }
const int kAtForkRegistered = pthread_atfork(nullptr, nullptr, forget_cached_id);

void *thread_start(void *raw)
{
    // The creator's reference, handed over.
    std::shared_ptr<ThreadRecord> record(*static_cast<std::shared_ptr<ThreadRecord> *>(raw));
    delete static_cast<std::shared_ptr<ThreadRecord> *>(raw);

    thread_id self = find_thread(nullptr);
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        record->tid = self;
        record->changed.notify_all();
        record->changed.wait(lock, [&] { return record->state != ThreadState::kSuspended; });
    }
    status_t result = record->entry(record->arg);
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->exitValue = result;
        record->state = ThreadState::kDone;
        record->changed.notify_all();
    }
    note_finished(self, record);
    return nullptr;
}

void note_finished(thread_id id, const std::shared_ptr<ThreadRecord> &record)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.finished.emplace_back(id, record);
    while (r.finished.size() > kMaxFinished) {
        auto [oldId, oldRecord] = r.finished.front();
        r.finished.pop_front();
        auto it = r.threads.find(oldId);
        // Only that very record: the id may belong to a newer thread by now.
        if (it != r.threads.end() && it->second == oldRecord.lock())
            r.threads.erase(it);
    }
}

}  // namespace

thread_id find_thread(const char *name)
{
    if (name == nullptr) {
        if (tCurrentId < 0)
            tCurrentId = static_cast<thread_id>(syscall(SYS_gettid));
        return tCurrentId;
    }
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto &entry : r.threads) {
        // Lock order: the registry, then a record.
        std::lock_guard<std::mutex> recordLock(entry.second->mutex);
        if (entry.second->name == name && entry.second->state != ThreadState::kDone)
            return entry.first;
    }
    return B_NAME_NOT_FOUND;
}

thread_id spawn_thread(thread_func entry, const char *name, int32 priority, void *arg)
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    auto record = std::make_shared<ThreadRecord>();
    record->entry = entry;
    record->arg = arg;
    record->priority = priority;
    record->name = name != nullptr ? std::string(name).substr(0, B_OS_NAME_LENGTH) : "unnamed thread";

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    auto *handover = new std::shared_ptr<ThreadRecord>(record);
    int err = pthread_create(&handle, &attr, thread_start, handover);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete handover;
        return B_NO_MORE_THREADS;
    }
    // The OS keeps at most 15 bytes of a thread's name.
    std::string shortName = record->name.substr(0, B_OS_THREAD_NAME_LENGTH);
    pthread_setname_np(handle, shortName.c_str());

    thread_id id;
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        record->changed.wait(lock, [&] { return record->tid >= 0; });
        id = record->tid;
    }
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A kernel id is reused only after its thread ended; a stale record of that id was never
    // waited for and is dropped.
    r.threads[id] = record;
    return id;
}

status_t resume_thread(thread_id thread)
{
    std::shared_ptr<ThreadRecord> record = lookup(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    std::lock_guard<std::mutex> lock(record->mutex);
    if (record->state != ThreadState::kSuspended)
        return B_BAD_THREAD_STATE;
    record->state = ThreadState::kRunning;
    record->changed.notify_all();
    return B_OK;
}

status_t wait_for_thread_etc(thread_id thread, bigtime_t timeout, status_t *exitValue)
{
    if (thread == find_thread(nullptr))
        return B_NOT_ALLOWED;
    std::shared_ptr<ThreadRecord> record = lookup(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        if (record->state == ThreadState::kSuspended) {
            record->state = ThreadState::kRunning;
            record->changed.notify_all();
        }
        auto done = [&] { return record->state == ThreadState::kDone; };
        if (timeout == B_INFINITE_TIMEOUT) {
            record->changed.wait(lock, done);
        } else if (!record->changed.wait_until(lock, kit_private::deadline_after(timeout), done)) {
            return B_TIMED_OUT;
        }
        if (exitValue != nullptr)
            *exitValue = record->exitValue;
    }
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.threads.find(thread);
    if (it != r.threads.end() && it->second == record)
        r.threads.erase(it);
    return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t *exitValue)
{
    return wait_for_thread_etc(thread, B_INFINITE_TIMEOUT, exitValue);
}

status_t get_thread_name(thread_id thread, char *buffer, size_t size)
{
    std::shared_ptr<ThreadRecord> record = lookup(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    if (buffer == nullptr || size == 0)
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(record->mutex);
    size_t n = std::min(size - 1, record->name.size());
    memcpy(buffer, record->name.data(), n);
    buffer[n] = '\0';
    return B_OK;
}

status_t set_thread_priority(thread_id thread, int32 priority)
{
    std::shared_ptr<ThreadRecord> record = lookup(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    std::lock_guard<std::mutex> lock(record->mutex);
    int32 old = record->priority;
    record->priority = priority;
    return old;
}
