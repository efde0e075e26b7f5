/*
 * Reads and replaces a clipboard's text for tests, doing all the work between Lock and Unlock.
 */
#include "tests/support/ClipboardText.h"

#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"

namespace {

const char kText[] = "text/plain";

BClipboard *Choose(BClipboard *clipboard)
{
    return clipboard != nullptr ? clipboard : be_clipboard;
}

}  // namespace

std::string ClipboardText(BClipboard *clipboard)
{
    clipboard = Choose(clipboard);
    if (clipboard == nullptr || !clipboard->Lock())
        return "(not locked)";
    std::string text;
    const void *data = nullptr;
    ssize_t size = 0;
    // The data belongs to the clipboard's message, so it is copied by size before the lock is
    // given up.
    if (clipboard->Data()->FindData(kText, B_MIME_TYPE, &data, &size) == B_OK)
        text.assign(static_cast<const char *>(data), size_t(size));
    clipboard->Unlock();
    return text;
}

void SetClipboardText(const std::string &text, BClipboard *clipboard)
{
    clipboard = Choose(clipboard);
    if (clipboard == nullptr || !clipboard->Lock())
        return;
    // Clear drops data of other types too, and Commit has to come before Unlock for the change to
    // be published.
    clipboard->Clear();
    clipboard->Data()->AddData(kText, B_MIME_TYPE, text.data(), ssize_t(text.size()));
    clipboard->Commit();
    clipboard->Unlock();
}
