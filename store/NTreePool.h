#pragma once
// Storage behind the text tree (used only inside store/).
//
// SlotPool hands out fixed-size slots carved from blocks of 128; given-back slots go on a free list
// and are reused first, so a long editing session reuses dropped nodes and places instead of
// growing. Blocks are never returned to the system. One pool per node or place class is shared by
// every document, and documents run on different threads, so each pool has its own mutex.
//
// LeafArena packs the byte buffers of bulk-loaded leaves into large aligned blocks. A block counts
// (atomically) the leaves whose buffer lies in it and is unmapped when the last one lets go (the
// leaf grows into a buffer of its own, or is deleted). One arena is shared by all documents and
// guarded by its own mutex.

#include <cstddef>
#include <mutex>
#include <vector>

#include "kit/support/SupportDefs.h"

class SlotPool {
public:
    explicit SlotPool(std::size_t slotSize);
    SlotPool(const SlotPool &) = delete;
    SlotPool &operator=(const SlotPool &) = delete;

    void *Take();
    void Give(void *slot);

    // Takes count slots under one lock; they come back linked through their first word.
    void *TakeChain(int32 count);
    static void *Next(void *slot) { return *static_cast<void **>(slot); }

private:
    void *TakeLocked();

    struct FreeSlot {
        FreeSlot *next;
    };
    std::mutex fLock;
    FreeSlot *fFree = nullptr;
    char *fBlock = nullptr;  // current block; fLeft slots of it not yet handed out
    int32 fLeft = 0;
    std::vector<char *> fBlocks;  // every block, kept for the life of the process
    const std::size_t fSize;
};

SlotPool &InnerPool();
SlotPool &LeafPool();
SlotPool &PlacePool();

class LeafArena {
public:
    static LeafArena &Shared();

    // A run of up to wanted consecutive buffers of size bytes each (a multiple of 16, at most
    // 4096), all in one block; *got tells how many (at least 1). Each counts as used by one leaf.
    char *TakeRun(int32 size, int32 wanted, int32 *got);

    // The leaf whose buffer this is no longer uses it.
    static void Release(char *buffer);

private:
    LeafArena() = default;
    LeafArena(const LeafArena &) = delete;
    LeafArena &operator=(const LeafArena &) = delete;

    std::mutex fLock;
    char *fBlock = nullptr;  // block being filled
    std::size_t fUsed = 0;
};
