// BFilePanel: the panel object; its window does the work (FilePanelWindow).

#include "kit/interface/FilePanel.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "kit/interface/FilePanelWindow.h"
#include "kit/storage/Directory.h"
#include "kit/storage/Entry.h"
#include "kit/storage/Path.h"

using kit_private::FilePanelWindow;

namespace {

// Forwards the calls made on a file panel to its window, which holds the folder, selection, filter
// and labels. Calls that need the window's state go through Locked, which reaches it by a
// messenger, so they do nothing once the window has ended, and getters then answer their preset
// default. The panel itself keeps the mode, the window with its messenger, and the position of the
// selection walk. The SetPanelDirectory overloads reduce their argument to a folder path before
// locking.
const bigtime_t kSendTimeout = 2000000;

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// The folder a ref names: its path, or, for a ref to a file, the file's folder.
std::string FolderOf(const entry_ref *ref)
{
    if (ref == nullptr || ref->IsEmpty())
        return CurrentFolder();
    std::string path = ref->Path();
    // The entry follows symbolic links, so a link to a folder counts as a folder. A path that does
    // not exist is returned unchanged.
    BEntry entry(path.c_str(), true);
    if (entry.InitCheck() == B_OK && entry.Exists() && !entry.IsDirectory()) {
        // "/home/a.txt" has its last slash at 5 and gives "/home". For "/a.txt" the slash is at 0,
        // where the cut would leave nothing, so the root is named outright.
        size_t slash = path.find_last_of('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return path;
}

// Runs f with the panel's window locked; a window the kit has ended already is left alone.
template <typename F>
void Locked(const BMessenger &link, FilePanelWindow *window, F f)
{
    // The unlock pairs with the lock taken by LockTarget, so f must leave the window alive and
    // still locked when it returns.
    if (link.LockTarget()) {
        f(window);
        window->Unlock();
    }
}

}  // namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger *target, const entry_ref *directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage *message,
                       BRefFilter *filter, bool, bool hideWhenDone)
    : fMode(mode)
{
    // Without a target, the panel's messages go to the application object.
    BMessenger to = target ? *target : BMessenger(be_app, be_app);
    fWindow = new FilePanelWindow(this, mode, to, FolderOf(directory), nodeFlavors,
                                  allowMultipleSelection, message, filter, hideWhenDone);
    // The messenger is made once, right after the window, and is what later calls use to find out
    // whether the window still exists before touching the raw pointer.
    fWindowLink = BMessenger(nullptr, fWindow);
}

BFilePanel::~BFilePanel()
{
    // The messenger locks the window only if it still exists; once locked, the kit cannot end it.
    if (fWindowLink.LockTarget())
        fWindow->Quit();  // waits until the window's thread has finished
}

void BFilePanel::Show()
{
    Locked(fWindowLink, fWindow, [](FilePanelWindow *w) {
        // The listing is refreshed only when the panel is about to appear. A panel already showing
        // is just activated, without a second Show.
        if (!w->IsShowing()) {
            w->Refresh();
            w->Show();
        }
        w->Activate();
    });
}

void BFilePanel::Hide()
{
    Locked(fWindowLink, fWindow, [](FilePanelWindow *w) {
        // Hides only a showing window, so repeated calls do not pile up hides that a single Show
        // would have to undo.
        if (w->IsShowing())
            w->Hide();
    });
}

bool BFilePanel::IsShowing() const
{
    bool showing = false;
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { showing = w->IsShowing(); });
    return showing;
}

BWindow *BFilePanel::Window() const
{
    return fWindow;
}

void BFilePanel::SetTarget(BMessenger target)
{
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetTarget(target); });
}

void BFilePanel::SetMessage(BMessage *message)
{
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetMessage(message); });
}

void BFilePanel::SetRefFilter(BRefFilter *filter)
{
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetFilter(filter); });
}

BRefFilter *BFilePanel::RefFilter() const
{
    BRefFilter *filter = nullptr;
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { filter = w->Filter(); });
    return filter;
}

void BFilePanel::SetSaveText(const char *text)
{
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetSaveText(text); });
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char *label)
{
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetButtonLabel(button, label); });
}

void BFilePanel::SetHideWhenDone(bool hide)
{
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetHideWhenDone(hide); });
}

bool BFilePanel::HidesWhenDone() const
{
    // This default is what callers get when the window can no longer be locked.
    bool hides = true;
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { hides = w->HidesWhenDone(); });
    return hides;
}

void BFilePanel::SetPanelDirectory(const BEntry *entry)
{
    entry_ref ref;
    // When no ref can be had, the panel stays in its present folder.
    if (entry && entry->GetRef(&ref) == B_OK)
        SetPanelDirectory(&ref);
}

void BFilePanel::SetPanelDirectory(const BDirectory *directory)
{
    BEntry entry;
    // Goes on through the entry overload, which in turn uses the ref overload.
    if (directory && directory->GetEntry(&entry) == B_OK)
        SetPanelDirectory(&entry);
}

void BFilePanel::SetPanelDirectory(const entry_ref *ref)
{
    // Unlike the entry and directory overloads, a null ref is not ignored: FolderOf turns it into
    // the current working directory. A ref to a file selects the folder that holds it.
    std::string folder = FolderOf(ref);
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetFolder(folder); });
}

void BFilePanel::SetPanelDirectory(const char *path)
{
    if (path == nullptr)
        return;
    // The path is passed on as given; it does not go through FolderOf, so a file's path is not cut
    // back to its folder here.
    std::string folder = path;
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { w->SetFolder(folder); });
}

void BFilePanel::GetPanelDirectory(entry_ref *ref) const
{
    if (ref == nullptr)
        return;
    std::string folder;
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { folder = w->Folder(); });
    get_ref_for_path(folder.c_str(), ref);
}

void BFilePanel::Refresh()
{
    Locked(fWindowLink, fWindow, [](FilePanelWindow *w) { w->Refresh(); });
}

void BFilePanel::Rewind()
{
    // Only the position is reset; the selection stays as it is.
    fNextSelected = 0;
}

status_t BFilePanel::GetNextSelectedRef(entry_ref *ref)
{
    std::vector<entry_ref> refs;
    // The selection is copied afresh on each call, while fNextSelected persists between calls.
    // With two refs selected, the calls answer index 0, then 1, then B_ENTRY_NOT_FOUND until
    // Rewind. If the selection changes midway, the walk goes on at the same index in the new list.
    Locked(fWindowLink, fWindow, [&](FilePanelWindow *w) { refs = w->SelectedRefs(); });
    // A null ref is refused before the position moves, so no selected entry is skipped.
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fNextSelected >= (int32)refs.size())
        return B_ENTRY_NOT_FOUND;
    *ref = refs[fNextSelected++];
    return B_OK;
}

void BFilePanel::WasHidden() {}

void BFilePanel::SelectionChanged() {}

void BFilePanel::SendMessage(const BMessenger *target, BMessage *message)
{
    // Sends nothing if either pointer is null. No reply handler is named, and the outcome of the
    // send is not reported to the caller.
    if (target && message)
        target->SendMessage(message, nullptr, kSendTimeout);
}
