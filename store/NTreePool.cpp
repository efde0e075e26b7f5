#include "store/NTreePool.h"

#include <sys/mman.h>

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "store/NTree.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A slot on the free list is poisoned, so that a use after delete is caught even though the slot
// is not handed back to the allocator.
#define POOL_POISON(p, size) ASAN_POISON_MEMORY_REGION(p, size)
#define POOL_UNPOISON(p, size) ASAN_UNPOISON_MEMORY_REGION(p, size)
#else
#define POOL_POISON(p, size) ((void)(p), (void)(size))
#define POOL_UNPOISON(p, size) ((void)(p), (void)(size))
#endif

namespace {

constexpr int32 kBlockSlots = 128;

// Arena blocks are aligned to their size so that a buffer finds its block's header by masking.
constexpr std::size_t kArenaBlock = 256 * 1024;

struct ArenaHeader {
    // Leaves whose buffer lies in this block, plus one while the arena fills it. Leaves of
    // different documents share blocks, so the count is atomic.
    std::atomic<int64> users;
    int64 unused;  // keeps the first buffer 16-byte aligned
};

ArenaHeader *HeaderOf(const char *buffer)
{
    return reinterpret_cast<ArenaHeader *>(reinterpret_cast<uintptr_t>(buffer) & ~(kArenaBlock - 1));
}

char *MapAlignedBlock()
{
    // Map twice the size and trim, which leaves one block aligned to its own size.
    std::size_t span = 2 * kArenaBlock;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kArenaBlock - 1) & ~(kArenaBlock - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    uintptr_t end = start + span;
    if (end > aligned + kArenaBlock)
        munmap(reinterpret_cast<void *>(aligned + kArenaBlock), end - aligned - kArenaBlock);
    return reinterpret_cast<char *>(aligned);
}

void DropUser(ArenaHeader *header)
{
    if (header->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        header->~ArenaHeader();
        munmap(header, kArenaBlock);
    }
}

}  // namespace

SlotPool::SlotPool(std::size_t slotSize)
    : fSize((slotSize + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t))
{
}

void *SlotPool::TakeLocked()
{
    if (fFree) {
        FreeSlot *slot = fFree;
        POOL_UNPOISON(slot, fSize);
        fFree = slot->next;
        return slot;
    }
    if (fLeft == 0) {
        fBlock = static_cast<char *>(::operator new(fSize * kBlockSlots));
        fBlocks.push_back(fBlock);
        fLeft = kBlockSlots;
    }
    void *slot = fBlock;
    fBlock += fSize;
    fLeft--;
    return slot;
}

void *SlotPool::Take()
{
    std::lock_guard<std::mutex> hold(fLock);
    return TakeLocked();
}

void SlotPool::Give(void *slot)
{
    if (!slot)
        return;
    std::lock_guard<std::mutex> hold(fLock);
    FreeSlot *freed = static_cast<FreeSlot *>(slot);
    freed->next = fFree;
    fFree = freed;
    POOL_POISON(freed, fSize);
}

void *SlotPool::TakeChain(int32 count)
{
    std::lock_guard<std::mutex> hold(fLock);
    void *head = nullptr;
    for (int32 i = 0; i < count; i++) {
        void *slot = TakeLocked();
        *static_cast<void **>(slot) = head;
        head = slot;
    }
    return head;
}

SlotPool &InnerPool()
{
    // Never destroyed: slots stay in use until the very end of the process.
    static SlotPool *pool = new SlotPool(sizeof(ntree));
    return *pool;
}

SlotPool &LeafPool()
{
    // Never destroyed: slots stay in use until the very end of the process.
    static SlotPool *pool = new SlotPool(sizeof(ndata));
    return *pool;
}

SlotPool &PlacePool()
{
    // Never destroyed: slots stay in use until the very end of the process.
    static SlotPool *pool = new SlotPool(sizeof(nplace));
    return *pool;
}

char *LeafArena::TakeRun(int32 size, int32 wanted, int32 *got)
{
    assert(size > 0 && size % 16 == 0 && size <= 4096 && "arena buffers are small multiples of 16");
    std::lock_guard<std::mutex> hold(fLock);
    std::size_t need = static_cast<std::size_t>(size);
    if (!fBlock || fUsed + need > kArenaBlock) {
        if (fBlock)
            DropUser(HeaderOf(fBlock));
        fBlock = MapAlignedBlock();
        // The arena's own hold on the block it fills.
        new (fBlock) ArenaHeader{1, 0};
        fUsed = sizeof(ArenaHeader);
    }
    std::size_t fit = (kArenaBlock - fUsed) / need;
    int32 count = fit < static_cast<std::size_t>(wanted) ? static_cast<int32>(fit) : wanted;
    char *run = fBlock + fUsed;
    fUsed += need * static_cast<std::size_t>(count);
    HeaderOf(fBlock)->users.fetch_add(count, std::memory_order_relaxed);
    *got = count;
    return run;
}

void LeafArena::Release(char *buffer)
{
    if (buffer)
        DropUser(HeaderOf(buffer));
}

LeafArena &LeafArena::Shared()
{
    static LeafArena *arena = new LeafArena();
    return *arena;
}

// Every node and place is allocated from its pool, whoever creates it.

void *nplace::operator new(std::size_t size)
{
    (void)size;
    assert(size == sizeof(nplace) && "places come from their own pool");
    return PlacePool().Take();
}

void nplace::operator delete(void *p)
{
    PlacePool().Give(p);
}

void *ndata::operator new(std::size_t size)
{
    (void)size;
    assert(size == sizeof(ndata) && "leaves come from their own pool");
    return LeafPool().Take();
}

void ndata::operator delete(void *p)
{
    LeafPool().Give(p);
}

void *ntree::operator new(std::size_t size)
{
    (void)size;
    assert(size == sizeof(ntree) && "inner nodes come from their own pool");
    return InnerPool().Take();
}

void ntree::operator delete(void *p)
{
    InnerPool().Give(p);
}
