#pragma once
// BClipboard: named clipboard data shared by the whole program (be_clipboard), and, once the
// display server connects it, with the desktop.
//
// Use: Lock; read Data(), or Clear, add fields to Data() (text as "text/plain" of B_MIME_TYPE)
// and Commit; Unlock. Data() belongs to the clipboard and may be touched only while locked. The
// first Lock refreshes Data() from the store, so changes committed elsewhere are seen.
//
// Names. Clipboards of one name share their contents. "system" (be_clipboard) is the desktop's
// CLIPBOARD; "primary" is its PRIMARY selection (the text last selected, pasted with the middle
// button), both through the display server when the program runs on X; any other name stays
// inside the program.

#include <memory>

#include "kit/support/Locker.h"
#include "kit/support/SupportDefs.h"

class BMessage;

class BClipboard {
public:
    explicit BClipboard(const char *name = "system");
    ~BClipboard();

    BClipboard(const BClipboard &) = delete;
    BClipboard &operator=(const BClipboard &) = delete;

    const char *Name() const { return fLock.Name(); }

    bool Lock();
    void Unlock();
    bool IsLocked() const { return fLock.IsLocked(); }

    // Empties Data() (the committed contents stay until Commit). B_NOT_ALLOWED unless locked.
    status_t Clear();
    // Publishes Data() as the clipboard's contents.
    status_t Commit();
    // Throws away changes: Data() becomes the committed contents again.
    status_t Revert();
    // The clipboard's working data, or NULL unless locked by the caller.
    BMessage *Data() const;

    // Changes every time the committed contents change.
    uint32 SystemCount() const;

private:
    BLocker fLock;
    std::unique_ptr<BMessage> fData;
};

extern BClipboard *be_clipboard;
