#pragma once
// BufList: the lock-protected snapshot of the application's document list that windows read for
// their document menus, so that they never lock the application or the documents to list them.
//
// Threads and locks. The application thread writes (SetBuff, SetName, then count) and window
// threads read (BuffAt, NameAt below count), each holding the registry's own lock ("BufList") for
// the whole refresh or read, so a reader sees the old or the new snapshot, never a mix. Nothing
// else is locked while that lock is held. The accessors do not lock: the caller holds the lock.
//
// Ownership. The registry owns the 256-byte name buffers (allocated the first time a slot gets a
// name, reused afterwards, freed with the registry); it never owns the documents. Entries at or
// beyond count may still hold older pointers and names; the accessors never answer them.
// There is one registry per process, reachable through gb.

#include "document/Forward.h"
#include "kit/support/Locker.h"
#include "kit/support/SupportDefs.h"
#include "store/Forward.h"

class BufList : public BLocker {
public:
    static constexpr int32 kNameSize = 256;

    // The lock "BufList", two empty lists, count 0; stores itself in gb.
    BufList();
    // Frees the name buffers; clears gb when it names this registry.
    ~BufList();
    BufList(const BufList &) = delete;
    BufList &operator=(const BufList &) = delete;

    // The document at index i when 0 <= i < count, else null.
    Buff *BuffAt(int32 i);
    // The name buffer at index i when 0 <= i < count, else null.
    char *NameAt(int32 i);
    // Stores the document at index i, growing the list with null entries as needed.
    void SetBuff(int32 i, Buff *buff);
    // Copies the name into index i's buffer (at most 255 bytes and a NUL), allocating the buffer
    // for a slot that has none; grows the list as needed. A negative index changes nothing.
    void SetName(int32 i, const char *name);

    CList *buffs;  // entry i: the i-th document
    CList *names;  // entry i: the i-th name buffer
    int32 count;   // valid entries; written by the application after storing them
};

// The process's document registry, set by its constructor.
extern BufList *gb;
