// The document's Save As panel: at most one at a time, aimed at the document, opened in the
// folder of the document's file, deleted when it reports that it went away or with the document.
// Runs in the document's thread under its lock (the destructor: whichever thread deletes it).
//
// The panel is a window with a thread of its own that never takes the document's lock; it
// speaks to the document only by posting (MSG_SAVE_TO with "directory" and "name", then
// B_CANCEL when it hides), so holding the document's lock while the panel's window is locked
// here cannot close a circle.

#include "document/UBuffer.h"

#include <string>

#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/interface/FilePanel.h"
#include "kit/interface/Window.h"
#include "kit/storage/StorageDefs.h"
#include "messages/Messages.h"

namespace {

// A save panel aimed at the document. When the application's loop ends, the kit ends every
// window still open, this panel's among them; deleting the panel after that leaves the ended
// window alone.
class SavePanel : public BFilePanel {
public:
    SavePanel(BMessenger *target, const entry_ref *folder)
        : BFilePanel(B_SAVE_PANEL, target, folder, B_FILE_NODE | B_SYMLINK_NODE | B_DIRECTORY_NODE,
                     false, new BMessage(MSG_SAVE_TO), nullptr, false, true)
    {
    }
};

}  // namespace

void Buff::SaveAs(BLooper *)
{
    // At most one save panel per document: while one is open (or hidden and not yet reported
    // gone), asking again changes nothing.
    if (panel != nullptr)
        return;

    // The panel starts in the folder of the document's file; an untitled document's panel starts
    // in the working folder. A document with a file offers that file's name to save under.
    entry_ref folder;
    if (!ref.IsEmpty())
        folder = entry_ref(ref.directory.c_str(), ".");
    BMessenger self(this, this);
    SavePanel *made = new SavePanel(&self, ref.IsEmpty() ? nullptr : &folder);
    panel = made;
    if (!ref.IsEmpty())
        made->SetSaveText(ref.name.c_str());

    std::string title = "Save '";
    if (mark != 0)
        title += mark;
    title += shortname;
    title += "'";
    BWindow *window = made->Window();
    if (window->Lock()) {
        window->SetTitle(title.c_str());
        window->Unlock();
    }
    made->Show();
}

void Buff::ClosePanel()
{
    BFilePanel *going = panel;
    panel = nullptr;
    delete going;  // quits the panel's window unless the kit has ended it already
}
