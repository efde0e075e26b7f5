#pragma once
// The text tree: a document's bytes in a binary tree of small chunks.
//
// Inner nodes (ntree) have two child slots and cache, for their subtree, the byte count (len), the
// number of line marks (lines) and the number of leaves (leaves, the balance weight). Leaves (ndata)
// hold at most 96 bytes once balanced. A place (nplace) rides on one byte of a leaf: every LF and CR
// byte carries a line mark (kind 10); kinds below 128 die with their byte; kinds 128 and above are
// positions that move to the start of a removed range and survive.
//
// Line marks are the break bytes themselves: a leaf keeps no object for them, only their count
// (lines), and the searches find them by the bytes. A search that answers a line mark hands out a
// stand-in place of the calling thread (kind 10, its leaf, off and pos set), valid until the tree
// changes or fifteen more line marks have been handed out on that thread; it is not listed in the
// leaf, and Attach and Detach on it change only the stand-in. A place of kind 10 that a caller
// makes and attaches is a character mark like any other kind below 128: it dies with its byte,
// and the text's line marks stay its break bytes. A leaf's places list holds the places callers
// attached, and is made only when the first one comes.
//
// Threads and locks: the tree has no lock and no thread. Every call on a tree, its places and its
// nodes comes from the thread holding the owning document's lock. The node and place pools are shared
// by all documents (which run on different threads), so they are guarded by a mutex of their own;
// nothing else is locked under it.
//
// Ownership: the document holds the slot that points to the root (always an inner node: balancing
// never collapses the root, but may store a different inner node in the slot). Nodes and places are
// allocated from process-wide pools in blocks of 128 (operator new of each class takes a slot; delete
// gives it back to the pool's free list for reuse, so memory stays bounded over a long session).
// Positions belong to whoever created them and are
// deleted by their owner after Detach. FreeTree releases a whole tree.
//
// Invariants (checked by the tests after every operation):
// - an inner node's len, lines and leaves are the sums over its present children;
// - every ancestor's lines is exact at all times;
// - a leaf's lines is the number of LF and CR bytes it holds;
// - a place is attached to at most one leaf, listed once in its places, with 0 <= off < leaf len;
// - position p of a node is the p-th byte of its subtree in order; the second child's positions
//   start at the first child's len.

#include <cstddef>

#include "kit/support/SupportDefs.h"
#include "store/Forward.h"
#include "store/zr_list.h"

// Kinds of place with a fixed meaning to the tree.
enum : int32 {
    PLACE_LINE_MARK = 10,  // on every LF and CR byte
    PLACE_POSITION = 128,  // this kind and above survive removals
};

// Longest leaf once balanced, and the byte count at or below which a non-root subtree is merged
// into one leaf.
enum : int32 {
    LEAF_MAX = 96,
    MERGE_MAX = 15,
};

class nnode {
public:
    explicit nnode(nnode *dad);
    virtual ~nnode();

    // All positions are relative to this node: 0 is the first byte of its subtree.

    // Leaf: returns len. Inner: recomputes len, lines and leaves from the children ("hollow\n"
    // when no leaf is left) and returns len.
    virtual int32 Resize() = 0;
    // Inserts n bytes of text before the byte at position at; needs 0 <= at < len. Places at or
    // after at move behind the new bytes. Returns the count inserted (0 when refused).
    virtual int32 Insert(const char *text, int32 n, int32 at) = 0;
    // Copies the existing bytes at from .. from+n-1 so that buf[i] gets the byte at from+i; cells of
    // bytes outside the node are left untouched. Returns the count copied.
    virtual int32 Fetch(char *buf, int32 n, int32 from) const = 0;
    // Removes the bytes at from .. to-1 (both clamped to 0 .. len). Returns the count removed.
    virtual int32 Remove(int32 from, int32 to) = 0;
    // Places of the kind at positions p with from < p < to (both exclusive).
    virtual int32 Count(int32 kind, int32 from, int32 to) const = 0;
    // Detaches the place and attaches it to the byte at position at; 0 (nothing changed) when at is
    // outside 0 .. len-1.
    virtual int32 Attach(nplace *place, int32 at) = 0;
    // The place of the kind nearest at or before at, with pos set relative to this node; or null.
    virtual nplace *FindPrev(int32 kind, int32 at) = 0;
    // The n-th (n >= 1) place of the kind at or after from, with pos set relative to this node; or
    // null when there are fewer.
    virtual nplace *FindNext(int32 kind, int32 from, int32 n) = 0;
    // Answers no place; kept for the interface, unused.
    virtual nplace *Resolve(int32 kind, int32 at) = 0;

    int32 type;    // 0 leaf, 1 inner node
    int32 len;     // bytes in this subtree
    int32 lines;   // line marks in this subtree
    int32 leaves;  // leaves in this subtree (1 for a leaf)
    nnode *dad;    // null for the root
};

class ntree : public nnode {
public:
    ntree();
    explicit ntree(nnode *dad);
    // Does not touch the children (see FreeTree).
    ~ntree() override;

    int32 Resize() override;
    int32 Insert(const char *text, int32 n, int32 at) override;
    int32 Fetch(char *buf, int32 n, int32 from) const override;
    int32 Remove(int32 from, int32 to) override;
    int32 Count(int32 kind, int32 from, int32 to) const override;
    int32 Attach(nplace *place, int32 at) override;
    nplace *FindPrev(int32 kind, int32 at) override;
    nplace *FindNext(int32 kind, int32 from, int32 n) override;
    nplace *Resolve(int32 kind, int32 at) override;

    // Diagnostic dump of the subtree to standard output, one line per present child: depth+1
    // spaces (at most 75), the child's len, "(+places)" for a leaf; inner children recurse.
    void Show(int32 depth);

    // Bulk load: inserts n bytes before position at (0 <= at < len) as Insert would, but builds
    // the new text directly as full leaves of LEAF_MAX bytes and splices them in as a balanced
    // subtree instead of feeding 64-byte chunks through Insert and Balance. The result holds the same
    // bytes, the same line marks (one per LF and CR byte) and the same places as inserting the bytes
    // in chunks would give (places at or after at end up behind the new bytes; positions keep their
    // attachment), and meets every invariant above, balanced as Balance leaves it.
    // Call it on the root of a tree (the node in the document's root slot): the root stays the same
    // object, so the slot needs no update, and calling Balance on the slot afterwards is harmless.
    // Costs O(n + log len) apart from rebalancing the path above the splice point, so loading a
    // file in successive blocks at the same point stays linear. Returns the count inserted: 0 when
    // refused (at out of range, null text, n <= 0, or called on a node that is not a root).
    int32 Load(const char *bytes, int32 n, int32 at);
    // Asks the pools to have fresh memory faulted in ahead (on a thread of theirs) for the next
    // loads, so that a caller loading often under a document's lock does not take page faults
    // there. Faults in memory itself (a millisecond or so) only when nothing is ready; optional.
    static void PrepareLoad();

    nnode *child[2];
    // The subtree's bytes in one run of memory from here (a loaded text lays its leaves out end to
    // end), so that a search may read a whole subtree at once; null when they are not, and
    // possibly null after an insertion happened to join runs (Resize finds such a run again).
    // Never names a run that is not: every operation that changes a subtree's bytes or shape
    // keeps it.
    const char *flat;

    static void *operator new(std::size_t size);
    static void operator delete(void *p);
};

class ndata : public nnode {
public:
    // An empty leaf: no buffer, len 0, no places (and no places list yet).
    ndata();
    // As above with the given dad; when seeded is non-zero the leaf holds LF LF in a 32-byte buffer
    // (two line marks; a new document's text).
    ndata(nnode *dad, int32 seeded);
    // Frees the buffer when the leaf owns it and deletes the places list. Places still attached are
    // released with the leaf's bytes: marks (kinds below 128) are deleted, positions are detached
    // (their owner deletes them). Ancestors' counts are not adjusted: a leaf is deleted when it is
    // empty or when its whole tree goes.
    ~ndata() override;

    int32 Resize() override;
    int32 Insert(const char *text, int32 n, int32 at) override;
    int32 Fetch(char *buf, int32 n, int32 from) const override;
    int32 Remove(int32 from, int32 to) override;
    int32 Count(int32 kind, int32 from, int32 to) const override;
    int32 Attach(nplace *place, int32 at) override;
    nplace *FindPrev(int32 kind, int32 at) override;
    nplace *FindNext(int32 kind, int32 from, int32 n) override;
    nplace *Resolve(int32 kind, int32 at) override;

    // Ensures max >= need; growing rounds need up to a multiple of 16 and copies the bytes into a
    // buffer the leaf owns. Always returns 1.
    int32 SizeTo(int32 need);
    // Moves the bytes at offsets at .. len-1 to the front of other (whose bytes and places shift
    // up) together with every place at off >= at. With at 0 the whole leaf moves. Ancestors' counts
    // are left to the caller's Resize, but lines of both leaves and their ancestors stay exact.
    void SplitTo(ndata *other, int32 at);

    char *data;      // len bytes
    int32 max;       // capacity of data, a multiple of 16 once allocated
    int32 own;       // data was allocated by this leaf and is freed by it
    CList *places;   // attached places, in attachment order (items are nplace pointers); null
                     // until the first place is attached

    static void *operator new(std::size_t size);
    static void operator delete(void *p);

private:
    void FreeBytes();
};

class nplace {
public:
    explicit nplace(int32 kind);
    // A place still attached is detached first.
    ~nplace();

    // Removes the place from its leaf (a stand-in for a line mark only forgets its leaf) and clears
    // leaf. Returns 1.
    int32 Detach();
    // Absolute position of the place: off plus the first child's len at every level where the path
    // to the root goes through a second child; -1 when detached.
    int32 CalcPlace() const;

    int32 pos;     // scratch result of FindPrev / FindNext: position relative to the searched node
    int32 lent;    // set on the stand-ins that searches hand out for line marks
    ndata *leaf;   // null when detached
    int32 off;     // offset of the place's byte in leaf, 0 <= off < leaf->len
    int32 kind;

    static void *operator new(std::size_t size);
    static void operator delete(void *p);
};

// Null-tolerant forms for callers holding a place pointer that may be empty: Detach(null) returns
// 0; CalcPlace(null) prints "wonky CalcPlace!\n" and returns -1.
int32 Detach(nplace *place);
int32 CalcPlace(const nplace *place);

// A fresh inner node and a fresh leaf from the pools.
ntree *GetNT();
ndata *GetND();

// Sets child's dad to dad when child is not null.
void DoDad(nnode *dad, nnode *child);

// Rebalances the subtree whose root is stored in *slot; may store a different node there (the
// child slots of an inner node and the document's root slot are both nnode pointers). Splits
// leaves longer than LEAF_MAX, merges a non-root subtree of MERGE_MAX bytes or less into one leaf,
// drops leaves that removals emptied, splices out inner nodes left with one child, and rotates
// when one side holds more than twice the leaves of the other. The second argument is unused and
// always 0.
void Balance(nnode **slot, int32 unused = 0);

// How many edits (insertions, removals, loads through a root) all trees have taken so far. What a
// reader computed from a tree's text still holds while this count has not moved; once it has,
// the reader must look at the text again (the count moves for every tree, so it tells only that
// some text may have changed).
uint64 TreeEdits();

// Releases a whole tree: every node goes back to its pool, character marks are deleted,
// positions are detached (and stay with their owner). *slot becomes null.
void FreeTree(nnode **slot);
