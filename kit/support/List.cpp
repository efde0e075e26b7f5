/*
 * Keeps an ordered list of untyped pointers in a vector and checks int32 indexes before touching
 * it. Inserting and erasing shift the items behind the position, so indexes held by a caller may
 * be stale after a change. NULL can be stored like any other item, so a NULL from ItemAt proves a
 * bad index only if no NULL was added.
 */
#include "kit/support/List.h"

#include <algorithm>
#include <cstdlib>

bool BList::AddItem(void *item)
{
    fItems.push_back(item);
    return true;
}

bool BList::AddItem(void *item, int32 index)
{
    if (index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    return true;
}

bool BList::AddList(const BList *list)
{
    return list != nullptr && AddList(list, CountItems());
}

bool BList::AddList(const BList *list, int32 index)
{
    if (list == nullptr || index < 0 || index > CountItems())
        return false;
    // Inserting a vector's own range into itself is undefined; with the copy, [A, B] added to
    // itself at 1 gives [A, A, B, B].
    std::vector<void *> copy = list->fItems;  // the list may be this one
    fItems.insert(fItems.begin() + index, copy.begin(), copy.end());
    return true;
}

bool BList::RemoveItem(void *item)
{
    int32 index = IndexOf(item);
    if (index < 0)
        return false;
    fItems.erase(fItems.begin() + index);
    return true;
}

void *BList::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    void *item = fItems[index];
    fItems.erase(fItems.begin() + index);
    return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
    if (index < 0 || count < 0 || index > CountItems())
        return false;
    // Subtracting avoids an overflow of index + count: with 5 items, index 3 and count 10 remove
    // 2.
    count = std::min(count, CountItems() - index);
    fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
    return true;
}

bool BList::ReplaceItem(int32 index, void *item)
{
    if (index < 0 || index >= CountItems())
        return false;
    fItems[index] = item;
    return true;
}

bool BList::SwapItems(int32 a, int32 b)
{
    if (a < 0 || b < 0 || a >= CountItems() || b >= CountItems())
        return false;
    std::swap(fItems[a], fItems[b]);
    return true;
}

bool BList::MoveItem(int32 from, int32 to)
{
    if (from < 0 || to < 0 || from >= CountItems() || to >= CountItems())
        return false;
    // The target index counts with the item already taken out: moving 0 to 2 in [A, B, C, D] gives
    // [B, C, A, D].
    void *item = fItems[from];
    fItems.erase(fItems.begin() + from);
    fItems.insert(fItems.begin() + to, item);
    return true;
}

void *BList::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[index];
}

int32 BList::IndexOf(const void *item) const
{
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : static_cast<int32>(it - fItems.begin());
}

void BList::SortItems(int (*compare)(const void *, const void *))
{
    if (compare != nullptr && !fItems.empty())
        qsort(fItems.data(), fItems.size(), sizeof(void *), compare);
}

void BList::DoForEach(bool (*func)(void *))
{
    // func must not add or remove items here, as that can invalidate the loop's iterators.
    for (void *item : fItems) {
        if (func(item))
            break;
    }
}

void BList::DoForEach(bool (*func)(void *, void *), void *arg)
{
    for (void *item : fItems) {
        if (func(item, arg))
            break;
    }
}
