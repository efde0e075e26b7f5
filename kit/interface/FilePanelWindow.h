#pragma once
// FilePanelWindow (kit-private): the window of a BFilePanel: a path field with Up and Home, the
// folder's entries, a "Show hidden files" box, a line for messages, the name field of a save
// panel, and the Cancel and Open/Save buttons.
//
// Threads: everything here runs on the panel window's thread or with the window locked. Folders
// are read with the POSIX calls directly, so that names that are not UTF-8 and broken links come
// through as they are.

#include <memory>
#include <string>
#include <vector>

#include "kit/app/Messenger.h"
#include "kit/interface/FilePanel.h"
#include "kit/interface/TextView.h"
#include "kit/interface/Window.h"

class BScrollBar;

namespace kit_private {

// One entry of the listed folder.
struct PanelEntry {
    std::string name;   // bytes as the file system has them
    bool folder;        // a folder, or a link to one
    bool link;          // a symbolic link
    bool broken;        // a link whose target is missing
};

// Sorts folders first, then the rest; each group by name without regard to case.
void sort_panel_entries(std::vector<PanelEntry> &entries);
// Reads path; false (and errno's text in *error) when it cannot be read.
bool read_panel_folder(const std::string &path, bool hidden, std::vector<PanelEntry> *entries,
                       std::string *error);

class PanelList;
class PanelButton;
class PanelCheck;
class PanelField;

class FilePanelWindow : public BWindow {
public:
    FilePanelWindow(BFilePanel *panel, file_panel_mode mode, const BMessenger &target,
                    const std::string &folder, uint32 nodeFlavors, bool multiple,
                    BMessage *message, BRefFilter *filter, bool hideWhenDone);
    ~FilePanelWindow() override;

    bool QuitRequested() override;
    void MessageReceived(BMessage *message) override;
    void FrameResized(float width, float height) override;
    void Show() override;
    void Hide() override;

    // With the window locked.
    void SetFolder(const std::string &path);
    const std::string &Folder() const { return fFolder; }
    void Refresh();
    void SetTarget(const BMessenger &target) { fTarget = target; }
    void SetMessage(BMessage *message);
    void SetFilter(BRefFilter *filter) { fFilter = filter; Refresh(); }
    BRefFilter *Filter() const { return fFilter; }
    void SetSaveText(const char *text);
    void SetButtonLabel(file_panel_button button, const char *label);
    void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
    bool HidesWhenDone() const { return fHideWhenDone; }
    void SetShowHidden(bool show);
    bool IsShowing() const { return fShowing; }
    // The chosen entries now (the list's selection).
    std::vector<entry_ref> SelectedRefs() const;
    // What the message line says (tests).
    std::string Notice() const { return fNotice; }
    const std::vector<PanelEntry> &Entries() const { return fEntries; }

    // Actions (window thread).
    void OpenEntry(int32 index);         // double click or Enter on an entry
    void Accept();                       // the Open / Save button, Enter
    void Cancel();
    void GoUp();
    void GoHome();
    void PathEntered(const std::string &text);
    void CompletePath();
    void SelectionChanged();

private:
    void Layout();
    void SetNotice(const std::string &text);
    void Send(BMessage *message);
    void Done();
    void SaveAs(const std::string &folder, const std::string &name, bool confirmed);
    bool Choosable(const PanelEntry &entry) const;
    std::string Resolve(const std::string &typed) const;

    BFilePanel *fPanel;
    file_panel_mode fMode;
    BMessenger fTarget;
    uint32 fFlavors;
    bool fMultiple;
    std::unique_ptr<BMessage> fMessage;
    BRefFilter *fFilter;
    bool fHideWhenDone;
    bool fShowHidden = false;
    bool fShowing = false;
    std::string fFolder;
    std::vector<PanelEntry> fEntries;
    std::string fNotice;
    std::string fPendingName;   // a save waiting for the replace question

    PanelField *fPath;
    PanelButton *fUp;
    PanelButton *fHome;
    PanelList *fList;
    BScrollBar *fBar;
    PanelCheck *fHidden;
    BView *fNoticeView;
    PanelField *fName = nullptr;
    PanelButton *fCancel;
    PanelButton *fDefault;

    friend class PanelList;
};

}  // namespace kit_private
