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

// A save panel that keeps a messenger to its own window. When the application's loop ends,
// the kit ends every window still open, this panel's among them; a document that goes after
// that must not reach the window again, and the messenger is how it can tell.
class SavePanel : public BFilePanel {
public:
    SavePanel(BMessenger *target, const entry_ref *folder)
        : BFilePanel(B_SAVE_PANEL, target, folder, B_FILE_NODE | B_SYMLINK_NODE | B_DIRECTORY_NODE,
                     false, new BMessage(MSG_SAVE_TO), nullptr, false, true),
          window(nullptr, Window())
    {
    }
    BMessenger window;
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
    if (panel == nullptr)
        return;
    SavePanel *going = static_cast<SavePanel *>(panel);
    panel = nullptr;
    // Holding the window's lock keeps the kit from ending it meanwhile. The panel's destructor
    // quits the window, which gives up every hold on its lock, this one included.
    if (going->window.LockTarget()) {
        delete going;
        return;
    }
    // The window has been ended already (the kit ends every window when the application's loop
    // ends, before the documents go). The panel's destructor would reach that window, so only
    // what the panel object itself holds is given back: its messenger and its memory.
    going->window.~BMessenger();
    ::operator delete(static_cast<void *>(going));
}
