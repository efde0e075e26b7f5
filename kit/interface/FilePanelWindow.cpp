// The file panel's window: reading folders, layout, and what the user's choices send.

#include "kit/interface/FilePanelWindow.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/app/AppDefs.h"
#include "kit/app/Message.h"
#include "kit/interface/Alert.h"
#include "kit/interface/FilePanelViews.h"
#include "kit/interface/Invoker.h"
#include "kit/interface/Screen.h"
#include "kit/storage/Entry.h"

namespace kit_private {

namespace {

const bigtime_t kSendTimeout = 2000000;
const float kPad = 8;
const float kRow = 24;

std::string HomeFolder()
{
    if (const char *home = getenv("HOME"); home && home[0] == '/')
        return home;
    if (struct passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string Join(const std::string &folder, const std::string &name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string Parent(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool IsFolder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

entry_ref RefFor(const std::string &folder, const std::string &name)
{
    return entry_ref(folder.c_str(), name.c_str());
}

// The line under the list that says what went wrong or what is there.
class NoticeView : public BView {
public:
    NoticeView(BRect frame, const FilePanelWindow *window)
        : BView(frame, "notice", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW),
          fWindow(window)
    {
        SetViewColor(232, 232, 232);
    }
    void Draw(BRect) override
    {
        SetHighColor(120, 40, 40);
        SetLowColor(ViewColor());
        font_height fh;
        GetFontHeight(&fh);
        DrawString(fWindow->Notice().c_str(), BPoint(0, std::ceil(fh.ascent) + 2));
    }

private:
    const FilePanelWindow *fWindow;
};

}  // namespace

void sort_panel_entries(std::vector<PanelEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const PanelEntry &a, const PanelEntry &b) {
        if (a.folder != b.folder)
            return a.folder;
        int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
}

bool read_panel_folder(const std::string &path, bool hidden, std::vector<PanelEntry> *entries,
                       std::string *error)
{
    entries->clear();
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) {
        *error = strerror(errno);
        return false;
    }
    while (struct dirent *d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        if (!hidden && name[0] == '.')
            continue;
        PanelEntry e{name, false, false, false};
        std::string full = Join(path, name);
        struct stat st;
        if (lstat(full.c_str(), &st) != 0)
            continue;  // gone while the folder was read
        if (S_ISLNK(st.st_mode)) {
            e.link = true;
            struct stat target;
            if (stat(full.c_str(), &target) == 0)
                e.folder = S_ISDIR(target.st_mode);
            else
                e.broken = true;
        } else {
            e.folder = S_ISDIR(st.st_mode);
        }
        entries->push_back(e);
    }
    closedir(dir);
    sort_panel_entries(*entries);
    return true;
}

// --- the window ------------------------------------------------------------------------------

FilePanelWindow::FilePanelWindow(BFilePanel *panel, file_panel_mode mode, const BMessenger &target,
                                 const std::string &folder, uint32 nodeFlavors, bool multiple,
                                 BMessage *message, BRefFilter *filter, bool hideWhenDone)
    : BWindow(BRect(100, 100, 619, 479), mode == B_SAVE_PANEL ? "Save" : "Open",
              B_TITLED_WINDOW, 0),
      fPanel(panel),
      fMode(mode),
      fTarget(target),
      fFlavors(nodeFlavors != 0 ? nodeFlavors : (uint32)B_FILE_NODE),
      fMultiple(multiple && mode == B_OPEN_PANEL),
      fMessage(message),
      fFilter(filter),
      fHideWhenDone(hideWhenDone)
{
    BRect b = Bounds();
    BView *back = new BView(b, "back", B_FOLLOW_ALL, B_WILL_DRAW);
    back->SetViewColor(232, 232, 232);
    AddChild(back);

    fPath = new PanelField(BRect(0, 0, 10, kRow - 1), "path", PANEL_PATH_ENTERED,
                           B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fUp = new PanelButton(BRect(0, 0, 49, kRow - 1), "up", "Up", PANEL_UP,
                          B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    fHome = new PanelButton(BRect(0, 0, 59, kRow - 1), "home", "Home", PANEL_HOME,
                            B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    fList = new PanelList(BRect(0, 0, 10, 10), this, fMultiple);
    fBar = new PanelBar(BRect(0, 0, B_V_SCROLL_BAR_WIDTH, 10), fList);
    fList->SetBar(fBar);
    fHidden = new PanelCheck(BRect(0, 0, 159, 19), "hidden", "Show hidden files", PANEL_HIDDEN,
                             B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    fNoticeView = new NoticeView(BRect(0, 0, 10, 19), this);
    if (mode == B_SAVE_PANEL)
        fName = new PanelField(BRect(0, 0, 10, kRow - 1), "name", PANEL_NAME_ENTERED,
                               B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fCancel = new PanelButton(BRect(0, 0, 79, kRow - 1), "cancel", "Cancel", PANEL_CANCEL,
                              B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fDefault = new PanelButton(BRect(0, 0, 79, kRow - 1), "default",
                               mode == B_SAVE_PANEL ? "Save" : "Open", PANEL_ACCEPT,
                               B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fDefault->SetDefault(true);
    for (BView *v : {(BView *)fPath, (BView *)fUp, (BView *)fHome, (BView *)fList, (BView *)fBar,
                     (BView *)fHidden, fNoticeView, (BView *)fCancel, (BView *)fDefault})
        back->AddChild(v);
    if (fName)
        back->AddChild(fName);
    Layout();
    SetSizeLimits(360, 30000, 260, 30000);
    // Centred on the screen.
    BRect screen = BScreen().Frame();
    if (screen.IsValid())
        MoveTo(std::floor((screen.Width() - b.Width()) / 2), std::floor((screen.Height() - b.Height()) / 3));
    SetFolder(folder.empty() ? HomeFolder() : folder);
    (fName ? (BView *)fName : (BView *)fList)->MakeFocus(true);
}

FilePanelWindow::~FilePanelWindow() = default;

void FilePanelWindow::Layout()
{
    BRect b = Bounds();
    float w = b.Width(), h = b.Height();
    fHome->MoveTo(w - kPad - 59, kPad);
    fUp->MoveTo(w - kPad - 59 - 6 - 49, kPad);
    fPath->MoveTo(kPad, kPad);
    fPath->ResizeTo(w - kPad - 59 - 6 - 49 - 6 - kPad, kRow - 1);
    float listTop = kPad + kRow + 6;
    float bottomRow = h - kPad - kRow + 1;
    float noticeTop = bottomRow - 6 - 20 - (fName ? kRow + 6 : 0);
    fList->MoveTo(kPad, listTop);
    fList->ResizeTo(w - 2 * kPad - B_V_SCROLL_BAR_WIDTH - 1, noticeTop - 6 - listTop);
    fBar->MoveTo(w - kPad - B_V_SCROLL_BAR_WIDTH, listTop);
    fBar->ResizeTo(B_V_SCROLL_BAR_WIDTH, noticeTop - 6 - listTop);
    fHidden->MoveTo(kPad, noticeTop);
    fNoticeView->MoveTo(kPad + 170, noticeTop);
    fNoticeView->ResizeTo(w - 2 * kPad - 170, 19);
    if (fName) {
        fName->MoveTo(kPad, bottomRow - kRow - 6);
        fName->ResizeTo(w - 2 * kPad, kRow - 1);
    }
    fDefault->MoveTo(w - kPad - 79, bottomRow);
    fCancel->MoveTo(w - kPad - 79 - 10 - 79, bottomRow);
    fList->UpdateBar();
}

void FilePanelWindow::FrameResized(float width, float height)
{
    BWindow::FrameResized(width, height);
    fList->UpdateBar();
}

void FilePanelWindow::Show()
{
    fShowing = true;
    BWindow::Show();
}

void FilePanelWindow::Hide()
{
    BWindow::Hide();
    bool was = fShowing;
    fShowing = false;
    if (was) {
        // The hook first: the target may delete the panel as soon as it hears of this.
        fPanel->WasHidden();
        // The target learns that the panel went away, whatever ended it.
        BMessage cancel(B_CANCEL);
        uint32 standard = fMode == B_SAVE_PANEL ? (uint32)B_SAVE_REQUESTED : (uint32)B_REFS_RECEIVED;
        cancel.AddInt32("old_what", (int32)(fMessage ? fMessage->what : standard));
        cancel.AddPointer("source", fPanel);
        fTarget.SendMessage(&cancel, nullptr, kSendTimeout);
    }
}

bool FilePanelWindow::QuitRequested()
{
    Cancel();
    return false;  // the panel lives on; its owner deletes it
}

void FilePanelWindow::SetNotice(const std::string &text)
{
    fNotice = text;
    fNoticeView->Invalidate();
}

void FilePanelWindow::SetFolder(const std::string &path)
{
    std::string folder = path.empty() ? "/" : path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    fFolder = folder;
    Refresh();
    fPath->SetText(fFolder.c_str());
    fPath->Select(fPath->TextLength(), fPath->TextLength());
}

void FilePanelWindow::Refresh()
{
    std::string error;
    std::vector<PanelEntry> entries;
    if (!read_panel_folder(fFolder, fShowHidden, &entries, &error)) {
        fEntries.clear();
        SetNotice("Cannot read this folder: " + error);
    } else {
        if (fFilter) {
            std::vector<PanelEntry> kept;
            for (const PanelEntry &e : entries) {
                entry_ref ref = RefFor(fFolder, e.name);
                std::string full = Join(fFolder, e.name);
                struct stat st;
                bool have = stat(full.c_str(), &st) == 0;
                if (e.folder || fFilter->Filter(&ref, nullptr, have ? &st : nullptr, ""))
                    kept.push_back(e);
            }
            entries.swap(kept);
        }
        fEntries.swap(entries);
        SetNotice(fEntries.empty() ? "This folder is empty" : "");
    }
    fList->Reload();
}

void FilePanelWindow::SetShowHidden(bool show)
{
    fShowHidden = show;
    fHidden->SetValue(show);
    Refresh();
}

void FilePanelWindow::SetMessage(BMessage *message)
{
    fMessage.reset(message);
}

void FilePanelWindow::SetSaveText(const char *text)
{
    if (fName) {
        fName->SetText(text);
        fName->SelectAll();
    }
}

void FilePanelWindow::SetButtonLabel(file_panel_button button, const char *label)
{
    (button == B_CANCEL_BUTTON ? fCancel : fDefault)->SetLabel(label);
}

bool FilePanelWindow::Choosable(const PanelEntry &e) const
{
    if (e.folder)
        return (fFlavors & B_DIRECTORY_NODE) != 0;
    if (e.link && !(fFlavors & B_SYMLINK_NODE) && !(fFlavors & B_FILE_NODE))
        return false;
    return (fFlavors & (B_FILE_NODE | B_SYMLINK_NODE)) != 0;
}

std::vector<entry_ref> FilePanelWindow::SelectedRefs() const
{
    std::vector<entry_ref> refs;
    for (int32 row : fList->Selection())
        refs.push_back(RefFor(fFolder, fEntries[row].name));
    return refs;
}

void FilePanelWindow::SelectionChanged()
{
    std::vector<int32> rows = fList->Selection();
    if (fName && rows.size() == 1 && !fEntries[rows[0]].folder) {
        fName->SetText(fEntries[rows[0]].name.c_str());
        fName->SelectAll();
    }
    fPanel->SelectionChanged();
}

void FilePanelWindow::Send(BMessage *message)
{
    fPanel->SendMessage(&fTarget, message);
}

void FilePanelWindow::Done()
{
    if (fHideWhenDone)
        Hide();
}

void FilePanelWindow::OpenEntry(int32 index)
{
    if (index < 0 || index >= (int32)fEntries.size())
        return;
    const PanelEntry &e = fEntries[index];
    if (e.folder) {
        SetFolder(Join(fFolder, e.name));
        return;
    }
    Accept();
}

void FilePanelWindow::Accept()
{
    if (fMode == B_SAVE_PANEL) {
        std::string name = fName->Text();
        if (name.empty()) {
            SetNotice("Type a name to save under");
            return;
        }
        if (name.find('/') != std::string::npos) {
            SetNotice("A name cannot hold \xE2\x80\x9C/\xE2\x80\x9D");
            return;
        }
        if (IsFolder(Join(fFolder, name))) {
            SetFolder(Join(fFolder, name));
            return;
        }
        SaveAs(fFolder, name, false);
        return;
    }
    std::vector<int32> rows = fList->Selection();
    // A single folder opens, unless folders are what is being chosen.
    if (rows.size() == 1 && fEntries[rows[0]].folder && !(fFlavors & B_DIRECTORY_NODE)) {
        OpenEntry(rows[0]);
        return;
    }
    BMessage message(fMessage ? *fMessage : BMessage(B_REFS_RECEIVED));
    int32 count = 0;
    for (int32 row : rows) {
        if (!Choosable(fEntries[row]))
            continue;
        entry_ref ref = RefFor(fFolder, fEntries[row].name);
        message.AddRef("refs", &ref);
        count++;
    }
    if (count == 0) {
        SetNotice(rows.empty() ? "Choose a file first" : "That cannot be opened here");
        return;
    }
    Send(&message);
    Done();
}

void FilePanelWindow::SaveAs(const std::string &folder, const std::string &name, bool confirmed)
{
    std::string full = Join(folder, name);
    if (!confirmed && Exists(full)) {
        // Ask first; the answer comes back as a message, so this window keeps running.
        fPendingName = full;
        std::string text = "\xE2\x80\x9C" + name + "\xE2\x80\x9D already exists in \xE2\x80\x9C" +
                           folder + "\xE2\x80\x9D.\nDo you want to replace it?";
        BAlert *alert = new BAlert("Replace", text.c_str(), "Cancel", "Replace", nullptr,
                                   B_WIDTH_AS_USUAL, B_WARNING_ALERT);
        BMessage *answer = new BMessage(PANEL_REPLACE_ANSWER);
        answer->AddString("folder", folder.c_str());
        answer->AddString("name", name.c_str());
        alert->Go(new BInvoker(answer, BMessenger(this, this)));
        return;
    }
    BMessage message(fMessage ? *fMessage : BMessage(B_SAVE_REQUESTED));
    entry_ref dir;
    if (get_ref_for_path(folder.c_str(), &dir) != B_OK)
        dir = entry_ref(Parent(folder).c_str(), folder == "/" ? "." : folder.substr(folder.rfind('/') + 1).c_str());
    message.AddRef("directory", &dir);
    message.AddString("name", name.c_str());
    Send(&message);
    Done();
}

void FilePanelWindow::Cancel()
{
    if (fShowing)
        Hide();
}

void FilePanelWindow::GoUp()
{
    if (fFolder != "/")
        SetFolder(Parent(fFolder));
}

void FilePanelWindow::GoHome()
{
    SetFolder(HomeFolder());
}

std::string FilePanelWindow::Resolve(const std::string &typed) const
{
    std::string path = typed;
    if (path == "~" || path.rfind("~/", 0) == 0)
        path = HomeFolder() + path.substr(1);
    if (path.empty() || path[0] != '/')
        path = Join(fFolder, path);
    return fold_path(path);
}

void FilePanelWindow::PathEntered(const std::string &text)
{
    std::string path = Resolve(text);
    if (IsFolder(path)) {
        SetFolder(path);
        return;
    }
    std::string folder = Parent(path), name = path.substr(path.rfind('/') + 1);
    if (!IsFolder(folder)) {
        SetNotice("No such folder: " + folder);
        return;
    }
    if (fMode == B_SAVE_PANEL) {
        SetFolder(folder);
        fName->SetText(name.c_str());
        SaveAs(folder, name, false);
        return;
    }
    if (!Exists(path)) {
        SetNotice("No such file: " + name);
        return;
    }
    BMessage message(fMessage ? *fMessage : BMessage(B_REFS_RECEIVED));
    entry_ref ref = RefFor(folder, name);
    message.AddRef("refs", &ref);
    Send(&message);
    Done();
}

void FilePanelWindow::CompletePath()
{
    std::string text = fPath->Text();
    std::string path = Resolve(text.empty() ? "." : text);
    bool endsWithSlash = !text.empty() && text.back() == '/';
    std::string folder = endsWithSlash ? path : Parent(path);
    std::string stem = endsWithSlash ? "" : path.substr(path.rfind('/') + 1);
    if (!endsWithSlash && IsFolder(path) && !text.empty()) {
        // A whole folder name: the completion is its slash.
        fPath->SetText((text + "/").c_str());
        fPath->Select(fPath->TextLength(), fPath->TextLength());
        return;
    }
    std::vector<PanelEntry> entries;
    std::string error;
    if (!read_panel_folder(folder, fShowHidden || (!stem.empty() && stem[0] == '.'), &entries,
                           &error)) {
        SetNotice("Cannot read " + folder + ": " + error);
        return;
    }
    std::vector<const PanelEntry *> matches;
    for (const PanelEntry &e : entries) {
        if (e.name.compare(0, stem.size(), stem) == 0)
            matches.push_back(&e);
    }
    if (matches.empty()) {
        SetNotice("Nothing here starts with \xE2\x80\x9C" + stem + "\xE2\x80\x9D");
        return;
    }
    // The longest prefix all matches share; a single folder gets its slash.
    std::string common = matches[0]->name;
    for (const PanelEntry *m : matches) {
        size_t n = 0;
        while (n < common.size() && n < m->name.size() && common[n] == m->name[n])
            n++;
        common.resize(n);
    }
    std::string completed = text.substr(0, text.size() - stem.size()) + common;
    if (matches.size() == 1 && matches[0]->folder)
        completed += "/";
    fPath->SetText(completed.c_str());
    fPath->Select(fPath->TextLength(), fPath->TextLength());
    SetNotice(matches.size() > 1 ? std::to_string(matches.size()) + " names start so" : "");
}

void FilePanelWindow::MessageReceived(BMessage *message)
{
    switch (message->what) {
    case PANEL_UP: GoUp(); return;
    case PANEL_HOME: GoHome(); return;
    case PANEL_ACCEPT: Accept(); return;
    case PANEL_CANCEL: Cancel(); return;
    case PANEL_HIDDEN: SetShowHidden(fHidden->Value()); return;
    case PANEL_PATH_ENTERED: PathEntered(fPath->Text()); return;
    case PANEL_NAME_ENTERED: Accept(); return;
    case PANEL_REPLACE_ANSWER: {
        int32 which = 0;
        const char *folder = nullptr, *name = nullptr;
        message->FindInt32("which", &which);
        message->FindString("folder", &folder);
        message->FindString("name", &name);
        fPendingName.clear();
        if (which == 1 && folder && name)
            SaveAs(folder, name, true);
        return;
    }
    default:
        BWindow::MessageReceived(message);
    }
}

}  // namespace kit_private
