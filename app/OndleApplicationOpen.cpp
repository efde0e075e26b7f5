// Opening files: dropped or sent files, the open panel, the file named by a selection and the
// sibling files that share a document's name stem.

#include <cstring>
#include <string>
#include <vector>

#include "app/DocNames.h"
#include "app/OndleApplication.h"
#include "app/RemoteOpen.h"
#include "app/SuffixScan.h"
#include "document/DoMsg.h"
#include "document/UBuffer.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/interface/FilePanel.h"
#include "kit/storage/Directory.h"
#include "kit/storage/Entry.h"
#include "messages/Messages.h"
#include "window/OndleWindow.h"

// The refs are walked from last to first, and the last one that yields a document is shown. The
// others are only loaded and put at their lines. With no usable ref no window is opened or
// changed.
void OndleApplication::RefsReceived2(BMessage *message, OndleWindow *win)
{
    if (message == nullptr)
        return;
    // The window stays locked until the end. If its lock can't be had, win becomes null and the
    // document gets a new window instead. The flag is kept apart from win because win may later
    // point to that new window, which the final unlock must not touch.
    bool locked = win != nullptr && LockLoop(win);
    if (win != nullptr && !locked)
        win = nullptr;
    type_code type = 0;
    int32 count = 0;
    if (message->GetInfo(FIELD_REFS, &type, &count) != B_OK)
        count = 0;
    Buff *shown = nullptr;
    int32 shownLine = 0;
    for (int32 i = count - 1; i >= 0; i--) {
        entry_ref ref;
        if (message->FindRef(FIELD_REFS, i, &ref) != B_OK)
            continue;
        // The true follows symbolic links, so a link to a folder is skipped like the folder
        // itself.
        if (BEntry(&ref, true).IsDirectory())
            continue;
        Buff *doc = GetBuff(&ref);
        // "ondle --remote FILE:LINE" sends the line beside the ref.
        int32 line = 0;
        message->FindInt32(kFieldLine, i, &line);
        // With three refs, the third is tried first. If GetBuff gives null for it, shown stays
        // null and the second takes its place, along with its own line.
        if (shown == nullptr) {
            shown = doc;
            shownLine = line;
        } else if (doc != nullptr) {
            GoToLine(doc, nullptr, line);
        }
    }
    if (shown != nullptr) {
        if (win != nullptr) {
            CheckTitle(win, shown);
            ShowIn(win, shown);
        } else {
            win = OpenWin(winframe, shown);
            // Files handed over (from the desktop or "ondle --remote") come to the front.
            if (win != nullptr && LockLoop(win)) {
                win->Activate(true);
                win->Unlock();
            }
        }
        GoToLine(shown, win, shownLine);
    }
    if (locked)
        win->Unlock();
    MakePerfect();
}

void OndleApplication::OpenPanel()
{
    // The panel is made once and kept. Its last argument hides it when done instead of deleting
    // it, so the pointer stays good for the next Show.
    if (openpanel == nullptr) {
        BMessenger target(nullptr, this);
        openpanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, 0, true, nullptr, nullptr,
                                   false, true);
    }
    openpanel->Show();
}

void OndleApplication::OpenSel(OndleWindow *win, Buff *doc)
{
    if (doc == nullptr || !LockLoop(doc)) {
        beep();
        return;
    }
    int32 a = doc->Pos(Buff::kSelStart);
    int32 b = doc->Pos(Buff::kSelEnd);
    if (a < 0 || b < 0) {
        doc->Unlock();
        beep();
        return;
    }
    if (a > b) {
        int32 t = a;
        a = b;
        b = t;
    }
    char buffer[256];
    // At most 250 bytes are taken, which fits the buffer: a selection from 10 to 14 gives 4, one
    // of 1000 bytes gives 250. An empty selection fetches nothing.
    int32 n = b - a < 250 ? b - a : 250;
    int32 got = n > 0 ? doc->Fetch(buffer, n, a) : 0;
    // The bytes are now copied out, so the document need not stay locked while another is opened.
    doc->Unlock();
    if (got < 0)
        got = 0;
    std::string name = SelectionFileName(buffer, got);
    Buff *found = GetBuff(name.c_str());
    if (found == nullptr) {
        beep();
        ShowText(win, "Couldn't open '" + name + "'");
        MakePerfect();
        return;
    }
    if (win != nullptr) {
        ShowIn(win, found);
        CheckTitle(win, found);
    }
    MakePerfect();
}

void OndleApplication::OpenSuffix(OndleWindow *win, Buff *doc)
{
    entry_ref ref;
    if (doc != nullptr && LockLoop(doc)) {
        ref = doc->ref;
        doc->Unlock();
    }
    std::vector<SuffixEntry> entries;
    int32 choice = -1;
    // An unlocked or null document leaves ref empty, so the folder isn't read and choice stays -1.
    if (!ref.IsEmpty() && SuffixStem(ref.name.c_str()) > 0) {
        BDirectory folder(ref.directory.c_str());
        BEntry entry;
        while (folder.InitCheck() == B_OK && folder.GetNextEntry(&entry) == B_OK) {
            char leaf[B_FILE_NAME_LENGTH];
            if (entry.GetName(leaf) != B_OK)
                continue;
            entry_ref entryRef;
            bool folderEntry = entry.IsDirectory();
            // IsDirectory on the entry itself doesn't see through a link, so a link is resolved by
            // a second BEntry that does.
            if (entry.IsSymLink() && entry.GetRef(&entryRef) == B_OK)
                folderEntry = BEntry(&entryRef, true).IsDirectory();
            entries.push_back(SuffixEntry{leaf, folderEntry});
        }
        choice = SuffixChoice(entries, ref.name.c_str());
    }
    if (choice < 0) {
        DoMsg(win, "No Suffix File To Open", 0);
        beep();
        return;
    }
    // The choice is an index into entries, so the list must keep its order between the scan and
    // this line.
    entry_ref pick(ref.directory.c_str(), entries[static_cast<size_t>(choice)].name.c_str());
    Buff *found = GetBuff(&pick);
    if (found == nullptr) {
        beep();
        ShowText(win, "Couldn't open '" + pick.name + "'");
        MakePerfect();
        return;
    }
    if (win != nullptr) {
        ShowIn(win, found);
        CheckTitle(win, found);
    }
    MakePerfect();
}

void OndleApplication::ShowText(OndleWindow *win, const std::string &text)
{
    // A status text that holds a name from outside goes as it is, never as a format.
    if (win == nullptr)
        return;
    BMessage message(MSG_STATUS_TEXT);
    message.AddString(FIELD_TEXT, text);
    PostTo(win, &message);
}
