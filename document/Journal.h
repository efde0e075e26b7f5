#pragma once
// Journal: the recovery journal of modified documents, so that a crash or a kill loses at most
// the last few seconds of typing.
//
// Layout. The journal folder (normally $XDG_STATE_HOME/ondle, else ~/.local/state/ondle) holds
// one session folder per running editor, "session-<pid>-<start>", with a file "lock" that the
// editor holds locked (flock) for its whole life, a file "desktop" naming the desktop session it
// ran in ($XDG_RUNTIME_DIR), and for each modified document two files:
// "<n>.text" (its text, as a snapshot) and "<n>.info" (the file's path or an empty line, then
// the document's name). Both are written beside their final name and renamed over it, so a
// crash mid-write leaves the previous snapshot. A clean end removes the session folder; a
// session whose lock nobody holds belongs to an editor that ended without one.
//
// Threads. The journal has a thread of its own that looks at the documents once a tick. A
// document that is modified, not a shell, and whose last change is at least `quiet` old is
// copied out in slices of kSlice bytes, each under a short hold of the document's lock (so a
// keystroke waits at most for one slice), and written to disk without any lock; a change during
// the copy abandons it until the document is quiet again. Documents are reached through
// messengers, so a document that has ended is simply skipped. SetDocuments may be called from
// any thread; End from the owner's thread only.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/app/Messenger.h"
#include "kit/support/SupportDefs.h"

class Buff;

// A journaled document found in a session that ended without a clean end.
struct JournalEntry {
    std::string path;  // the document's file; empty for an untitled document
    std::string name;  // the document's name then
    std::string textFile;  // where its text is
};

class Journal {
public:
    static constexpr int32 kSlice = 64 * 1024;
    static constexpr bigtime_t kQuiet = 2000000;  // "a few seconds after typing stops"
    static constexpr bigtime_t kTick = 1000000;

    // Starts a session below folder (made with mode 0700 when missing) and its thread.
    explicit Journal(const std::string &folder, bigtime_t quiet = kQuiet, bigtime_t tick = kTick);
    // Stops the thread; the session's files stay, as after a crash (End removes them).
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // B_OK once the session folder is made and locked.
    status_t InitCheck() const { return fStatus; }
    const std::string &Session() const { return fSession; }

    // The documents to journal from now on; entries of documents no longer given are removed.
    void SetDocuments(const std::vector<Buff *> &docs);
    // Runs one look at the documents now, on the caller's thread (the thread does the same
    // every tick); answers the number of documents written.
    int32 Pass();
    // A clean end: stops the thread and removes the session folder.
    void End();

    // $XDG_STATE_HOME/ondle when XDG_STATE_HOME is an absolute path, else ~/.local/state/ondle
    // ($HOME); empty when neither is known.
    static std::string DefaultFolder();
    // Session folders below folder that no running editor holds, oldest first; with desktop
    // given, only those of editors that ran in that desktop session (the runtime folder,
    // $XDG_RUNTIME_DIR, they had): a journal belongs to the login it was typed in, and editors
    // run in sessions of their own (tests) never offer each other's work.
    static std::vector<std::string> DeadSessions(const std::string &folder,
                                                 const std::string *desktop = nullptr);
    // The desktop session this program runs in ($XDG_RUNTIME_DIR, or "" without one).
    static std::string Desktop();
    // The documents journaled in a session folder.
    static std::vector<JournalEntry> ReadSession(const std::string &session);
    // Removes a session folder and everything in it.
    static void RemoveSession(const std::string &session);

private:
    struct Tracked {
        BMessenger target;
        Buff *doc = nullptr;  // identity only; never used without the target locked
        int32 number = 0;
        int32 written = -1;   // the version stamp last written; -1 for none
        bool hasEntry = false;
    };
    void Loop();
    // Writes one document's entry when it is due; true when written.
    bool Visit(Tracked &tracked);
    void Drop(Tracked &tracked);
    bool WriteFile(const std::string &name, const std::string &bytes);

    std::string fSession;
    int fLockFd = -1;
    status_t fStatus = B_NO_INIT;
    bigtime_t fQuiet, fTick;

    std::mutex fLock;  // guards fTracked, fNext and fStop
    std::condition_variable fWake;
    std::vector<Tracked> fTracked;
    int32 fNext = 1;
    bool fStop = false;
    std::mutex fPassLock;  // one pass at a time (the thread's or a caller's)
    std::thread fThread;
};
