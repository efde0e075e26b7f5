/*
 * Builds small trees for tests, edits them and checks their structure from outside. Edits go
 * through the root node and then through Balance, which takes the root slot by address, so root
 * has to be read afresh after an edit. The check has two stages: CheckNode recurses over the nodes
 * and compares stored totals with children and bytes, then CheckTree walks the leaves in text
 * order and compares places with running offsets. A problem is reported as text, and the first one
 * found ends the check.
 */
#include "TreeCheck.h"

#include <cmath>
#include <map>
#include <sstream>

TestTree::TestTree()
{
    ntree *top = new ntree();
    top->child[0] = new ndata(top, 1);
    // The leaf was hung in by hand, so the totals are brought up to date only after that.
    top->Resize();
    root = top;
}

TestTree::~TestTree()
{
    FreeTree(&root);
}

int32 TestTree::Insert(const std::string &text, int32 at)
{
    // done is both the result and the shift of the next chunk: 150 bytes at 10 go in as 64 at 10,
    // 64 at 74 and 22 at 138. An empty text makes no call and gives 0.
    int32 done = 0;
    for (size_t i = 0; i < text.size(); i += 64) {
        int32 n = static_cast<int32>(std::min<size_t>(64, text.size() - i));
        int32 got = root->Insert(text.data() + i, n, at + done);
        Balance(&root);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int32 TestTree::Remove(int32 from, int32 to)
{
    int32 gone = root->Remove(from, to);
    Balance(&root);
    return gone;
}

std::string TestTree::Text() const
{
    return TextOf(root);
}

std::string TextOf(const nnode *node)
{
    std::string text(static_cast<size_t>(node->len), '\0');
    // The string already has its full size, so Fetch writes straight into it; an empty tree is not
    // asked at all.
    if (node->len > 0)
        node->Fetch(text.data(), node->len, 0);
    return text;
}

namespace {

// Appends the leaves left to right, which is text order. A missing child adds nothing. Any type
// other than 0 is taken to be an ntree, so a node of another class must not be passed in.
void CollectLeaves(const nnode *node, std::vector<const ndata *> &leaves)
{
    if (!node)
        return;
    if (node->type == 0) {
        leaves.push_back(static_cast<const ndata *>(node));
        return;
    }
    const ntree *inner = static_cast<const ntree *>(node);
    CollectLeaves(inner->child[0], leaves);
    CollectLeaves(inner->child[1], leaves);
}

// Answers "" when the whole subtree holds. Children are checked before their parent's sums, so a
// wrong total is reported at the lowest node that has it.
std::string CheckNode(const nnode *node, const nnode *dad, std::ostringstream &where)
{
    if (node->dad != dad)
        return "a node's dad is not its parent";
    if (node->type == 0) {
        const ndata *leaf = static_cast<const ndata *>(node);
        if (leaf->leaves != 1)
            return "a leaf's leaves is not 1";
        // An empty leaf may have any max; only a leaf with bytes needs room for them.
        if (leaf->len < 0 || (leaf->len > 0 && leaf->max < leaf->len))
            return "a leaf's len exceeds its buffer";
        int32 count = leaf->places ? leaf->places->count : 0;
        if (leaf->places && count == 0)
            return "a leaf keeps an empty places list";
        for (int32 i = 0; i < count; i++) {
            const nplace *place = static_cast<const nplace *>(leaf->places->ItemV(i));
            if (place->leaf != leaf)
                return "a place listed in a leaf names another leaf";
            // A lookup finds the first entry, so a place listed at 1 and 3 gives 1 when i is 3.
            if (leaf->places->IndexOf(place) != i)
                return "a place is listed twice";
            if (place->lent)
                return "a line mark handed out by a search is listed in a leaf";
        }
        // LF and CR count one each, so a CR LF pair adds 2 to lines.
        int32 marks = 0;
        for (int32 i = 0; i < leaf->len; i++)
            marks += leaf->data[i] == '\n' || leaf->data[i] == '\r';
        if (marks != leaf->lines)
            return "a leaf's lines differs from its LF and CR bytes";
        return "";
    }
    const ntree *inner = static_cast<const ntree *>(node);
    int32 len = 0, lines = 0, leaves = 0;
    for (const nnode *c : inner->child) {
        if (!c)
            continue;
        std::string problem = CheckNode(c, node, where);
        if (!problem.empty())
            return problem;
        len += c->len;
        lines += c->lines;
        leaves += c->leaves;
    }
    if (len != inner->len || lines != inner->lines || leaves != inner->leaves) {
        where << "inner node has len/lines/leaves " << inner->len << "/" << inner->lines << "/"
              << inner->leaves << ", children sum to " << len << "/" << lines << "/" << leaves;
        return where.str();
    }
    // flat names the one run of memory that holds the subtree's bytes, exactly when there is one
    // (an insertion may leave a run it happened to join unnamed).
    std::vector<const ndata *> under;
    CollectLeaves(node, under);
    const char *run = nullptr;
    int32 offset = 0;
    bool one = true;
    for (const ndata *leaf : under) {
        // Empty leaves have no bytes in the run, so their data pointer does not matter. For the
        // others, leaves of 5 and 3 bytes form one run only if the second starts 5 bytes after the
        // first.
        if (leaf->len == 0)
            continue;
        if (!run)
            run = leaf->data;
        else if (leaf->data != run + offset)
            one = false;
        offset += leaf->len;
    }
    // A null flat passes even when the bytes do form one run. With no bytes at all run stays null,
    // so a flat that is set fails.
    if (inner->flat && (!one || inner->flat != run))
        return "an inner node's flat names a run its bytes are not";
    return "";
}

}  // namespace

std::vector<nplace *> PlacesOf(const nnode *node)
{
    std::vector<const ndata *> leaves;
    CollectLeaves(node, leaves);
    std::vector<nplace *> places;
    for (const ndata *leaf : leaves)
        for (int32 i = 0; leaf->places && i < leaf->places->count; i++)
            places.push_back(static_cast<nplace *>(leaf->places->ItemV(i)));
    return places;
}

// Counts nodes, not edges: nothing is 0, a leaf 1, an inner root over one leaf 2.
int32 DepthOf(const nnode *node)
{
    if (!node || node->type == 0)
        return node ? 1 : 0;
    const ntree *inner = static_cast<const ntree *>(node);
    return 1 + std::max(DepthOf(inner->child[0]), DepthOf(inner->child[1]));
}

std::string CheckTree(const nnode *root, bool balanced)
{
    std::ostringstream where;
    if (root->dad)
        return "the root has a dad";
    std::string problem = CheckNode(root, nullptr, where);
    if (!problem.empty())
        return problem;

    // Places against the bytes they ride on, by scanning the leaves in order.
    std::vector<const ndata *> leaves;
    CollectLeaves(root, leaves);
    // CheckNode has ruled out repeats within one leaf; this map finds a place shared between
    // leaves.
    std::map<const nplace *, int> seen;
    int32 start = 0;
    for (const ndata *leaf : leaves) {
        for (int32 i = 0; leaf->places && i < leaf->places->count; i++) {
            const nplace *place = static_cast<const nplace *>(leaf->places->ItemV(i));
            if (seen[place]++)
                return "a place is attached to two leaves";
            // With leaves of 5 and 3 bytes, offset 3 in the second is the end of the text (5 + 3 =
            // 8) and is allowed for the position kinds. Offset 5 in the first is refused, as that
            // spot is offset 0 of the second.
            bool atEnd = place->off == leaf->len && start + leaf->len == root->len;
            if (place->off < 0 || (place->off >= leaf->len && !(atEnd && place->kind >= PLACE_POSITION)))
                return "a place is off its leaf's bytes";
            if (place->CalcPlace() != start + place->off)
                return "CalcPlace differs from the place's position in text order";
        }
        if (balanced && leaf->len > LEAF_MAX)
            return "a leaf is longer than LEAF_MAX after balancing";
        start += leaf->len;
    }
    if (start != root->len)
        return "the leaves' bytes do not add up to the root's len";
    if (balanced) {
        // Balancing by leaf counts keeps the depth within a small multiple of log2(leaves).
        int32 depth = DepthOf(root);
        // For 7 leaves the limit is 3 * log2(8) + 4 = 13.
        double limit = 3.0 * std::log2(static_cast<double>(root->leaves) + 1.0) + 4.0;
        if (depth > limit) {
            where << "depth " << depth << " for " << root->leaves << " leaves";
            return where.str();
        }
    }
    return "";
}
