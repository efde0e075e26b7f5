/*
 * Each clipboard edits its own fData and exchanges it with a store looked up by name. The
 * outermost Lock reads the store into fData, Commit writes fData back and Revert reads it again,
 * so edits stay private until committed. The store is looked up on every call, so a newly
 * installed one takes effect at the next call.
 */
#include "kit/app/Clipboard.h"

#include <map>
#include <mutex>
#include <string>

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
        // Counts writes, not differences: committing equal data twice raises it by 2.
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
    std::map<std::string, std::shared_ptr<kit_private::ClipboardStore>> stores;
};

StoreSlot &slot()
{
    static StoreSlot *instance = new StoreSlot;  // used by be_clipboard until the very end
    return *instance;
}

// The returned shared_ptr keeps a store alive through the caller's Read or Write even if it is
// replaced meanwhile; the slot's mutex covers only the lookup.
std::shared_ptr<kit_private::ClipboardStore> current_store(const std::string &name)
{
    StoreSlot &s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::shared_ptr<kit_private::ClipboardStore> &store = s.stores[name];
    if (!store)
        store = std::make_shared<InProcessStore>();
    return store;
}

}  // namespace

void kit_private::set_clipboard_store(std::unique_ptr<ClipboardStore> store)
{
    set_clipboard_store("system", std::move(store));
}

void kit_private::set_clipboard_store(const char *name, std::unique_ptr<ClipboardStore> store)
{
    StoreSlot &s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string key = name != nullptr ? name : "system";
    // Old contents are not carried over. A replaced store that no call is using is destroyed here
    // under the mutex, so its destructor must not look up or install stores.
    if (store)
        s.stores[key] = std::move(store);
    else
        s.stores[key] = std::make_shared<InProcessStore>();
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
    // A nested Lock makes the count 2 and skips the read, which would overwrite uncommitted edits.
    if (fLock.CountLocks() == 1)
        current_store(fLock.Name())->Read(fData.get());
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
    return current_store(fLock.Name())->Write(*fData);
}

status_t BClipboard::Revert()
{
    if (!fLock.IsLocked())
        return B_NOT_ALLOWED;
    return current_store(fLock.Name())->Read(fData.get());
}

BMessage *BClipboard::Data() const
{
    return fLock.IsLocked() ? fData.get() : nullptr;
}

uint32 BClipboard::SystemCount() const
{
    return current_store(fLock.Name())->Count();
}
