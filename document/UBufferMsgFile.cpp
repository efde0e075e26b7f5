// The dispatcher's file commands: saving, reverting, the MIME type, and handing the document to
// the file manager or a terminal. Runs in the document's thread under its lock.

#include "document/UBuffer.h"

#include "messages/Messages.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/interface/FilePanel.h"
#include "kit/storage/Entry.h"

bool Buff::FileCommand(BMessage *message, DispatchState &st)
{
    BLooper *win = st.win;
    const uint32 code = message->what;
    switch (code) {
    case CMD_REVERT:
        // Revert shows "Reverting…" and "Reverted" and tells the views itself.
        Revert(win);
        break;

    case CMD_BROWSE:
    case CMD_LAUNCH:
    case CMD_TERMHIRE:
        PushMarker(10);
        Browse(win, code);
        break;

    case CMD_SET_MIME: {
        int32 option = -1;
        message->FindInt32(FIELD_OPTION, &option);
        PutMIMEType(option);
        ShowStatus(win, "MimeType Changed");
        break;
    }

    case CMD_SAVE: Save(win); break;
    case CMD_SAVE_AS: SaveAs(win); break;
    case MSG_SAVE_TO:
    case B_SAVE_REQUESTED: SaveTo(message); break;
    case B_CANCEL:
        if (panel != nullptr)
            ClosePanel();
        break;

    default:
        return false;
    }
    return true;
}

void Buff::Save(BLooper *win)
{
    BEntry entry(&ref);
    if (!ref.IsEmpty() && entry.InitCheck() == B_OK) {
        ShowStatus(win, "Saving..");
        if (PutToEnt() != 0)
            ShowStatus(win, "Saved");
        return;
    }
    ShowStatus(win, "Couldn't Open File");
    SaveAs(win);
}

void Buff::SaveTo(BMessage *message)
{
    PushMarker(20);
    entry_ref dir;
    const char *leaf = nullptr;
    if (message->FindRef(FIELD_DIRECTORY, &dir) != B_OK ||
        message->FindString(FIELD_NAME, &leaf) != B_OK || leaf == nullptr || leaf[0] == 0) {
        beep();
        return;
    }
    PutToDir(&dir, leaf);
}
