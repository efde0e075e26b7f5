#pragma once
// BFilePanel: the open and save panels, as windows of their own over the real file system.
//
// An open panel lists a folder (folders first, then the other entries, each group sorted by name
// without regard to case), lets the user choose one entry or, with multiple selection, several,
// and sends B_REFS_RECEIVED with one "refs" field per chosen entry (or the panel's own message
// with those fields added). A save panel adds a name field and sends B_SAVE_REQUESTED (or its own
// message) with "directory" (the folder's entry_ref) and "name" (string); when the name is taken
// it asks before replacing the file. Whenever the panel goes away, closed without a choice
// (Cancel, Escape, the window's close box, Hide) or hidden after one, it sends B_CANCEL with
// "old_what" (the code of its message), so that an owner that keeps one panel at a time knows
// when it may make the next.
//
// In the panel: the path field takes a typed path (Enter opens a folder, or chooses a file) and
// completes names with Tab; Up (Alt+Up) goes to the parent folder, Home to the home folder;
// typing letters while the list has the focus selects the first entry that starts with them;
// a double click or Enter opens a folder or chooses; "Show hidden" toggles names starting with
// '.'. A folder that cannot be read shows why inside the panel; vanished folders, broken symbolic
// links and names that are not UTF-8 (shown with replacement characters, sent as they are) are
// taken in stride.
//
// Threads: the panel's window is a looper with its own thread. The panel object's operations may
// be called from any thread; they lock the window. The panel sends to its target by messenger
// and never waits for it.

#include <memory>

#include "kit/app/Messenger.h"
#include "kit/storage/EntryRef.h"
#include "kit/storage/StorageDefs.h"
#include "kit/support/SupportDefs.h"

class BEntry;
class BDirectory;
class BMessage;
class BNode;
class BWindow;
namespace kit_private { class FilePanelWindow; }
struct stat;

enum file_panel_mode { B_OPEN_PANEL, B_SAVE_PANEL };
enum file_panel_button { B_CANCEL_BUTTON, B_DEFAULT_BUTTON };

enum : uint32 { B_SAVE_REQUESTED = '_SVR' };

// Decides which entries a panel lists (folders are always listed, so that one can move).
class BRefFilter {
public:
    virtual ~BRefFilter() = default;
    virtual bool Filter(const entry_ref *ref, BNode *node, struct stat *st, const char *mimeType) = 0;
};

class BFilePanel {
public:
    // target null: be_app_messenger. directory null: the current folder. nodeFlavors: which kinds
    // may be chosen (B_FILE_NODE, B_DIRECTORY_NODE, B_SYMLINK_NODE; 0 means files). message is
    // owned by the panel (null: the standard message of the mode).
    explicit BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger *target = nullptr,
                        const entry_ref *directory = nullptr, uint32 nodeFlavors = 0,
                        bool allowMultipleSelection = true, BMessage *message = nullptr,
                        BRefFilter *filter = nullptr, bool modal = false,
                        bool hideWhenDone = true);
    virtual ~BFilePanel();

    BFilePanel(const BFilePanel &) = delete;
    BFilePanel &operator=(const BFilePanel &) = delete;

    void Show();
    void Hide();
    bool IsShowing() const;

    // The panel's window (for its title, frame, tests); it lives as long as the panel.
    BWindow *Window() const;
    file_panel_mode PanelMode() const { return fMode; }

    void SetTarget(BMessenger target);
    // Owned from now on; null restores the standard message.
    void SetMessage(BMessage *message);
    void SetRefFilter(BRefFilter *filter);
    BRefFilter *RefFilter() const;
    void SetSaveText(const char *text);
    void SetButtonLabel(file_panel_button button, const char *label);
    void SetHideWhenDone(bool hide);
    bool HidesWhenDone() const;

    void SetPanelDirectory(const BEntry *entry);
    void SetPanelDirectory(const BDirectory *directory);
    void SetPanelDirectory(const entry_ref *ref);
    void SetPanelDirectory(const char *path);
    void GetPanelDirectory(entry_ref *ref) const;
    // Reads the folder again.
    void Refresh();

    // The entries selected now, one after another (B_ENTRY_NOT_FOUND after the last).
    void Rewind();
    status_t GetNextSelectedRef(entry_ref *ref);

    // Hooks.
    virtual void WasHidden();
    virtual void SelectionChanged();
    // Sends message to the target; the default posts it by messenger.
    virtual void SendMessage(const BMessenger *target, BMessage *message);

private:
    friend class kit_private::FilePanelWindow;

    file_panel_mode fMode;
    kit_private::FilePanelWindow *fWindow;  // quit and deleted by the destructor
    // Reaches fWindow only while it exists: when the application's loop ends, the kit ends every
    // window, this one among them, and the panel may be deleted after that.
    BMessenger fWindowLink;
    int32 fNextSelected = 0;
};
