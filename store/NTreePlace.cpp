// Places: one byte's attachment to a leaf, and where that byte is in the text.

#include <cstdio>

#include "store/NTree.h"
#include "store/NTreeInternal.h"

using namespace ntree_detail;

nplace::nplace(int32 kind)
    : pos(0), lent(0), leaf(nullptr), off(0), kind(kind)
{
}

nplace::~nplace()
{
    if (leaf)
        Detach();
}

int32 nplace::Detach()
{
    if (!leaf)
        return 1;
    if (!lent) {
        // Places added last are the likeliest to go first (cursor moves), so search from the end.
        CList *list = leaf->places;
        for (int32 i = PlaceCount(leaf) - 1; i >= 0; i--) {
            if (PlaceAt(list, i) == this) {
                list->RemIndex(i);
                break;
            }
        }
        DropEmptyPlaces(leaf);
    }
    leaf = nullptr;
    return 1;
}

int32 nplace::CalcPlace() const
{
    if (!leaf)
        return -1;
    int32 at = off;
    const nnode *node = leaf;
    for (const nnode *up = node->dad; up; node = up, up = up->dad) {
        const ntree *inner = static_cast<const ntree *>(up);
        if (inner->child[1] == node && inner->child[0])
            at += inner->child[0]->len;
    }
    return at;
}

int32 Detach(nplace *place)
{
    return place ? place->Detach() : 0;
}

int32 CalcPlace(const nplace *place)
{
    if (!place) {
        printf("wonky CalcPlace!\n");
        return -1;
    }
    return place->CalcPlace();
}
