#include "store/NTreePool.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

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
// They are the size of a huge page, which the kernel may back with one when asked, so that loading
// a big file takes few page faults.
constexpr std::size_t kArenaBlock = 2 * 1024 * 1024;

std::atomic<int32> gArenaBlocks{0};  // arena blocks mapped now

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

// Makes the kernel back the whole range now rather than at the first use of each page. Page by
// page on purpose: populating the range in one madvise call holds the process's memory map lock
// throughout, and a loading thread growing its malloc heap meanwhile (under a document's lock)
// would wait for all of it. The filler gives way every 64 pages: faulting in 2 MB takes a
// millisecond or more, and a thread that wakes on the same processor (a typist handed a
// document's lock) should not wait for the end of the filler's time slice. (A lower scheduling
// class for the filler would risk it being starved while it holds a pool's mutex.)
void Touch(char *start, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += 4096) {
        *static_cast<volatile char *>(start + at) = 0;
        if ((at / 4096) % 64 == 63)
            sched_yield();
    }
}

// Memory mapped on demand asks for huge pages, so that a big load takes few page faults. Spares do
// not: with huge pages the kernel may compact memory on the fault, migrating pages that a loading
// thread is writing under a document's lock, which then stalls for milliseconds.
enum class Pages { kHuge, kSmall };

// A block aligned to its own size, not yet counted in gArenaBlocks.
char *MapAlignedBlock(Pages pages)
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
    if (pages == Pages::kHuge)
        madvise(reinterpret_cast<void *>(aligned), kArenaBlock, MADV_HUGEPAGE);
    return reinterpret_cast<char *>(aligned);
}

// Pool blocks are carved from large chunks (spares, or mapped on demand with huge pages, see
// above). They are never returned, as pool blocks never are.
constexpr std::size_t kPoolChunk = 2 * 1024 * 1024;

// Spare memory made ready by the filler thread (see PrepareBulk): a few pool chunks and arena
// blocks, mapped and faulted in ahead of use. They count as spare until taken.
constexpr int32 kSpareChunks = 4;
constexpr int32 kSpareBlocks = LeafArena::kSpares;
std::atomic<int32> gSpareChunks{0};
std::atomic<int32> gSpareBlocks{0};

struct ChunkSource {
    std::mutex lock;  // guards the fields below
    char *chunk = nullptr;  // the chunk being carved; left bytes of it not yet handed out
    std::size_t left = 0;
    char *spares[kSpareChunks] = {};  // gSpareChunks of them are ready
};

ChunkSource &Chunks()
{
    static ChunkSource *source = new ChunkSource;  // used until the very end of the process
    return *source;
}

char *MapChunk(Pages pages)
{
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer scans only the heap: keep the chunks there, listed, so that what the nodes
    // point to (places lists, leaf buffers) is seen as reachable.
    static std::mutex listLock;
    static std::vector<char *> *chunks = new std::vector<char *>();
    (void)pages;
    char *chunk = static_cast<char *>(::operator new(kPoolChunk));
    std::lock_guard<std::mutex> hold(listLock);
    chunks->push_back(chunk);
    return chunk;
#else
    void *raw = mmap(nullptr, kPoolChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    if (pages == Pages::kHuge)
        madvise(raw, kPoolChunk, MADV_HUGEPAGE);
    return static_cast<char *>(raw);
#endif
}

char *TakeBlockMemory(std::size_t size)
{
    ChunkSource &source = Chunks();
    std::lock_guard<std::mutex> hold(source.lock);
    size = (size + 63) & ~static_cast<std::size_t>(63);
    if (size > source.left) {
        int32 spares = gSpareChunks.load(std::memory_order_relaxed);
        if (spares > 0) {
            source.chunk = source.spares[spares - 1];
            gSpareChunks.store(spares - 1, std::memory_order_relaxed);
        } else {
            source.chunk = MapChunk(Pages::kHuge);
        }
        source.left = kPoolChunk;
    }
    char *block = source.chunk;
    source.chunk += size;
    source.left -= size;
    return block;
}

void DropUser(ArenaHeader *header)
{
    if (header->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        header->~ArenaHeader();
        munmap(header, kArenaBlock);
        gArenaBlocks.fetch_sub(1, std::memory_order_relaxed);
    }
}

}  // namespace

namespace {

constexpr int32 kBatch = 64;  // slots moved between a thread's cache and the shared list at once

// Free slots are chained through their first word. A free slot is poisoned under
// AddressSanitizer, so that a use after delete is caught although the memory stays in the pool.
void PushFree(void *&head, void *slot, std::size_t size)
{
    POOL_UNPOISON(slot, sizeof(void *));
    *static_cast<void **>(slot) = head;
    head = slot;
    POOL_POISON(slot, size);
}

void *PopFree(void *&head, std::size_t size)
{
    void *slot = head;
    POOL_UNPOISON(slot, size);
    head = *static_cast<void **>(slot);
    return slot;
}

// Each thread keeps a few free slots of every pool, so that taking and giving back nodes needs no
// lock in the common case. A thread's leftovers go back to the shared lists when it ends.
struct ThreadCache {
    struct Entry {
        void *head = nullptr;
        int32 count = 0;
        SlotPool *pool = nullptr;
    };
    Entry entries[SlotPool::kPools];

    ~ThreadCache()
    {
        for (Entry &entry : entries)
            if (entry.pool)
                entry.pool->Drain(entry.head, entry.count, 0);
    }
};

thread_local ThreadCache tCache;

}  // namespace

SlotPool::SlotPool(std::size_t slotSize, int32 index)
    : fSize((slotSize + alignof(void *) - 1) / alignof(void *) * alignof(void *)), fIndex(index)
{
}

void *SlotPool::Take()
{
    ThreadCache::Entry &entry = tCache.entries[fIndex];
    if (!entry.head) {
        entry.pool = this;
        std::lock_guard<std::mutex> hold(fLock);
        for (int32 i = 0; i < kBatch; i++) {
            void *slot;
            if (fFree) {
                slot = PopFree(fFree, fSize);
            } else {
                if (fLeft == 0) {
                    fBlock = TakeBlockMemory(fSize * kBlockSlots);
                    fLeft = kBlockSlots;
                }
                slot = fBlock;
                fBlock += fSize;
                fLeft--;
            }
            PushFree(entry.head, slot, fSize);
            entry.count++;
        }
    }
    entry.count--;
    return PopFree(entry.head, fSize);
}

void SlotPool::TakeMany(void **out, int32 n)
{
    ThreadCache::Entry &entry = tCache.entries[fIndex];
    entry.pool = this;
    int32 got = 0;
    while (got < n && entry.head) {
        entry.count--;
        out[got++] = PopFree(entry.head, fSize);
    }
    if (got == n)
        return;
    bool failed = false;
    {
        std::lock_guard<std::mutex> hold(fLock);
        while (got < n && fFree)
            out[got++] = PopFree(fFree, fSize);
        while (got < n) {
            if (fLeft == 0) {
                try {
                    fBlock = TakeBlockMemory(fSize * kBlockSlots);
                } catch (const std::bad_alloc &) {
                    failed = true;
                    break;
                }
                fLeft = kBlockSlots;
            }
            int32 carve = n - got < fLeft ? n - got : fLeft;
            for (int32 i = 0; i < carve; i++) {
                POOL_UNPOISON(fBlock, fSize);
                out[got++] = fBlock;
                fBlock += fSize;
            }
            fLeft -= carve;
        }
    }
    if (failed) {
        // What was had goes back, outside the pool's lock, which giving back may take.
        while (got > 0)
            Give(out[--got]);
        throw std::bad_alloc();
    }
}

void SlotPool::Give(void *slot)
{
    if (!slot)
        return;
    ThreadCache::Entry &entry = tCache.entries[fIndex];
    entry.pool = this;
    PushFree(entry.head, slot, fSize);
    if (++entry.count > 2 * kBatch)
        Drain(entry.head, entry.count, kBatch);
}

void SlotPool::Drain(void *&head, int32 &count, int32 keep)
{
    std::lock_guard<std::mutex> hold(fLock);
    while (count > keep) {
        PushFree(fFree, PopFree(head, fSize), fSize);
        count--;
    }
}

SlotPool &InnerPool()
{
    // Never destroyed: slots stay in use until the very end of the process.
    static SlotPool *pool = new SlotPool(sizeof(ntree), 0);
    return *pool;
}

SlotPool &LeafPool()
{
    // Never destroyed: slots stay in use until the very end of the process.
    static SlotPool *pool = new SlotPool(sizeof(ndata), 1);
    return *pool;
}

SlotPool &ListPool()
{
    static SlotPool *pool = new SlotPool(sizeof(CList), 3);
    return *pool;
}

SlotPool &PlacePool()
{
    // Never destroyed: slots stay in use until the very end of the process.
    static SlotPool *pool = new SlotPool(sizeof(nplace), 2);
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
        int32 spares = gSpareBlocks.load(std::memory_order_relaxed);
        if (spares > 0) {
            fBlock = fSpares[spares - 1];
            gSpareBlocks.store(spares - 1, std::memory_order_relaxed);
        } else {
            fBlock = MapAlignedBlock(Pages::kHuge);
        }
        gArenaBlocks.fetch_add(1, std::memory_order_relaxed);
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

bool LeafArena::AddSpare()
{
    if (gSpareBlocks.load(std::memory_order_relaxed) >= kSpareBlocks)
        return false;
    // Mapped and faulted in without the arena's lock, so that loads go on meanwhile.
    char *block = MapAlignedBlock(Pages::kSmall);
    Touch(block, kArenaBlock);
    std::lock_guard<std::mutex> hold(fLock);
    int32 spares = gSpareBlocks.load(std::memory_order_relaxed);
    if (spares >= kSpareBlocks) {
        munmap(block, kArenaBlock);  // another thread filled the list meanwhile
        return false;
    }
    fSpares[spares] = block;
    gSpareBlocks.store(spares + 1, std::memory_order_relaxed);
    return true;
}

void LeafArena::GiveBack(char *run, int32 size, int32 count)
{
    if (!run || count <= 0)
        return;
    const std::size_t span = static_cast<std::size_t>(size) * static_cast<std::size_t>(count);
    {
        std::lock_guard<std::mutex> hold(fLock);
        if (fBlock && run + span == fBlock + fUsed && run >= fBlock) {
            // The newest run: rewind over it. The arena's own hold keeps the block mapped.
            fUsed -= span;
            HeaderOf(fBlock)->users.fetch_sub(count, std::memory_order_relaxed);
            return;
        }
    }
    for (int32 i = 0; i < count; i++)
        Release(run + static_cast<std::size_t>(i) * static_cast<std::size_t>(size));
}

void LeafArena::Release(char *buffer)
{
    if (buffer)
        DropUser(HeaderOf(buffer));
}

int32 LeafArena::MappedBlocks()
{
    return gArenaBlocks.load(std::memory_order_relaxed);
}

namespace {

// Adds one spare pool chunk when fewer than kSpareChunks are ready, faulting it in without the
// chunk source's lock; answers whether it did. The filler and a caller of PrepareBulk may race
// here: the loser drops its chunk.
bool AddSpareChunk()
{
    if (gSpareChunks.load(std::memory_order_relaxed) >= kSpareChunks)
        return false;
    char *chunk = MapChunk(Pages::kSmall);
    Touch(chunk, kPoolChunk);
    ChunkSource &source = Chunks();
    std::lock_guard<std::mutex> hold(source.lock);
    int32 spares = gSpareChunks.load(std::memory_order_relaxed);
    if (spares >= kSpareChunks) {
#if !defined(__SANITIZE_ADDRESS__)
        munmap(chunk, kPoolChunk);
#endif
        // (Under AddressSanitizer the chunk stays listed on the heap, unused.)
        return false;
    }
    source.spares[spares] = chunk;
    gSpareChunks.store(spares + 1, std::memory_order_relaxed);
    return true;
}

// The filler thread, started on the first PrepareBulk: woken when spares run short, it tops them
// up and sleeps again. It holds no lock while it faults memory in.
class Filler {
public:
    static Filler &Get()
    {
        static Filler *filler = new Filler;  // its thread runs until the process ends
        return *filler;
    }

    void Ask()
    {
        std::lock_guard<std::mutex> hold(fLock);
        fAsked = true;
        if (!fStarted) {
            fStarted = true;
            try {
                std::thread(&Filler::Loop, this).detach();
            } catch (const std::system_error &) {
                // No thread: memory is faulted in where it is first used, as without spares.
            }
        }
        fWake.notify_one();
    }

private:
    void Loop()
    {
        pthread_setname_np(pthread_self(), "tree filler");
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(fLock);
                fWake.wait(hold, [&] { return fAsked; });
                fAsked = false;
            }
            try {
                while (LeafArena::Shared().AddSpare() || AddSpareChunk()) {
                }
            } catch (const std::bad_alloc &) {
                // Out of memory: the next asking tries again; the loads themselves report it.
            }
        }
    }

    std::mutex fLock;  // guards the fields below
    std::condition_variable fWake;
    bool fAsked = false;
    bool fStarted = false;
};

}  // namespace

void PrepareBulk()
{
    // With no spare at all (the first load, or a filler that fell behind) the caller makes one
    // itself: it holds no lock that matters, while the load after it would fault under one.
    try {
        if (gSpareChunks.load(std::memory_order_relaxed) == 0)
            AddSpareChunk();
        if (gSpareBlocks.load(std::memory_order_relaxed) == 0)
            LeafArena::Shared().AddSpare();
    } catch (const std::bad_alloc &) {
        // No memory to spare: the load itself meets the shortage and reports it as it always has.
    }
    if (gSpareChunks.load(std::memory_order_relaxed) < kSpareChunks ||
        gSpareBlocks.load(std::memory_order_relaxed) < kSpareBlocks)
        Filler::Get().Ask();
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
