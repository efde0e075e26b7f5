#pragma once
// ClipboardStore (internal): where committed clipboard data lives.
//
// The kit starts with an in-process store. The display server replaces it (set_clipboard_store)
// with one connected to the desktop's clipboard. Stores are called from any thread and guard
// themselves.

#include <memory>

#include "kit/support/SupportDefs.h"

class BMessage;

namespace kit_private {

class ClipboardStore {
public:
    virtual ~ClipboardStore() = default;
    // Publishes a copy of data.
    virtual status_t Write(const BMessage &data) = 0;
    // Replaces *data with the current contents.
    virtual status_t Read(BMessage *data) = 0;
    // Changes each time the contents change (from here or from outside).
    virtual uint32 Count() = 0;
};

// Installs the store every BClipboard named "system" (be_clipboard) uses from then on (NULL: back
// to the in-process store).
void set_clipboard_store(std::unique_ptr<ClipboardStore> store);
// The same for the clipboards of another name (each name has its own store; "primary" is the
// desktop's PRIMARY selection once the display server installs it).
void set_clipboard_store(const char *name, std::unique_ptr<ClipboardStore> store);

}  // namespace kit_private
