#pragma once
// How a running command's output gets from its pipe into the document: the reader thread reads
// the pipe straight into leaf memory (LeafBlock, store/NTreeBlock.h) and hands each filled block
// over; the run's inserter thread builds the blocks' leaves, without any lock, and then grafts
// what is ready into the document under its lock, one insertion (one undo marker, one change
// notification) for every batch it takes. Reading and building thus overlap, and the document's
// lock is held only for the grafts, whose cost does not grow with the size of a block.
//
// Threads and ownership. The reader thread (Buff::ReaderFunc) owns the ShellIntake and starts
// the inserter (Buff::IntakeFunc); it waits for the inserter to end before it writes the run's
// report, so the report lands after all of the output. A block belongs to the reader from Empty
// to Filled, to the inserter from Take to Done, and to the intake in between; the fields below
// the mutex are guarded by it. state is written by the inserter and read by the reader, which
// stops filling blocks (and reads on, discarding) once output is no longer taken.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "kit/support/SupportDefs.h"
#include "store/NTreeBlock.h"

struct ShellRun;

// Why output is no longer taken.
enum ShellIntakeState : int32 {
    kIntakeTaking,
    kIntakeFull,       // the text reached the document's size limit
    kIntakeNoMemory,   // memory would run short
};

// The text inserted into the document (and shown) when output stops being taken.
const char *IntakeText(int32 state);

// One read of output on its way in.
struct IntakeItem {
    LeafBlock *block;  // null: the reader could not have memory for a block
    int32 n;           // bytes read into it
};

class ShellIntake {
public:
    static constexpr int32 kBlocks = 16;  // blocks in flight: at most this many reads ahead
    static constexpr int32 kBatch = 8;    // blocks taken into one insertion at most

    explicit ShellIntake(ShellRun *run);
    ShellIntake(const ShellIntake &) = delete;
    ShellIntake &operator=(const ShellIntake &) = delete;

    ShellRun *const run;
    std::atomic<int32> state{kIntakeTaking};

    // Reader: an empty block to read into, waiting while every block is on its way in.
    LeafBlock *Empty();
    // Reader: the block holds n bytes read (n >= 1); a null block tells that memory ran short.
    void Filled(LeafBlock *block, int32 n);
    // Reader: a block not filled after all goes back.
    void Unused(LeafBlock *block);
    // Reader: the output has ended; nothing more is filled.
    void End();

    // Inserter: up to kBatch filled items, oldest first, into out; waits for one when wait is
    // set. Answers how many; 0 when none is ready (always, once the output ended and every item
    // was taken).
    int32 Take(IntakeItem *out, bool wait);
    // Inserter: the block is empty again.
    void Done(LeafBlock *block);

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    LeafBlock fBlocks[kBlocks];
    LeafBlock *fFree[kBlocks];   // fFreeCount of them, empty
    int32 fFreeCount = 0;
    IntakeItem fQueue[kBlocks + 1];    // filled, oldest at fHead; a ring (at most one null item)
    bool fShortQueued = false;         // a null item is in the queue
    int32 fHead = 0;
    int32 fCount = 0;
    bool fEnded = false;
};
