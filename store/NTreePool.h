#pragma once
// Storage behind the text tree (used only inside store/).
//
// SlotPool hands out fixed-size slots carved from blocks of 128; given-back slots go on a free list
// and are reused first, so a long editing session reuses dropped nodes and places instead of
// growing. Blocks are never returned to the system. One pool per class is shared by every
// document, and documents run on different threads: each thread keeps a small cache of free slots
// of every pool (no lock), and moves them in batches to and from the pool's shared free list
// under the pool's mutex.
//
// LeafArena packs the byte buffers of bulk-loaded leaves into large aligned blocks. A block counts
// (atomically) the leaves whose buffer lies in it and is unmapped when the last one lets go (the
// leaf grows into a buffer of its own, or is deleted). One arena is shared by all documents and
// guarded by its own mutex.
//
// Faulting in fresh memory (a 2 MB block at a time when huge pages are granted, which may wait
// for the kernel to compact memory) can take milliseconds. So a few spare pool chunks and arena
// blocks are kept mapped and faulted in ahead of use by a filler thread of the pools, started on
// the first PrepareBulk and woken by it whenever spares run short; a thread about to build many
// nodes under a document's lock (the shell's reader) calls PrepareBulk beforehand. PrepareBulk
// waits only when there is no spare at all: it then makes one itself. The spare lists are guarded
// by the chunk source's mutex and the arena's mutex; their counts are atomics, so that PrepareBulk
// reads them without a lock. Nobody holds a lock while faulting memory in. Spares are faulted in
// with small pages (a huge page fault may compact memory and stall the loading thread); memory
// mapped on demand still asks for huge pages. Spares stay with the pools once made.

#include <cstddef>
#include <mutex>

#include "kit/support/SupportDefs.h"

class SlotPool {
public:
    enum { kPools = 4 };

    // index tells the pool apart in each thread's cache: 0 .. kPools-1, one per pool.
    SlotPool(std::size_t slotSize, int32 index);
    SlotPool(const SlotPool &) = delete;
    SlotPool &operator=(const SlotPool &) = delete;

    void *Take();
    void Give(void *slot);
    // n slots into out at once, as n calls of Take would give them (the thread's cached slots,
    // then the shared free list, then fresh ones carved from blocks), for less than n calls cost.
    void TakeMany(void **out, int32 n);

    // Moves free slots from a chain of count slots to the shared list until keep are left.
    void Drain(void *&head, int32 &count, int32 keep);

private:
    std::mutex fLock;        // guards the fields below
    void *fFree = nullptr;   // shared free list
    char *fBlock = nullptr;  // current block; fLeft slots of it not yet handed out
    int32 fLeft = 0;
    const std::size_t fSize;
    const int32 fIndex;
};

SlotPool &InnerPool();
SlotPool &LeafPool();
SlotPool &PlacePool();
SlotPool &ListPool();  // the places lists of leaves

class LeafArena {
public:
    static constexpr int32 kSpares = 2;  // blocks kept ready ahead of use

    static LeafArena &Shared();

    // A run of up to wanted consecutive buffers of size bytes each (a multiple of 16, at most
    // 4096), all in one block; *got tells how many (at least 1). Each counts as used by one leaf.
    char *TakeRun(int32 size, int32 wanted, int32 *got);

    // The leaf whose buffer this is no longer uses it.
    static void Release(char *buffer);
    // Gives back count consecutive buffers of size bytes from run, all unused. When they are
    // the newest the arena handed out, the arena takes them up again for the next run, so that
    // a reserve mostly left unused (a command's short output) costs only what was kept.
    void GiveBack(char *run, int32 size, int32 count);

    // Blocks mapped now, by all arenas: a figure for tests and benchmarks. Spare blocks are
    // not counted until the arena starts filling them.
    static int32 MappedBlocks();

    // Maps and faults in one more spare block unless enough are ready (without holding the
    // arena's lock meanwhile); answers whether it added one.
    bool AddSpare();

private:
    LeafArena() = default;
    LeafArena(const LeafArena &) = delete;
    LeafArena &operator=(const LeafArena &) = delete;

    std::mutex fLock;
    char *fBlock = nullptr;  // block being filled
    std::size_t fUsed = 0;
    char *fSpares[kSpares] = {};  // blocks mapped and touched ahead; their count is an atomic
};

// Wakes the filler thread when spare memory runs short; makes a spare itself (and waits for that)
// only when none is left. Call it without holding anything that others wait for.
void PrepareBulk();
