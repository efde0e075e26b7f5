#pragma once
// DiskWatch: a document's eye on its file. While the document has a file, the kit's file
// watcher reports every change to it; the report reaches this handler in the document's own
// loop, which compares the file with what the document last read or wrote (its stamp) and,
// when someone else changed it:
//   - tells every window of the document in its status bar at once;
//   - reloads a clean document, keeping each cursor on its line (as Revert does, the history
//     starts again from the file);
//   - asks a modified one "Reload" (its changes go) or "Keep Mine" (the next save writes them
//     over the file), in an alert that does not block the loop;
//   - marks a document whose file was deleted as lost (the application's mark '!'); saving it
//     writes the file again.
//
// Threads. Note and Handle run on the document's thread or with the document locked; the
// watcher's hook only posts to the document (never waits), so a document that has gone simply
// ends its watch. The watch is a member of its document and ends with it.

#include <string>

#include "kit/support/SupportDefs.h"

class Buff;
class BMessage;
class BMessenger;

// What a file looked like: enough to tell a write of ours from anybody else's.
struct DiskStamp {
    bool exists = false;
    uint64 device = 0, inode = 0;
    int64 size = 0;
    int64 modified = 0;  // nanoseconds
    bool operator==(const DiskStamp &) const = default;
    static DiskStamp Of(const std::string &path);
    // The stamp of an open file: what this program itself read or wrote, whatever its name has
    // come to name since.
    static DiskStamp OfOpen(int fd);
};

class DiskWatch {
public:
    static constexpr uint32 kChanged = 'DWch';  // from the watcher: "path", "opcode"
    static constexpr uint32 kAnswer = 'DWan';   // from the alert: "which"

    explicit DiskWatch(Buff *doc);
    ~DiskWatch();
    DiskWatch(const DiskWatch &) = delete;
    DiskWatch &operator=(const DiskWatch &) = delete;

    // After the document has read or written its file: takes the file's stamp and watches the
    // document's file (a new one after Save As; none for a document without a file). A save,
    // a load and a revert give the stamp of the file they wrote or read, taken from its
    // descriptor (a save's before the rename that names it, a read's before reading): whatever
    // happens under the name after that, also in the moment before this call, is someone else's
    // change and is reported. Without one, the stamp is read by the file's name.
    void Note();
    void Note(const DiskStamp &written);
    // Handles the two codes above (the document's dispatch hands them here); false for others.
    bool Handle(BMessage *message);

    // The stamp last taken, the watched path and whether the question is open (for tests).
    const DiskStamp &Seen() const { return fSeen; }
    const std::string &Watched() const { return fWatched; }
    bool Asking() const { return fAsking; }

private:
    // Posts a watcher's report to the document; false once the document has gone.
    static bool Report(const BMessenger &target, const std::string &path, int32 opcode);
    void Changed(BMessage *message);
    void Answered(BMessage *message);
    // Reads the file again, each cursor staying on its line (its column kept where the line is
    // long enough).
    void Reload();
    void Tell(const char *text);
    void Ask();
    void Unwatch();

    Buff *fDoc;
    DiskStamp fSeen;
    std::string fWatched;
    int32 fWatch = 0;
    bool fAsking = false;
};
