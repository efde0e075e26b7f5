// The word table: bucket numbers, parsing of word lists, lookups with and without case.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "syntax/Hash.h"

namespace {

const uint8 *Bytes(const char *s)
{
    return reinterpret_cast<const uint8 *>(s);
}

// The words of a table in bucket order, each as "name/len".
std::vector<std::string> Entries(const Hash &table)
{
    std::vector<std::string> out;
    for (int32 b = 0; b < Hash::kBuckets; b++)
        for (const hsh *e = table.Chain(b); e != nullptr; e = e->next)
            out.push_back(std::string(e->name, e->len));
    return out;
}

TEST(Hash, BucketNumbers)
{
    struct Bucket {
        bool caseless;
        const char *word;
        int32 bucket;
    } cases[] = {
        {false, "int", 407},  {false, "class", 487}, {false, "#define", 36}, {true, "HTML", 346},
        {true, "html", 346},  {true, "Html", 346},   {true, "A", 72},        {true, "a", 72},
        {false, "A", 72},     {false, "", 0},
    };
    Hash exact;
    Hash folded;
    folded.caseless = 1;
    for (const Bucket &c : cases) {
        const Hash &t = c.caseless ? folded : exact;
        EXPECT_EQ(t.HashFunc(Bytes(c.word), strlen(c.word)), c.bucket) << c.word;
    }
    // Case folds only in the caseless table, and bytes from 0x80 are taken unsigned.
    EXPECT_NE(exact.HashFunc(Bytes("html"), 4), 346);
    for (const char *w : {"\xff\xfe", "\x80", "a\xe9z"}) {
        int32 b = exact.HashFunc(Bytes(w), strlen(w));
        EXPECT_GE(b, 0) << w;
        EXPECT_LT(b, Hash::kBuckets) << w;
    }
}

TEST(Hash, ReadDatParsesTheListInPlace)
{
    struct List {
        const char *data;
        int32 size;  // -1: strlen
        std::vector<std::string> words;
    } lists[] = {
        {"int\nchar\n", -1, {"int", "char"}},
        {"\n\nint\n\n\nchar\n\n", -1, {"int", "char"}},
        {"int\nchar", -1, {"int"}},  // the last line has no line feed
        {"\n\n\n", -1, {}},
        {"", -1, {}},
        {" a \t\r\n", -1, {" a \t\r"}},         // no trimming
        {"int\n\0char\n", 10, {"int"}},         // a NUL ends the list
        {"int\nchar\n", 6, {"int"}},            // so does the size
        {"int\nint\n", -1, {"int", "int"}},     // duplicates are kept
        {"HTTP-EQUIV\n#include\n", -1, {"HTTP-EQUIV", "#include"}},
    };
    for (const List &l : lists) {
        int32 size = l.size >= 0 ? l.size : static_cast<int32>(strlen(l.data));
        std::vector<char> buffer(l.data, l.data + size);
        Hash t;
        EXPECT_EQ(t.ReadDat(buffer.data(), size), static_cast<int32>(l.words.size())) << l.data;
        std::vector<std::string> got = Entries(t);
        std::vector<std::string> want = l.words;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << l.data;
        // Entries point into the buffer, and the line feed after each word became a NUL.
        for (int32 b = 0; b < Hash::kBuckets; b++) {
            for (const hsh *e = t.Chain(b); e != nullptr; e = e->next) {
                EXPECT_GE(e->name, buffer.data());
                EXPECT_LT(e->name + e->len, buffer.data() + size);
                EXPECT_EQ(e->name[e->len], '\0');
            }
        }
    }
}

TEST(Hash, ReadDatInsertsInOrder)
{
    // Insert puts each entry at the head of its chain, so the later of two words of one bucket comes first.
    char list[] = "int\nint\n";
    Hash t;
    ASSERT_EQ(t.ReadDat(list, sizeof list - 1), 2);
    const hsh *head = t.Chain(407);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->name, list + 4);
    EXPECT_EQ(head->next->name, list);
}

TEST(Hash, ContainsHonoursCaseAndLength)
{
    char list[] = "int\n#include\nBR\nHTTP-EQUIV\n";
    Hash exact;
    std::vector<char> copy(list, list + sizeof list);
    Hash folded;
    folded.caseless = 1;
    ASSERT_EQ(exact.ReadDat(list, sizeof list - 1), 4);
    ASSERT_EQ(folded.ReadDat(copy.data(), sizeof list - 1), 4);

    struct Lookup {
        const char *word;
        int32 len;
        int32 exact, folded;
    } cases[] = {
        {"int", 3, 3, 3},       {"Int", 3, 0, 3},        {"INT", 3, 0, 3},
        {"iNt", 3, 0, 3},       {"in", 2, 0, 0},         {"intx", 4, 0, 0},
        {"intx", 3, 3, 3},      {"br", 2, 0, 3},         {"Br", 2, 0, 3},
        {"BR", 2, 3, 3},        {"#include", 8, 3, 3},   {"#INCLUDE", 8, 0, 3},
        {"HTTP-EQUIV", 10, 3, 3}, {"http-equiv", 10, 0, 3}, {"HTTP\rEQUIV", 10, 0, 0},
        {"", 0, 0, 0},          {"int", 0, 0, 0},        {"int", -3, 0, 0},
    };
    for (const Lookup &c : cases) {
        EXPECT_EQ(exact.Contains(c.word, c.len), c.exact) << c.word << '/' << c.len;
        EXPECT_EQ(folded.Contains(c.word, c.len), c.folded) << c.word << '/' << c.len;
    }
    EXPECT_EQ(exact.Contains(nullptr, 3), 0);
}

TEST(Hash, HashCompareWalksTheWholeChain)
{
    // Every two-letter word that shares the bucket of "aa" goes into one chain; each is found wherever it
    // stands in it, and a word of another length at the same bucket is skipped without comparing.
    Hash t;
    std::vector<std::string> pool;
    for (char a = 'a'; a <= 'z'; a++)
        for (char b = 'a'; b <= 'z'; b++)
            pool.push_back(std::string{a, b});
    std::vector<const std::string *> sameBucket;
    int32 target = t.HashFunc(Bytes(pool[0].c_str()), 2);
    for (const std::string &w : pool)
        if (t.HashFunc(Bytes(w.c_str()), 2) == target)
            sameBucket.push_back(&w);
    ASSERT_GE(sameBucket.size(), 2u);
    for (const std::string *w : sameBucket)
        t.Insert(w->c_str(), 2);
    for (const std::string *w : sameBucket) {
        EXPECT_EQ(t.HashCompare(t.Chain(target), w->c_str(), 2), 1) << *w;
        EXPECT_EQ(t.Contains(w->c_str(), 2), 3) << *w;
    }
    EXPECT_EQ(t.HashCompare(t.Chain(target), sameBucket[0]->c_str(), 1), 0);
    EXPECT_EQ(t.HashCompare(nullptr, "ab", 2), 0);
}

TEST(LoadWordList, ErrorNumbers)
{
    struct Load {
        const char *data;  // null: the list is absent
        size_t size;
        int32 error;
        int32 words;
    } cases[] = {
        {nullptr, 0, 10, 0},
        {"int\n", 0, 10, 0},  // present but empty
        {"\n\n\n", 3, 2, 0},
        {"int", 3, 2, 0},  // its only word has no line feed
        {"int\nchar\n", 9, 0, 2},
    };
    for (const Load &c : cases) {
        std::vector<char> buffer;
        if (c.data != nullptr)
            buffer.assign(c.data, c.data + strlen(c.data));
        Hash t;
        EXPECT_EQ(LoadWordList(t, c.data ? buffer.data() : nullptr, c.size), c.error) << (c.data ? c.data : "null");
        EXPECT_EQ(static_cast<int32>(Entries(t).size()), c.words);
    }
}

}  // namespace
