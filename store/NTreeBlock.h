#pragma once
// A block of text laid straight into leaf memory, made into leaves away from any tree, and then
// grafted into a tree in a moment.
//
// A producer that streams text into a document (a command's output) reads it into the memory
// Reserve hands out, which is already the leaves' buffers: a run of LEAF_MAX-byte buffers in one
// arena block. Build then makes the leaves over the bytes (counting each leaf's line breaks while
// the bytes are fresh in the cache) and a balanced subtree over the leaves. Neither touches a
// tree, so both run without the document's lock. Graft, under the lock, splices the subtree in:
// its cost does not grow with the block's size, so the lock is held only for a moment however
// much text arrives at once.
//
// Threads: a block belongs to one thread at a time; it may be handed to another between calls
// (the pools behind it are shared by all threads). Graft needs what every call on a tree needs:
// the owning document's lock.
//
// Ownership: the block owns the memory it reserved and the leaves it built until Graft hands
// them to the tree; Clear and the destructor give back whatever it still holds.

#include <vector>

#include "store/NTree.h"

class LeafBlock {
public:
    LeafBlock() = default;
    ~LeafBlock();
    LeafBlock(const LeafBlock &) = delete;
    LeafBlock &operator=(const LeafBlock &) = delete;

    // Memory for up to want bytes (want >= 1), after giving back what the block held: consecutive
    // leaf buffers in one arena block, fewer than asked for near the end of a block. *room tells
    // how many bytes fit (at least LEAF_MAX). Throws std::bad_alloc when no memory can be had.
    char *Reserve(int32 want, int32 *room);
    // Makes leaves over the first n bytes of the reserved memory (0 <= n <= room) and a balanced
    // subtree over them; the memory past them goes back. With n 0 everything goes back. Throws
    // std::bad_alloc when no node can be had, and then holds nothing.
    void Build(int32 n);
    // Gives back everything the block holds.
    void Clear();

    // The bytes reserved (before Build) or built (after), and how many were built.
    const char *Bytes() const { return fBytes; }
    int32 Size() const { return fSize; }

private:
    friend int32 Graft(ntree *root, LeafBlock *block, int32 at);

    void ReleaseUnits(int32 from);

    char *fBytes = nullptr;
    int32 fUnits = 0;          // LEAF_MAX-byte buffers reserved and not yet given back
    int32 fSize = 0;           // bytes built
    nnode *fTree = nullptr;    // the subtree over the built leaves; null until built
    std::vector<nnode *> fLeaves;  // kept between blocks so that building allocates no list
    std::vector<ntree *> fInner;
};

// Inserts the built block's bytes before position at of the tree whose root is root: the same
// bytes, line marks and places as ntree::Load of those bytes gives, balanced as it leaves them,
// except that the block's leaves keep their own boundaries (the block's last leaf may be short,
// and the leaf at at is cut there). Costs O(log len) plus at most one leaf's bytes moved. The
// block is left empty. Answers the count inserted, or 0 when refused (root not the root of a
// tree, at outside 0 .. len-1, nothing built, or the text would grow past INT32_MAX), the block
// then untouched. Throws std::bad_alloc, with the tree and the block untouched, when no node can
// be had.
int32 Graft(ntree *root, LeafBlock *block, int32 at);
