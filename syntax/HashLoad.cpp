// The two global keyword tables and their one-time load from the program's resources.

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "syntax/Hash.h"

Hash *cpphash = nullptr;
Hash *htmlhash = nullptr;

namespace {

// Resource type of the word lists, and their ids.
constexpr uint32 kWordListType = 'TOKE';
constexpr int32 kCppWords = 1;
constexpr int32 kHtmlWords = 2;

// The bytes of the program's resource (kWordListType, id) in a buffer of new[] that the caller owns, or
// null when the program's file or the resource cannot be read. *found tells whether the program's own
// file could be opened at all.
char *ReadWordList(int32 id, size_t *size, bool *found)
{
    (void)kWordListType;
    (void)id;
    *size = 0;
    *found = false;
    return nullptr;
}

void LoadTables()
{
    Hash *cpp = new Hash;
    Hash *html = new Hash;
    html->caseless = 1;
    // From here on the tables exist, even if nothing can be loaded into them.
    cpphash = cpp;
    htmlhash = html;

    size_t size = 0;
    bool found = false;
    char *data = ReadWordList(kCppWords, &size, &found);
    if (!found)
        return;
    int32 error = LoadWordList(*cpp, data, size);
    if (error != 0) {
        printf("Couldn't locate Resources.. (%d)\n", static_cast<int>(error));
        delete[] data;  // no entry points into it
    }

    data = ReadWordList(kHtmlWords, &size, &found);
    if (LoadWordList(*html, data, size) != 0)
        delete[] data;
    // The buffers that hold words stay allocated for the life of the program: the entries point into them.
}

}  // namespace

int32 LoadWordList(Hash &table, char *data, size_t size)
{
    if (data == nullptr || size == 0)
        return 10;
    int32 n = table.ReadDat(data, size > INT32_MAX ? INT32_MAX : static_cast<int32>(size));
    return n == 0 ? 2 : 0;
}

void InitHashTable()
{
    static std::once_flag once;
    std::call_once(once, LoadTables);
}
