// The word table: bucket numbers, parsing of word lists, lookups with and without case.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/storage/Resources.h"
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

    // Insert takes a word of no bytes and the chain compare matches it, but Contains never lists one.
    Hash withEmpty;
    withEmpty.Insert("", 0);
    ASSERT_EQ(withEmpty.HashCompare(withEmpty.Chain(0), "", 0), 1);
    EXPECT_EQ(withEmpty.Contains("", 0), 0);
    EXPECT_EQ(withEmpty.Contains("x", 0), 0);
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

// The loading from resources, on the word lists this test program carries: TOKE 1 and 2 as the editor has
// them, TOKE 101 made only of blank lines, TOKE 102 whose last word has no line feed.
namespace {

struct ChainStats {
    int32 words = 0;
    int32 buckets = 0;
    int32 longest = 0;
};

ChainStats Stats(const Hash &table)
{
    ChainStats s;
    for (int32 b = 0; b < Hash::kBuckets; b++) {
        int32 n = 0;
        for (const hsh *e = table.Chain(b); e != nullptr; e = e->next)
            n++;
        s.words += n;
        s.buckets += n > 0;
        s.longest = std::max(s.longest, n);
    }
    return s;
}

TEST(HashTables, LoadedFromTheProgramsResources)
{
    InitHashTable();
    ASSERT_NE(cpphash, nullptr);
    ASSERT_NE(htmlhash, nullptr);
    EXPECT_EQ(cpphash->caseless, 0);
    EXPECT_NE(htmlhash->caseless, 0);

    ChainStats cpp = Stats(*cpphash);
    ChainStats html = Stats(*htmlhash);
    EXPECT_EQ(cpp.words, 109);
    EXPECT_EQ(cpp.buckets, 91);
    EXPECT_EQ(cpp.longest, 3);
    EXPECT_EQ(html.words, 147);
    EXPECT_EQ(html.buckets, 120);
    EXPECT_EQ(html.longest, 4);

    // Later calls change nothing.
    Hash *before = cpphash;
    InitHashTable();
    EXPECT_EQ(cpphash, before);
    EXPECT_EQ(Stats(*cpphash).words, 109);
}

TEST(HashTables, CaseRulesOfBothTables)
{
    InitHashTable();
    struct Lookup {
        const Hash *table;
        const char *word;
        int32 answer;
    } cases[] = {
        {cpphash, "int", 3},        {cpphash, "Int", 0},         {cpphash, "INT", 0},
        {cpphash, "iNt", 0},        {cpphash, "#include", 3},    {cpphash, "#Include", 0},
        {cpphash, "include", 0},    {cpphash, "reinterpret_cast", 3}, {cpphash, "bigtime_t", 3},
        {cpphash, "FILE", 3},       {cpphash, "file", 0},        {cpphash, "throw", 3},
        {cpphash, "#define", 3},    {cpphash, "ZizidUdodEvuZoVUruVadi", 3},
        {cpphash, "HTML", 0},       {cpphash, "", 0},
        {htmlhash, "br", 3},        {htmlhash, "Br", 3},         {htmlhash, "BR", 3},
        {htmlhash, "HTTP-EQUIV", 3}, {htmlhash, "http-equiv", 3}, {htmlhash, "HTTP", 0},
        {htmlhash, "onmouseover", 3}, {htmlhash, "PALETTE", 3},  {htmlhash, "html", 3},
        {htmlhash, "int", 0},       {htmlhash, "", 0},
    };
    for (const Lookup &c : cases)
        EXPECT_EQ(c.table->Contains(c.word, strlen(c.word)), c.answer)
            << (c.table == cpphash ? "cpphash " : "htmlhash ") << c.word;

    // RADIO is listed twice in the HTML list and both entries are kept.
    int32 radios = 0;
    for (int32 b = 0; b < Hash::kBuckets; b++)
        for (const hsh *e = htmlhash->Chain(b); e != nullptr; e = e->next)
            radios += std::string(e->name, e->len) == "RADIO";
    EXPECT_EQ(radios, 2);
}

TEST(HashTables, TheShippedListsEndAsTheyShould)
{
    BResources res;
    ASSERT_EQ(res.SetToOwnProgram(), B_OK);
    struct Ending {
        int32 id;
        const char *first;
        const char *tail;
    } endings[] = {
        {TOKE_CPP, "#define\n#include\n", "\ncatch\nthrow\n"},          // one line feed after the last word
        {TOKE_HTML, "HTML\nBODY\n", "\nONMOUSEOVER\nPALETTE\n\n"},   // and an extra blank line
    };
    for (const Ending &e : endings) {
        size_t size = 0;
        const char *data = static_cast<const char *>(res.LoadResource(TOKE_TYPE, e.id, &size));
        ASSERT_NE(data, nullptr) << e.id;
        std::string bytes(data, size);
        EXPECT_EQ(bytes.substr(0, strlen(e.first)), e.first) << e.id;
        ASSERT_GE(bytes.size(), strlen(e.tail));
        EXPECT_EQ(bytes.substr(bytes.size() - strlen(e.tail)), e.tail) << e.id;
        EXPECT_EQ(bytes.find("\n\n\n"), std::string::npos) << e.id;  // one blank line between groups
        EXPECT_EQ(bytes.find_first_of(" \t\r"), std::string::npos) << e.id;
    }
}

TEST(HashTables, ReportsOfTheLoad)
{
    BResources own;
    ASSERT_EQ(own.SetToOwnProgram(), B_OK);
    BResources none;  // set to no file: every resource is absent

    struct Load {
        const BResources *res;
        int32 cppId, htmlId;
        const char *output;
        int32 cppWords, htmlWords;
    } cases[] = {
        {&own, TOKE_CPP, TOKE_HTML, "", 109, 147},
        {&own, 101, TOKE_HTML, "Couldn't locate Resources.. (2)\n", 0, 147},  // only blank lines
        {&own, 103, TOKE_HTML, "Couldn't locate Resources.. (10)\n", 0, 147}, // no such resource
        {&own, TOKE_CPP, 101, "", 109, 0},                                    // the HTML list: silently
        {&own, TOKE_CPP, 103, "", 109, 0},
        {&own, 102, 102, "", 2, 2},  // the last word, without its line feed, is lost
        {&none, TOKE_CPP, TOKE_HTML, "Couldn't locate Resources.. (10)\n", 0, 0},
    };
    for (const Load &c : cases) {
        Hash cpp;
        Hash html;
        html.caseless = 1;
        std::unique_ptr<char[]> cppBytes;
        std::unique_ptr<char[]> htmlBytes;
        testing::internal::CaptureStdout();
        LoadHashTables(*c.res, c.cppId, c.htmlId, cpp, html, &cppBytes, &htmlBytes);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.cppId << '/' << c.htmlId;
        EXPECT_EQ(Stats(cpp).words, c.cppWords) << c.cppId;
        EXPECT_EQ(Stats(html).words, c.htmlWords) << c.htmlId;
        EXPECT_EQ(cppBytes != nullptr, c.cppWords > 0);
        if (c.cppId == 102) {
            EXPECT_EQ(cpp.Contains("char", 4), 3);
            EXPECT_EQ(cpp.Contains("long", 4), 0);
        }
    }
}

}  // namespace
