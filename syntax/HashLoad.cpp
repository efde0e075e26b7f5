// The two global keyword tables and their one-time load from the program's resources.

#include <cstdint>
#include <cstdio>
#include <utility>

#include "kit/storage/Resources.h"
#include "syntax/Hash.h"

Hash *cpphash = nullptr;
Hash *htmlhash = nullptr;

namespace {

void LoadTables()
{
    Hash *cpp = new Hash;
    Hash *html = new Hash;
    html->caseless = 1;
    // From here on the tables exist, even if nothing can be loaded into them.
    cpphash = cpp;
    htmlhash = html;

    // The running program's own file. When it cannot be opened at all the tables stay empty without a
    // word; a file whose resources are unreadable answers every lookup "absent", which is reported.
    BResources res;
    status_t status = res.SetToOwnProgram();
    if (status != B_OK && status != B_BAD_DATA)
        return;
    std::unique_ptr<char[]> cppBytes;
    std::unique_ptr<char[]> htmlBytes;
    LoadHashTables(res, TOKE_CPP, TOKE_HTML, *cpp, *html, &cppBytes, &htmlBytes);
    // The entries point into these buffers, which therefore stay for the life of the program.
    cppBytes.release();
    htmlBytes.release();
}

}  // namespace

int32 LoadWordList(Hash &table, char *data, size_t size)
{
    if (data == nullptr || size == 0)
        return 10;
    int32 n = table.ReadDat(data, size > INT32_MAX ? INT32_MAX : static_cast<int32>(size));
    return n == 0 ? 2 : 0;
}

int32 LoadWordList(const BResources &res, int32 id, Hash &table, std::unique_ptr<char[]> *bytes)
{
    bytes->reset();
    size_t size = 0;
    if (res.LoadResource(TOKE_TYPE, id, &size) == nullptr || size == 0)
        return 10;
    std::unique_ptr<char[]> buffer(new char[size]);
    if (res.ReadResource(TOKE_TYPE, id, buffer.get(), 0, size) != B_OK)
        return 10;
    int32 error = LoadWordList(table, buffer.get(), size);
    if (error == 0)
        *bytes = std::move(buffer);
    return error;
}

void LoadHashTables(const BResources &res, int32 cppId, int32 htmlId, Hash &cpp, Hash &html,
                    std::unique_ptr<char[]> *cppBytes, std::unique_ptr<char[]> *htmlBytes)
{
    int32 error = LoadWordList(res, cppId, cpp, cppBytes);
    if (error != 0)
        printf("Couldn't locate Resources.. (%d)\n", static_cast<int>(error));
    LoadWordList(res, htmlId, html, htmlBytes);
}

void InitHashTable()
{
    // A function-local static is initialised exactly once; concurrent first callers wait for the load to
    // finish, and later calls cost one acquire load of its guard (the classifier calls this for every span).
    static const bool loaded = (LoadTables(), true);
    (void)loaded;
}
