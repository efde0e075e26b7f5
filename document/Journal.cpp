/*
 * Keeps snapshots of modified documents on disk and finds those left by editors that have ended.
 * SetDocuments maintains the shared list of tracked documents; Pass copies that list under fLock,
 * lets Visit or Drop work on the copy with fLock free, then merges the outcome back by number. The
 * journal's thread and direct callers both go through Pass, which fPassLock serialises. For
 * recovery, DeadSessions gives the folders whose lock is free, ReadSession lists the entries of
 * one and RemoveSession deletes it.
 */
#include "document/Journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "document/UBuffer.h"
#include "kit/kernel/OS.h"

namespace {

constexpr const char *kSessionPrefix = "session-";

// Makes every missing folder of path with mode 0700.
bool MakeFolders(const std::string &path)
{
    // Starting at 1 skips the empty part before a leading slash: "/a/b" makes "/a" at 2 and "/a/b"
    // at 4, the end of the string.
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir also answers EEXIST for a plain file of that name, so only this check proves that the
    // path is a folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWhole(const std::string &path, std::string *bytes)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[64 * 1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->append(buffer, n);
    // fread answers 0 both at the end and on an error. Bytes read before an error stay in *bytes.
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

std::vector<std::string> Names(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

Journal::Journal(const std::string &folder, bigtime_t quiet, bigtime_t tick)
    : fQuiet(quiet), fTick(tick)
{
    // Every early return leaves fStatus at B_NO_INIT and starts no thread; Pass then does nothing.
    if (folder.empty() || !MakeFolders(folder))
        return;
    // The pid, the time and a count: unique among this program's sessions, and two programs
    // cannot share a pid at once.
    static std::atomic<int32> sessions{0};
    char name[96];
    snprintf(name, sizeof name, "%s%d-%lld-%d", kSessionPrefix, (int)getpid(),
             (long long)time(nullptr), (int)sessions++);
    fSession = folder + "/" + name;
    if (mkdir(fSession.c_str(), 0700) != 0)
        return;
    // The kernel frees the lock when the process ends, however it ends. O_CLOEXEC keeps a program
    // started by the editor from holding it on.
    fLockFd = open((fSession + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fLockFd < 0 || flock(fLockFd, LOCK_EX | LOCK_NB) != 0)
        return;
    if (!WriteFile("desktop", Desktop() + "\n"))
        return;
    // Set before the thread starts, because Pass gives up unless it sees B_OK.
    fStatus = B_OK;
    fThread = std::thread([this] { Loop(); });
}

Journal::~Journal()
{
    {
        // Setting fStop under the lock means Loop cannot test it, miss the notification and then
        // sleep a whole tick.
        std::lock_guard<std::mutex> hold(fLock);
        fStop = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
        fThread.join();
    if (fLockFd >= 0)
        close(fLockFd);
    fLockFd = -1;
}

void Journal::End()
{
    {
        std::lock_guard<std::mutex> hold(fLock);
        fStop = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
        fThread.join();
    // The thread has been joined, so it cannot write a file back into the folder, and the lock is
    // still held, so DeadSessions in another editor does not take the session for a dead one
    // meanwhile.
    if (fStatus == B_OK)
        RemoveSession(fSession);
    if (fLockFd >= 0)
        close(fLockFd);
    fLockFd = -1;
    fStatus = B_NO_INIT;
}

void Journal::SetDocuments(const std::vector<Buff *> &docs)
{
    std::lock_guard<std::mutex> hold(fLock);
    std::vector<Tracked> next;
    std::vector<bool> kept(fTracked.size(), false);
    for (Buff *doc : docs) {
        bool found = false;
        for (size_t i = 0; i < fTracked.size() && !found; i++) {
            // The pointer alone is not enough: a new document may lie at the address of one that
            // has ended. The old messenger is then no longer valid, and the new document gets its
            // own number.
            if (fTracked[i].doc == doc && doc != nullptr && fTracked[i].target.IsValid()) {
                next.push_back(fTracked[i]);
                kept[i] = true;
                found = true;
            }
        }
        if (found || doc == nullptr)
            continue;
        Tracked tracked;
        tracked.doc = doc;
        tracked.target = BMessenger(nullptr, doc);
        // Numbers only count up within a session. They name the files, so dropping an old entry
        // cannot delete those of a newer document.
        tracked.number = fNext++;
        next.push_back(tracked);
    }
    // What has left the list keeps its place until a pass has removed its entry.
    for (size_t i = 0; i < fTracked.size(); i++) {
        if (!kept[i] && fTracked[i].hasEntry) {
            Tracked gone = fTracked[i];
            // A null doc is what makes Pass call Drop; the number is kept because it names the
            // files to delete.
            gone.doc = nullptr;
            gone.target = BMessenger();
            next.push_back(gone);
        }
    }
    fTracked.swap(next);
}

void Journal::Loop()
{
    std::unique_lock<std::mutex> hold(fLock);
    while (!fStop) {
        fWake.wait_for(hold, std::chrono::microseconds(fTick), [this] { return fStop; });
        if (fStop)
            break;
        // Pass takes fLock itself, and a std::mutex must not be locked twice by one thread.
        hold.unlock();
        Pass();
        hold.lock();
    }
}

int32 Journal::Pass()
{
    if (fStatus != B_OK)
        return 0;
    std::lock_guard<std::mutex> pass(fPassLock);
    std::vector<Tracked> tracked;
    {
        std::lock_guard<std::mutex> hold(fLock);
        // Working on a copy lets SetDocuments go ahead while documents are being read and written
        // to disk.
        tracked = fTracked;
    }
    int32 written = 0;
    for (Tracked &t : tracked) {
        if (t.doc == nullptr) {
            Drop(t);
        } else if (Visit(t)) {
            written++;
        }
    }
    std::lock_guard<std::mutex> hold(fLock);
    // SetDocuments may have swapped the list during the pass, so entries are matched by number and
    // not by position.
    for (const Tracked &t : tracked) {
        auto it = std::find_if(fTracked.begin(), fTracked.end(),
                               [&t](const Tracked &x) { return x.number == t.number; });
        if (it == fTracked.end())
            continue;
        if (t.doc == nullptr && !t.hasEntry) {
            if (it->doc == nullptr)
                fTracked.erase(it);
            continue;
        }
        // Only the results go back. SetDocuments may have cleared doc and target meanwhile, and
        // overwriting them would bring a removed document back.
        it->written = t.written;
        it->hasEntry = t.hasEntry;
    }
    return written;
}

void Journal::Drop(Tracked &t)
{
    if (!t.hasEntry)
        return;
    std::string base = fSession + "/" + std::to_string(t.number);
    // The text goes first: ReadSession looks for ".text" files, so an ".info" left alone is not
    // taken for an entry.
    unlink((base + ".text").c_str());
    unlink((base + ".info").c_str());
    t.hasEntry = false;
    // Forgetting the stamp makes a later visit write the document again even if its stamp is the
    // same as before.
    t.written = -1;
}

bool Journal::Visit(Tracked &t)
{
    if (t.target.LockTargetWithTimeout(0) != B_OK)
        return false;  // busy or gone: another tick
    BLooper *looper = nullptr;
    t.target.Target(&looper);
    Buff *doc = static_cast<Buff *>(looper);
    // The lock was taken through the messenger, so the looper must be released on each way out,
    // also when it is not the expected document.
    if (doc == nullptr || doc != t.doc) {
        if (looper != nullptr)
            looper->Unlock();
        return false;
    }
    const bool modified = !doc->shell && doc->changed != 0;
    const bool quiet = system_time() - doc->changed >= fQuiet;
    const int32 stamp = doc->Now();
    // Size() counts two bytes more than are journaled, and Fetch below starts at position 1: a
    // Size() of 12 gives 10 bytes, from positions 1 to 10.
    const int32 size = doc->Size() - 2;
    std::string info = (doc->ref.IsEmpty() ? std::string() : doc->ref.Path()) + "\n" +
                       doc->name + "\n";
    doc->Unlock();
    // A document that has become unmodified needs no recovery, so its files go at once, without
    // waiting for the quiet time.
    if (!modified) {
        Drop(t);
        return false;
    }
    if (!quiet || stamp == t.written)
        return false;

    // The copy, slice by slice: typing goes on between slices, and any change abandons it.
    std::string text;
    text.resize(static_cast<size_t>(size));
    for (int32 at = 0; at < size;) {
        if (t.target.LockTargetWithTimeout(0) != B_OK)
            return false;
        // The lock was free between slices. Without this check the snapshot could join parts of
        // two versions of the text.
        if (doc->Now() != stamp || doc->Size() - 2 != size) {
            doc->Unlock();
            return false;
        }
        // A text of 150000 bytes is copied as 65536, 65536 and 18928 bytes.
        const int32 n = std::min(kSlice, size - at);
        const int32 got = doc->Fetch(text.data() + at, n, 1 + at);
        doc->Unlock();
        if (got != n)
            return false;
        at += n;
    }
    std::string base = std::to_string(t.number);
    if (!WriteFile(base + ".text", text) || !WriteFile(base + ".info", info))
        return false;
    // Recorded only when both files are in place, so a failed write is tried again on the next
    // pass.
    t.written = stamp;
    t.hasEntry = true;
    return true;
}

bool Journal::WriteFile(const std::string &name, const std::string &bytes)
{
    std::string final = fSession + "/" + name;
    // The temporary name ends in ".new", so ReadSession passes over one that a crash left behind.
    std::string temporary = final + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered; the loop goes on from where it stopped.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // No fsync: the journal guards against the editor's end, not the machine's, and must not
    // make a slow disk felt.
    if (close(fd) != 0 || rename(temporary.c_str(), final.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string Journal::DefaultFolder()
{
    const char *state = getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/ondle";
    const char *home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/ondle";
    return std::string();
}

std::string Journal::Desktop()
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr ? runtime : "";
}

std::vector<std::string> Journal::DeadSessions(const std::string &folder,
                                               const std::string *desktop)
{
    std::vector<std::string> dead;
    for (const std::string &name : Names(folder)) {
        if (name.rfind(kSessionPrefix, 0) != 0)
            continue;
        std::string session = folder + "/" + name;
        int fd = open((session + "/lock").c_str(), O_RDWR | O_CLOEXEC);
        // A folder without a lock file is passed over: its editor may have made the folder and not
        // yet the lock.
        if (fd < 0)
            continue;
        // The lock is held by its editor for its whole life: free means it has ended.
        bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free)
            flock(fd, LOCK_UN);
        close(fd);
        if (!free)
            continue;
        if (desktop != nullptr) {
            std::string ran;
            ReadWhole(session + "/desktop", &ran);
            // The constructor wrote the value with a newline after it, which has to go before the
            // comparison.
            if (!ran.empty() && ran.back() == '\n')
                ran.pop_back();
            if (ran != *desktop)
                continue;
        }
        dead.push_back(session);
    }
    return dead;
}

std::vector<JournalEntry> Journal::ReadSession(const std::string &session)
{
    std::vector<JournalEntry> entries;
    for (const std::string &name : Names(session)) {
        const std::string suffix = ".text";
        // This leaves out "lock", "desktop", the ".info" files and a bare ".text" without a
        // number.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string base = session + "/" + name.substr(0, name.size() - suffix.size());
        std::string info;
        if (!ReadWhole(base + ".info", &info))
            continue;
        JournalEntry entry;
        size_t end = info.find('\n');
        entry.path = info.substr(0, end);
        if (end != std::string::npos) {
            // With "/a/b.c\nb.c\n" end is 6 and nameEnd is 10, so the name is the 3 bytes from 7,
            // "b.c". Without a first newline the whole text is the path and the name stays empty.
            size_t nameEnd = info.find('\n', end + 1);
            entry.name = info.substr(end + 1, nameEnd == std::string::npos ? std::string::npos
                                                                         : nameEnd - end - 1);
        }
        entry.textFile = base + ".text";
        entries.push_back(entry);
    }
    return entries;
}

void Journal::RemoveSession(const std::string &session)
{
    // Names has read the whole folder before the first unlink, so deleting does not disturb the
    // listing. Subfolders are not entered; rmdir fails if anything remains.
    for (const std::string &name : Names(session))
        unlink((session + "/" + name).c_str());
    rmdir(session.c_str());
}
