/*
 * Packs the files of the command line into one B_REFS_RECEIVED message and sends it to a running
 * editor found by its signature. The status tells the caller whether the message was delivered,
 * not whether the files were opened.
 */
#include "app/RemoteOpen.h"

#include "kit/app/AppDefs.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/app/Roster.h"
#include "kit/storage/Entry.h"
#include "kit/storage/EntryRef.h"
#include "messages/Messages.h"

void MakeRemoteOpen(const OndleOptions &options, BMessage *message)
{
    message->what = B_REFS_RECEIVED;
    for (const OndleOpen &open : options.opens) {
        if (open.standardInput)
            continue;
        entry_ref ref;
        if (BEntry(open.path.c_str()).GetRef(&ref) != B_OK)
            continue;
        message->AddRef(FIELD_REFS, &ref);
        message->AddInt32(kFieldLine, open.line);
    }
}

status_t HandToRunningEditor(const OndleOptions &options, bigtime_t timeout)
{
    if (!be_roster->IsRunning(ONDLE_APP_SIGNATURE))
        return B_BAD_PORT_ID;
    BMessage message(B_REFS_RECEIVED);
    MakeRemoteOpen(options, &message);
    status_t status = B_OK;
    BMessenger editor(ONDLE_APP_SIGNATURE, -1, &status);
    if (status != B_OK)
        return status;
    if (!editor.IsValid())
        return B_BAD_PORT_ID;
    return editor.SendMessage(&message, nullptr, timeout);
}
