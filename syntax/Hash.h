#pragma once
// The keyword tables: a small chained hash table of words, and the two global tables that the
// token classifier asks whether a word is listed.
//
// Design note. cpphash (C and C++ keywords, matched with case) and htmlhash (HTML tag and attribute names,
// matched without ASCII case) are filled once, by the first call of InitHashTable, from the program's
// resources TOKE 1 and TOKE 2. That first call runs as the initialisation of a function-local static, so
// concurrent first callers wait until both tables are complete and the load happens exactly once;
// afterwards the tables are only read and lookups from any thread take no lock. Every caller must call
// InitHashTable before it reads either global (that initialisation is what makes the filled tables visible
// to its thread). The tables and the buffers their entries point into live until the program ends and are
// never freed.

#include <cstddef>
#include <memory>

#include "kit/support/SupportDefs.h"

class BResources;

// One entry of a bucket's chain. name points into the buffer the word list was parsed from (not a copy);
// the word is len bytes long and, in a buffer parsed by ReadDat, followed by a NUL byte.
struct hsh {
    hsh *next;
    const char *name;
    int32 len;
};

class Hash {
public:
    static constexpr int32 kBuckets = 512;

    // Every bucket empty; words match byte for byte.
    Hash();
    // A table owns its entries (not the bytes they point to).
    ~Hash();
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;

    // The bucket number, 0 to 511, of the len bytes at word (taken unsigned; ASCII case folded when
    // the table is caseless).
    int32 HashFunc(const uint8 *word, int32 len) const;

    // Puts an entry for the len bytes at word at the head of its bucket. The bytes are not copied and must
    // outlive the table. Duplicates are not detected.
    void Insert(const char *word, int32 len);

    // 1 when an entry of chain has exactly len bytes equal to word's (ignoring ASCII case when the table
    // is caseless), else 0.
    int32 HashCompare(const hsh *chain, const char *word, int32 len) const;

    // 3 (the keyword token class) when the word is listed, else 0. A word of length 0 or less is never
    // listed.
    int32 Contains(const char *word, int32 len) const;

    // Parses a word list in place: one word per line ended by a line feed, empty lines skipped, a last line
    // without its line feed dropped, parsing stopped at size bytes or at a NUL byte. Each line feed that
    // ends a word becomes a NUL. Inserts the words in order and answers how many were inserted. The buffer
    // must outlive the table.
    int32 ReadDat(char *data, int32 size);

    // The head of a bucket's chain (null when empty); for statistics and tests.
    const hsh *Chain(int32 bucket) const;

    // 0: words match byte for byte; nonzero: ASCII letter case is ignored.
    int32 caseless;

private:
    hsh *fBuckets[kBuckets];
};

extern Hash *cpphash;
extern Hash *htmlhash;

// Builds both global tables on the first call, from the resources TOKE 1 and TOKE 2 of the running
// program; later calls return at once. Callable from any thread.
void InitHashTable();

// Resource type of the word lists, and the ids InitHashTable loads.
constexpr type_code TOKE_TYPE = 'TOKE';
constexpr int32 TOKE_CPP = 1;   // "tokens.txt"
constexpr int32 TOKE_HTML = 2;  // "html.txt"

// Fills table from one word list and answers the error number of that step of the load: 10 when the list
// is absent (data null) or empty (size 0), 2 when it holds no word, else 0. data is parsed in place and
// must outlive the table.
int32 LoadWordList(Hash &table, char *data, size_t size);

// Copies the resource (TOKE_TYPE, id) of res into a new buffer and fills table from it, answering the error
// number as above. The buffer goes to *bytes when a word points into it (null otherwise); the caller keeps
// it for as long as table lives.
int32 LoadWordList(const BResources &res, int32 id, Hash &table, std::unique_ptr<char[]> *bytes);

// The load that InitHashTable runs on the program's resources: list cppId into cpp, reporting an absent,
// empty or wordless list on standard output ("Couldn't locate Resources.. (%d)\n" with 10 or 2), then
// list htmlId into html without any report. The buffers go to cppBytes and htmlBytes.
void LoadHashTables(const BResources &res, int32 cppId, int32 htmlId, Hash &cpp, Hash &html,
                    std::unique_ptr<char[]> *cppBytes, std::unique_ptr<char[]> *htmlBytes);
