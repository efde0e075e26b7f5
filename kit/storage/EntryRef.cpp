#include "kit/storage/EntryRef.h"

entry_ref::entry_ref(const char *folder, const char *leaf)
    : directory(folder ? folder : ""), name(leaf ? leaf : "")
{
}

status_t entry_ref::set_name(const char *leaf)
{
    name = leaf ? leaf : "";
    return B_OK;
}

bool entry_ref::operator==(const entry_ref &other) const
{
    return directory == other.directory && name == other.name;
}
