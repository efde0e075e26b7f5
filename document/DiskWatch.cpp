/*
 * Follows the file behind a document and reacts when another program changes it. Note records the
 * file's stamp in fSeen and keeps a watch on the current path; the watch posts kChanged to the
 * document, and Handle passes it to Changed. A stamp equal to fSeen is ignored, an unmodified
 * document is reloaded, and a modified one raises an alert whose answer returns through Handle to
 * Answered. The document's own saves and loads must therefore be noted, or they would look like
 * outside changes.
 */
#include "document/DiskWatch.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/interface/Alert.h"
#include "kit/interface/Invoker.h"
#include "kit/storage/FileWatcher.h"
#include "messages/Messages.h"
#include "store/NTree.h"

namespace {

constexpr const char *kFieldPath = "path";
constexpr const char *kFieldOpcode = "opcode";
constexpr const char *kFieldWhich = "which";

DiskStamp StampOf(const struct stat &st)
{
    DiskStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Seconds and nanoseconds join in one number: 5 s and 20 ns give 5000000020. The cast comes
    // first so that the product is computed in 64 bits.
    stamp.modified = int64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

DiskStamp DiskStamp::Of(const std::string &path)
{
    struct stat st;
    // Any failure of stat, not just a missing file, yields the default stamp.
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return DiskStamp();
    return StampOf(st);
}

DiskStamp DiskStamp::OfOpen(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return DiskStamp();
    return StampOf(st);
}

DiskWatch::DiskWatch(Buff *doc) : fDoc(doc) {}

DiskWatch::~DiskWatch()
{
    Unwatch();
}

void DiskWatch::Unwatch()
{
    if (fWatch > 0)
        stop_watching_file(fWatch);
    fWatch = 0;
    fWatched.clear();
}

void DiskWatch::Note()
{
    const std::string path = fDoc->ref.IsEmpty() ? std::string() : fDoc->ref.Path();
    Note(DiskStamp::Of(path));
}

void DiskWatch::Note(const DiskStamp &written)
{
    const std::string path = fDoc->ref.IsEmpty() ? std::string() : fDoc->ref.Path();
    // Updated even when the path is unchanged, since a save to the same file needs a new stamp but
    // can keep its watch.
    fSeen = path.empty() ? DiskStamp() : written;
    if (path == fWatched)
        return;
    Unwatch();
    if (path.empty())
        return;
    BMessenger target(nullptr, fDoc);
    // The callback holds its own copies of the messenger and path, so it does not reach into this
    // object.
    int32 id = watch_file(path.c_str(), [target, path](int32 opcode) {
        return Report(target, path, opcode);
    });
    // If the watch cannot be made, fWatched stays empty after Unwatch, and the next Note tries
    // again.
    if (id > 0) {
        fWatch = id;
        fWatched = path;
        // A change made before the watch began is never reported by it: it is looked for now.
        if (DiskStamp::Of(path) != fSeen)
            Report(target, path, B_FILE_WATCH_CHANGED);
    }
}

bool DiskWatch::Report(const BMessenger &target, const std::string &path, int32 opcode)
{
    BMessage report(kChanged);
    report.AddString(kFieldPath, path.c_str());
    report.AddInt32(kFieldOpcode, opcode);
    // Never waits: a full queue keeps it aside, and reports not yet taken fold into one.
    return target.SendMessageLater(&report, B_POST_COALESCE) != B_BAD_PORT_ID;
}

bool DiskWatch::Handle(BMessage *message)
{
    switch (message->what) {
    case kChanged: Changed(message); return true;
    case kAnswer: Answered(message); return true;
    default: return false;
    }
}

void DiskWatch::Tell(const char *text)
{
    // Posted without waiting, as every status text of a document (its lock is held).
    for (int32 i = 0; BLooper *win = fDoc->WinAt(i); i++) {
        BMessage status(MSG_STATUS_TEXT);
        status.AddString(FIELD_TEXT, text);
        win->TryPostMessage(&status);
    }
}

void DiskWatch::Changed(BMessage *message)
{
    const char *reported = nullptr;
    message->FindString(kFieldPath, &reported);
    if (fDoc->ref.IsEmpty() || reported == nullptr || fDoc->ref.Path() != reported)
        return;  // a report about a file the document has left
    const DiskStamp now = DiskStamp::Of(reported);
    // Our own saves and loads took the stamp already: only someone else's change is news.
    if (now == fSeen)
        return;
    const bool wasThere = fSeen.exists;
    // Stored before acting, so further reports of the same state are dropped above.
    fSeen = now;
    if (!now.exists || wasThere != now.exists) {
        // Lost, or found again: the application recomputes the mark.
        fDoc->retitle = 1;
        BMessage changed(MSG_DOCS_CHANGED);
        changed.AddPointer(FIELD_BUFF, fDoc);
        if (be_app != nullptr)
            be_app->PostMessageLater(&changed, B_POST_COALESCE);
    }
    if (!now.exists) {
        Tell("File Deleted Outside");
        return;
    }
    // While an alert is open, even a document without changes is not reloaded here; it goes on to
    // Ask, which returns at once, so alerts do not pile up.
    if (fDoc->changed == 0 && !fAsking) {
        Reload();
        Tell("File Changed Outside, Reloaded");
        return;
    }
    Tell("File Changed Outside");
    Ask();
}

void DiskWatch::Ask()
{
    if (fAsking)
        return;
    fAsking = true;
    // One byte longer than the document's field, so the copy ends in a NUL even when the name
    // fills the field.
    char shortName[sizeof fDoc->shortname + 1];
    memcpy(shortName, fDoc->shortname, sizeof fDoc->shortname);
    shortName[sizeof fDoc->shortname] = 0;
    char title[sizeof shortName + 2];
    snprintf(title, sizeof title, "%c%s", fDoc->mark != 0 ? fDoc->mark : ' ', shortName);
    char text[320];
    snprintf(text, sizeof text,
             "%s: The file has been changed by another program. Reload it and lose your "
             "changes, or keep your version (the next save writes it over the file)?",
             shortName);
    // "Keep Mine" is last: Enter, the quick answer, loses nothing.
    BAlert *alert = new BAlert(title, text, "Reload", "Keep Mine", nullptr, B_WIDTH_AS_USUAL,
                               B_WARNING_ALERT);
    alert->Go(new BInvoker(new BMessage(kAnswer), BMessenger(nullptr, fDoc)));
}

void DiskWatch::Answered(BMessage *message)
{
    // Cleared for both answers, so a later change can ask again.
    fAsking = false;
    // Starting at -1 makes a message without the field count as keeping the text; 0 is the first
    // button, "Reload".
    int32 which = -1;
    message->FindInt32(kFieldWhich, &which);
    if (which != 0)
        return;  // Keep Mine: the next save writes the document's text over the file
    Reload();
    Tell("Reloaded");
}

// Reverting replaces the text, so up to five places are remembered by line and column and put back
// afterwards. If Revert fails, none is moved.
void DiskWatch::Reload()
{
    struct Kept {
        int32 place, line, column;
    } kept[5];
    int32 n = 0;
    for (int32 c = 0; c < 5; c++) {
        const int32 place = Buff::kCursor + 4 * c;
        const int32 pos = fDoc->Pos(place);
        // Negative positions are skipped and the rest packed together, which is why each entry
        // also stores its place.
        if (pos < 0)
            continue;
        const int32 line = fDoc->Count(PLACE_LINE_MARK, 0, pos) + 1;
        nplace *mark = fDoc->root->FindNext(PLACE_LINE_MARK, -1, line);
        // A line's text begins just after its mark: with the mark at 40, a place at 46 has start
        // 41 and column 5.
        const int32 start = mark != nullptr ? mark->pos + 1 : 1;
        kept[n++] = {place, line, pos - start};
    }
    if (!fDoc->Revert(nullptr))
        return;
    const int32 end = fDoc->Size() - 1;
    const int32 lines = fDoc->Count(PLACE_LINE_MARK, 0, end) + 1;
    for (int32 i = 0; i < n; i++) {
        const int32 line = kept[i].line <= lines ? kept[i].line : lines;
        nplace *mark = fDoc->root->FindNext(PLACE_LINE_MARK, -1, line);
        const int32 start = mark != nullptr ? mark->pos + 1 : 1;
        nplace *next = fDoc->root->FindNext(PLACE_LINE_MARK, -1, line + 1);
        const int32 lineEnd = next != nullptr ? next->pos : end;
        int32 pos = start + kept[i].column;
        // A column past the end of a shortened line stops at the next mark: start 61 plus column 5
        // is 66, but a next mark at 63 gives 63. The lower limit of 1 is applied last, so it wins
        // when lineEnd is smaller.
        if (pos > lineEnd)
            pos = lineEnd;
        if (pos < 1)
            pos = 1;
        fDoc->MoveTo(kept[i].place, pos);
    }
    fDoc->TX(PORT_MOVED, 0, fDoc->Size());
}
