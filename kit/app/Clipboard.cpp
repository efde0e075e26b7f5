#include "kit/app/Clipboard.h"

#include <mutex>

#include "kit/app/ClipboardStore.h"
#include "kit/app/Message.h"

namespace {

// The clipboard of this process alone.
class InProcessStore : public kit_private::ClipboardStore {
public:
    status_t Write(const BMessage &data) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fData = data;
        fCount++;
        return B_OK;
    }
    status_t Read(BMessage *data) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        *data = fData;
        return B_OK;
    }
    uint32 Count() override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fCount;
    }

private:
    std::mutex fMutex;
    BMessage fData;
    uint32 fCount = 0;
};

struct StoreSlot {
    std::mutex mutex;
    std::shared_ptr<kit_private::ClipboardStore> store = std::make_shared<InProcessStore>();
};

StoreSlot &slot()
{
    static StoreSlot *instance = new StoreSlot;  // used by be_clipboard until the very end
    return *instance;
}

std::shared_ptr<kit_private::ClipboardStore> current_store()
{
    StoreSlot &s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.store;
}

}  // namespace

void kit_private::set_clipboard_store(std::unique_ptr<ClipboardStore> store)
{
    StoreSlot &s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (store)
        s.store = std::move(store);
    else
        s.store = std::make_shared<InProcessStore>();
}

BClipboard *be_clipboard = new BClipboard("system");

BClipboard::BClipboard(const char *name)
    : fLock(name != nullptr ? name : "system"), fData(std::make_unique<BMessage>())
{
}

BClipboard::~BClipboard() = default;

bool BClipboard::Lock()
{
    fLock.Lock();
    if (fLock.CountLocks() == 1)
        current_store()->Read(fData.get());
    return true;
}

void BClipboard::Unlock()
{
    fLock.Unlock();
}

status_t BClipboard::Clear()
{
    if (!fLock.IsLocked())
        return B_NOT_ALLOWED;
    fData->MakeEmpty();
    return B_OK;
}

status_t BClipboard::Commit()
{
    if (!fLock.IsLocked())
        return B_NOT_ALLOWED;
    return current_store()->Write(*fData);
}

status_t BClipboard::Revert()
{
    if (!fLock.IsLocked())
        return B_NOT_ALLOWED;
    return current_store()->Read(fData.get());
}

BMessage *BClipboard::Data() const
{
    return fLock.IsLocked() ? fData.get() : nullptr;
}

uint32 BClipboard::SystemCount() const
{
    return current_store()->Count();
}
