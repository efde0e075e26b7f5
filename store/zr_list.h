#pragma once
// CList: the one container of the program. An ordered, index-addressed array of one-word cells
// that grows by doubling. A cell holds a 32-bit integer, a 32-bit float (bit for bit) or a pointer;
// one kind per list by convention, the list does not record which.
//
// Ownership: the list owns only its cell array. It never frees, copies or compares what pointer
// items point to; owners delete their items before they drop or destroy the list.
// Threads: none inside; whoever owns the list serialises access to it.
//
// Invariant: max > count at all times, so there is always one spare cell beyond the last item.

#include <cstdint>

#include "kit/support/SupportDefs.h"

class CList {
public:
    // The argument is a size hint that is not used: every list starts with 4 cells.
    explicit CList(int32 hint = 0);
    ~CList();

    // Copying is only by assignment, which keeps this list's own cell array.
    CList(const CList &) = delete;
    CList &operator=(const CList &other);

    // count becomes 0; the cell array and max stay.
    void Reset();

    // Reads out of range give 0, 0.0 or null.
    int32 Item(int32 i) const;
    void *ItemV(int32 i) const;
    float ItemF(int32 i) const;

    // Grows the array so that max > need (doubling from 4); never shrinks. A failed allocation
    // throws std::bad_alloc and leaves the list as it was.
    void CheckMax(int32 need);

    // Inserts the value at index i, padding with zero items when i > count; a negative i (or one
    // above INT32_MAX - 3, which no 32-bit max could hold with its spare cell) does nothing. Appending is Add(v, count); pushing in front is Add(v, 0). Returns the value.
    int32 Add(int32 value, int32 i);
    const void *Add(const void *value, int32 i);
    float AddF(float value, int32 i);

    // Removes item i, shifting later items down. Returns the new count; 0 for a negative i.
    int32 RemIndex(int32 i);

    // Replaces item i, first appending zero items while count <= i; a negative or too large i (as
    // for Add) does nothing.
    void SwapWith(int32 value, int32 i);
    void SwapWith(const void *value, int32 i);
    void SwapWithF(float value, int32 i);

    // First index holding the value, or -1.
    int32 IndexOf(int32 value) const;
    int32 IndexOf(const void *value) const;

    // Membership: true when the value is in the list.
    bool operator<=(int32 value) const;
    bool operator<=(const void *value) const;

    int32 count;
    intptr_t *items;
    int32 max;

private:
    void Insert(intptr_t cell, int32 i);
    void Set(intptr_t cell, int32 i);
    int32 Find(intptr_t cell) const;
    intptr_t Cell(int32 i) const { return (i < 0 || i >= count) ? 0 : items[i]; }
};
