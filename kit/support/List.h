#pragma once
// BList: an ordered, growable array of untyped pointers. It never owns its items.
// Out-of-range reads answer NULL; out-of-range inserts and removals fail. Not thread-safe.

#include <vector>

#include "kit/support/SupportDefs.h"

class BList {
public:
    BList() = default;
    explicit BList(int32 countHint) { fItems.reserve(countHint > 0 ? countHint : 0); }
    BList(const BList &) = default;
    BList &operator=(const BList &) = default;

    bool AddItem(void *item);                 // append
    bool AddItem(void *item, int32 index);    // insert before index (0..CountItems())
    bool AddList(const BList *list);
    bool AddList(const BList *list, int32 index);

    bool RemoveItem(void *item);              // the first occurrence
    void *RemoveItem(int32 index);            // NULL when out of range
    bool RemoveItems(int32 index, int32 count);
    bool ReplaceItem(int32 index, void *item);
    void MakeEmpty() { fItems.clear(); }

    bool SwapItems(int32 a, int32 b);
    bool MoveItem(int32 from, int32 to);

    void *ItemAt(int32 index) const;
    void *FirstItem() const { return ItemAt(0); }
    void *LastItem() const { return ItemAt(CountItems() - 1); }
    void *Items() const { return const_cast<void **>(fItems.data()); }

    bool HasItem(const void *item) const { return IndexOf(item) >= 0; }
    int32 IndexOf(const void *item) const;
    int32 CountItems() const { return static_cast<int32>(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }

    // Sorts with a comparison of two item addresses (each a void** pointing into the list).
    void SortItems(int (*compare)(const void *, const void *));
    // Calls func on each item until it answers true.
    void DoForEach(bool (*func)(void *item));
    void DoForEach(bool (*func)(void *item, void *arg), void *arg);

private:
    std::vector<void *> fItems;
};
