#pragma once
// Test helpers for the text tree: a small owned tree, its text, and a full check of its invariants.

#include <string>
#include <vector>

#include "store/NTree.h"

// A tree as a document holds it: a root slot with an inner root over one seeded leaf (LF LF).
// The whole tree and its marks are released when the fixture goes.
struct TestTree {
    TestTree();
    ~TestTree();
    TestTree(const TestTree &) = delete;
    TestTree &operator=(const TestTree &) = delete;

    // Inserts like a document: chunks of at most 64 bytes, the root slot balanced after each.
    int32 Insert(const std::string &text, int32 at);
    int32 Remove(int32 from, int32 to);
    std::string Text() const;

    nnode *root;
};

// Every byte of the subtree, in order, read through Fetch.
std::string TextOf(const nnode *node);

// Every place object attached under the node (not the line marks, which are the break bytes), in
// text order of the leaves.
std::vector<nplace *> PlacesOf(const nnode *node);

int32 DepthOf(const nnode *node);

// Checks every structural invariant of the tree under root and returns the first violation, or
// an empty string:
// - inner nodes: len, lines and leaves are the sums over their children; children's dad is them;
// - leaves: lines counts their LF and CR bytes; a places list exists only while it holds a
//   place; each place names the leaf, is listed once, is no line mark handed out by a search, and
//   sits on a byte (0 <= off < len; a position may sit just past the last byte of the text);
// - when balanced is set: no leaf is longer than LEAF_MAX and the depth stays logarithmic in the
//   number of leaves.
std::string CheckTree(const nnode *root, bool balanced);
