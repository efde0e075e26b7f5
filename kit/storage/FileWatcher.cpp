// The file watcher's thread: one inotify descriptor for the process, one kernel watch per
// folder (shared by every watched file in it), and the quiet-time folding of bursts.

#include "kit/storage/FileWatcher.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/kernel/OS.h"

namespace {

constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR;

struct Watch {
    int wd = -1;          // the folder's kernel watch; -1 once the folder has gone
    std::string path;     // the resolved path, looked at when the hook is called
    std::string leaf;
    file_watch_hook hook;
    bool pending = false;
    bigtime_t first = 0;  // the first notification of the burst being folded
    bigtime_t due = 0;    // when the hook is called unless more arrives
};

// The resolved form of path: the file's real path when it exists, else its folder's real path
// and the leaf as given. False when neither can be resolved.
bool Resolve(const std::string &path, std::string *folder, std::string *leaf)
{
    char real[PATH_MAX];
    std::string full;
    if (realpath(path.c_str(), real) != nullptr) {
        full = real;
    } else {
        size_t slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
        if (dir.empty())
            dir = "/";
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || realpath(dir.c_str(), real) == nullptr)
            return false;
        full = std::string(real) + (std::string(real) == "/" ? "" : "/") + name;
    }
    size_t slash = full.rfind('/');
    *folder = slash == 0 ? "/" : full.substr(0, slash);
    *leaf = full.substr(slash + 1);
    return !leaf->empty();
}

class Watcher {
public:
    Watcher()
    {
        fFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fFd >= 0) {
            std::thread thread([this] { Loop(); });
            fThread = thread.get_id();
            thread.detach();
        }
    }

    int32 Start(const char *path, file_watch_hook hook)
    {
        if (path == nullptr || path[0] == 0 || !hook)
            return B_BAD_VALUE;
        if (fFd < 0)
            return B_NO_INIT;
        std::string folder, leaf;
        if (!Resolve(path, &folder, &leaf))
            return B_ENTRY_NOT_FOUND;
        std::lock_guard<std::mutex> hold(fLock);
        int wd = inotify_add_watch(fFd, folder.c_str(), kFolderEvents);
        if (wd < 0)
            return status_from_errno(errno);
        fFolders[wd]++;
        Watch watch;
        watch.wd = wd;
        watch.path = folder == "/" ? "/" + leaf : folder + "/" + leaf;
        watch.leaf = leaf;
        watch.hook = std::move(hook);
        int32 id = fNext++;
        fWatches.emplace(id, std::move(watch));
        return id;
    }

    status_t Stop(int32 id)
    {
        std::unique_lock<std::mutex> hold(fLock);
        if (std::this_thread::get_id() != fThread)
            fIdle.wait(hold, [&] { return fRunning != id; });
        auto it = fWatches.find(id);
        if (it == fWatches.end())
            return B_BAD_VALUE;
        Forget(it);
        return B_OK;
    }

private:
    // Under fLock.
    void Forget(std::map<int32, Watch>::iterator it)
    {
        int wd = it->second.wd;
        fWatches.erase(it);
        auto folder = fFolders.find(wd);
        if (folder != fFolders.end() && --folder->second == 0) {
            inotify_rm_watch(fFd, wd);
            fFolders.erase(folder);
        }
    }

    // Under fLock.
    void Touch(Watch &watch, bigtime_t now)
    {
        if (!watch.pending) {
            watch.pending = true;
            watch.first = now;
        }
        watch.due = std::min(now + kFileWatchQuiet, watch.first + kFileWatchLongest);
    }

    // Under fLock: what one notification means for the watches.
    void Take(const inotify_event &event, bigtime_t now)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            // Notifications were lost: every watched file may have changed.
            for (auto &entry : fWatches)
                Touch(entry.second, now);
            return;
        }
        const bool folderGone = event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED);
        for (auto &entry : fWatches) {
            Watch &watch = entry.second;
            if (watch.wd != event.wd)
                continue;
            if (folderGone || (event.len > 0 && watch.leaf == event.name))
                Touch(watch, now);
        }
        if (event.mask & IN_IGNORED) {
            // The kernel dropped the folder's watch (the folder went): its files stay watched
            // in name only, and are told once that they are gone.
            fFolders.erase(event.wd);
            for (auto &entry : fWatches) {
                if (entry.second.wd == event.wd)
                    entry.second.wd = -1;
            }
        }
    }

    void Read()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            ssize_t got = read(fFd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            bigtime_t now = system_time();
            std::lock_guard<std::mutex> hold(fLock);
            for (ssize_t at = 0; at + (ssize_t)sizeof(inotify_event) <= got;) {
                const inotify_event *event = reinterpret_cast<const inotify_event *>(buffer + at);
                Take(*event, now);
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    // Calls the hooks whose time has come, one at a time, outside the lock.
    void Fire()
    {
        bigtime_t now = system_time();
        std::vector<int32> due;
        {
            std::lock_guard<std::mutex> hold(fLock);
            for (auto &entry : fWatches) {
                if (entry.second.pending && entry.second.due <= now) {
                    entry.second.pending = false;
                    due.push_back(entry.first);
                }
            }
        }
        for (int32 id : due) {
            file_watch_hook hook;
            std::string path;
            {
                std::lock_guard<std::mutex> hold(fLock);
                auto it = fWatches.find(id);
                if (it == fWatches.end())
                    continue;
                hook = it->second.hook;
                path = it->second.path;
                fRunning = id;
            }
            struct stat st;
            int32 opcode = stat(path.c_str(), &st) == 0 ? B_FILE_WATCH_CHANGED : B_FILE_WATCH_GONE;
            bool keep = hook(opcode);
            hook = nullptr;
            {
                std::lock_guard<std::mutex> hold(fLock);
                fRunning = 0;
                if (!keep) {
                    auto it = fWatches.find(id);
                    if (it != fWatches.end())
                        Forget(it);
                }
            }
            fIdle.notify_all();
        }
    }

    // Milliseconds until the next hook is due; -1 for none.
    int Timeout()
    {
        std::lock_guard<std::mutex> hold(fLock);
        bigtime_t next = -1;
        for (auto &entry : fWatches) {
            if (entry.second.pending && (next < 0 || entry.second.due < next))
                next = entry.second.due;
        }
        if (next < 0)
            return -1;
        bigtime_t wait = next - system_time();
        return wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
    }

    void Loop()
    {
        for (;;) {
            pollfd p = {fFd, POLLIN, 0};
            int ready = poll(&p, 1, Timeout());
            if (ready < 0 && errno != EINTR)
                return;
            if (ready > 0)
                Read();
            Fire();
        }
    }

    int fFd = -1;
    std::thread::id fThread;
    std::mutex fLock;
    std::condition_variable fIdle;
    std::map<int32, Watch> fWatches;
    std::map<int, int32> fFolders;  // kernel watch -> watched files in that folder
    int32 fNext = 1;
    int32 fRunning = 0;  // the watch whose hook is being called; 0 for none
};

// Made on first use and kept for the life of the process: its thread may be inside a hook
// while static objects are destroyed at exit.
Watcher &TheWatcher()
{
    static Watcher *watcher = new Watcher();
    return *watcher;
}

}  // namespace

int32 watch_file(const char *path, file_watch_hook hook)
{
    return TheWatcher().Start(path, std::move(hook));
}

status_t stop_watching_file(int32 id)
{
    return TheWatcher().Stop(id);
}
