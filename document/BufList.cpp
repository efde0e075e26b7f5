/*
 * Keeps two parallel lists in which one index stands for one document and its name. The setters
 * fill slots without touching count, so a new slot stays hidden from the accessors until the
 * caller raises it.
 */
#include "document/BufList.h"

#include <cstdlib>
#include <cstring>

#include "store/zr_list.h"

BufList *gb = nullptr;

BufList::BufList()
    : BLocker("BufList"),
      buffs(new CList(16)),
      names(new CList(16)),
      count(0)
{
    gb = this;
}

BufList::~BufList()
{
    // Every slot's buffer, also those beyond count: they were allocated here all the same.
    for (int32 i = 0; i < names->count; i++)
        free(names->ItemV(i));
    delete names;
    delete buffs;
    // Destroying an older registry must not clear the pointer to a newer one.
    if (gb == this)
        gb = nullptr;
}

Buff *BufList::BuffAt(int32 i)
{
    if (i < 0 || i >= count)
        return nullptr;
    return static_cast<Buff *>(buffs->ItemV(i));
}

char *BufList::NameAt(int32 i)
{
    if (i < 0 || i >= count)
        return nullptr;
    return static_cast<char *>(names->ItemV(i));
}

void BufList::SetBuff(int32 i, Buff *buff)
{
    buffs->SwapWith(static_cast<const void *>(buff), i);
}

void BufList::SetName(int32 i, const char *name)
{
    if (i < 0)
        return;
    char *slot = static_cast<char *>(names->ItemV(i));
    if (slot == nullptr) {
        slot = static_cast<char *>(malloc(kNameSize));
        names->SwapWith(static_cast<const void *>(slot), i);
    }
    // A 300-byte name keeps its first 255 bytes, and a null name becomes empty.
    strncpy(slot, name != nullptr ? name : "", kNameSize - 1);
    slot[kNameSize - 1] = 0;
}
