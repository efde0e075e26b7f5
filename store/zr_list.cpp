#include "store/zr_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The largest index an item can take: the array needs max > index + 2 cells (one spare), and max is
// a signed 32-bit count. Indexes beyond it are ignored like negative ones.
constexpr int32 kMaxIndex = INT32_MAX - 3;

intptr_t FloatCell(float value)
{
    // The float's bits go into the low 32 bits of the cell; reading back takes the same bits.
    uint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<intptr_t>(bits);
}

float CellFloat(intptr_t cell)
{
    uint32 bits = static_cast<uint32>(cell);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

CList::CList(int32)
    : count(0), items(static_cast<intptr_t *>(std::malloc(4 * sizeof(intptr_t)))), max(4)
{
}

CList::~CList()
{
    std::free(items);
}

CList &CList::operator=(const CList &other)
{
    if (&other == this)
        return *this;
    Reset();
    for (int32 i = 0; i < other.count; i++)
        Insert(other.items[i], count);
    return *this;
}

void CList::Reset()
{
    count = 0;
}

int32 CList::Item(int32 i) const
{
    return static_cast<int32>(Cell(i));
}

void *CList::ItemV(int32 i) const
{
    return reinterpret_cast<void *>(Cell(i));
}

float CList::ItemF(int32 i) const
{
    return (i < 0 || i >= count) ? 0.0f : CellFloat(items[i]);
}

void CList::CheckMax(int32 need)
{
    if (count >= max) {
        printf("SERIOUS PROBLEMS IN ZR_LIST!!\n");
        printf("0x%x :%d,%d,%d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(items)), count,
               need, max);
    }
    if (need < max)
        return;
    int64 grown = max == 0 ? 4 : max;
    while (grown <= need)
        grown *= 2;
    if (grown > INT32_MAX)
        grown = INT32_MAX;
    void *bigger = std::realloc(items, static_cast<size_t>(grown) * sizeof(intptr_t));
    if (!bigger)
        throw std::bad_alloc();  // the list keeps its cells; writing past them is never an option
    items = static_cast<intptr_t *>(bigger);
    max = static_cast<int32>(grown);
}

void CList::Insert(intptr_t cell, int32 i)
{
    if (i < 0 || i > kMaxIndex)
        return;
    CheckMax(i + 2);
    while (count < i)
        items[count++] = 0;
    CheckMax(count + 1);
    count++;
    for (int32 k = count - 1; k > i; k--)
        items[k] = items[k - 1];
    items[i] = cell;
}

int32 CList::Add(int32 value, int32 i)
{
    Insert(static_cast<intptr_t>(value), i);
    return value;
}

const void *CList::Add(const void *value, int32 i)
{
    Insert(reinterpret_cast<intptr_t>(value), i);
    return value;
}

float CList::AddF(float value, int32 i)
{
    Insert(FloatCell(value), i);
    return value;
}

int32 CList::RemIndex(int32 i)
{
    if (i < 0)
        return 0;
    // The spare cell beyond the last item (max > count) makes the last shift read a valid cell.
    for (int32 k = i; k < count; k++)
        items[k] = items[k + 1];
    if (i < count)
        count--;
    return count;
}

void CList::Set(intptr_t cell, int32 i)
{
    if (i < 0 || i > kMaxIndex)
        return;
    while (count <= i)
        Insert(0, count);
    items[i] = cell;
}

void CList::SwapWith(int32 value, int32 i)
{
    Set(static_cast<intptr_t>(value), i);
}

void CList::SwapWith(const void *value, int32 i)
{
    Set(reinterpret_cast<intptr_t>(value), i);
}

void CList::SwapWithF(float value, int32 i)
{
    Set(FloatCell(value), i);
}

int32 CList::Find(intptr_t cell) const
{
    for (int32 i = 0; i < count; i++)
        if (items[i] == cell)
            return i;
    return -1;
}

int32 CList::IndexOf(int32 value) const
{
    return Find(static_cast<intptr_t>(value));
}

int32 CList::IndexOf(const void *value) const
{
    return Find(reinterpret_cast<intptr_t>(value));
}

bool CList::operator<=(int32 value) const
{
    return Find(static_cast<intptr_t>(value)) >= 0;
}

bool CList::operator<=(const void *value) const
{
    return Find(reinterpret_cast<intptr_t>(value)) >= 0;
}
