#include "syntax/Hash.h"

#include <strings.h>

#include <cstring>

Hash::Hash() : caseless(0)
{
    for (int32 i = 0; i < kBuckets; i++)
        fBuckets[i] = nullptr;
}

Hash::~Hash()
{
    for (int32 i = 0; i < kBuckets; i++) {
        hsh *e = fBuckets[i];
        while (e != nullptr) {
            hsh *next = e->next;
            delete e;
            e = next;
        }
    }
}

int32 Hash::HashFunc(const uint8 *word, int32 len) const
{
    // h is signed and both shifts act on all of it; only the low nine bits survive the mask, but the
    // upper bits (from a long word's length) still feed the right shift.
    int32 h = len;
    for (int32 i = 0; i < len; i++) {
        int32 c = word[i];
        if (caseless)
            c &= 0xDF;
        int32 left = static_cast<int32>(static_cast<uint32>(h) << 3);  // wraps, never overflows
        h = h ^ ((c ^ left ^ (h >> 6)) & 0x1FF);
    }
    return h & 0x1FF;
}

void Hash::Insert(const char *word, int32 len)
{
    int32 b = HashFunc(reinterpret_cast<const uint8 *>(word), len);
    fBuckets[b] = new hsh{fBuckets[b], word, len};
}

int32 Hash::HashCompare(const hsh *chain, const char *word, int32 len) const
{
    // Only entries of equal length are compared, so the comparison never reads past either word.
    for (const hsh *e = chain; e != nullptr; e = e->next) {
        if (e->len != len)
            continue;
        int r = caseless ? strncasecmp(e->name, word, len) : strncmp(e->name, word, len);
        if (r == 0)
            return 1;
    }
    return 0;
}

int32 Hash::Contains(const char *word, int32 len) const
{
    if (word == nullptr || len <= 0)
        return 0;
    const hsh *chain = fBuckets[HashFunc(reinterpret_cast<const uint8 *>(word), len)];
    return HashCompare(chain, word, len) ? 3 : 0;
}

int32 Hash::ReadDat(char *data, int32 size)
{
    if (data == nullptr)
        return 0;
    int32 count = 0;
    int32 lineStart = 0;
    for (int32 i = 0; i < size && data[i] != '\0'; i++) {
        if (data[i] != '\n')
            continue;
        if (i > lineStart) {
            data[i] = '\0';
            Insert(data + lineStart, i - lineStart);
            count++;
        }
        lineStart = i + 1;
    }
    // Bytes after the last line feed are an unfinished line and not a word.
    return count;
}

const hsh *Hash::Chain(int32 bucket) const
{
    if (bucket < 0 || bucket >= kBuckets)
        return nullptr;
    return fBuckets[bucket];
}
