// First use of the keyword tables and the colour schemes from several threads at once, and the classifier
// running on all of them. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/SpanLoop.h"
#include "syntax/Hash.h"
#include "syntax/Schemes.h"

namespace {

int32 CountWords(const Hash *table)
{
    int32 n = 0;
    for (int32 b = 0; b < Hash::kBuckets; b++)
        for (const hsh *e = table->Chain(b); e != nullptr; e = e->next)
            n++;
    return n;
}

struct Seen {
    Hash *cpp = nullptr;
    Hash *html = nullptr;
    rgb_color *schemes[SCHEME_COUNT] = {};
    std::string spans;
};

TEST(SyntaxConcurrent, FirstUseFromManyThreadsLoadsOnce)
{
    // This must be the first use of the tables in the process: each test runs in a process of its own.
    const char line[] = "static int32 count = 0x1F; // <B>not a tag</B>";
    const std::string expected = "3[0,6) 3[7,12) 4[19,20) 6[21,25) 4[25,26) 2[27,46)";

    constexpr int kThreads = 8;
    std::vector<Seen> seen(kThreads);
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            go.arrive_and_wait();  // all threads reach the first use together
            if (t % 2 == 0) {
                MakeSchemes();
                InitHashTable();
            } else {
                InitHashTable();
                MakeSchemes();
            }
            Seen &s = seen[t];
            s.cpp = cpphash;
            s.html = htmlhash;
            for (int i = 0; i < SCHEME_COUNT; i++)
                s.schemes[i] = schemetab[i];
            // Reading the tables and schemes right after the first use, on every thread.
            for (int round = 0; round < 200; round++)
                s.spans = SpanLoop(line, static_cast<int32>(strlen(line)));
            volatile uint8 sink = s.schemes[SCHEME_DULL][PAL_BACKGROUND].red;
            (void)sink;
        });
    }
    for (std::thread &th : threads)
        th.join();

    ASSERT_NE(seen[0].cpp, nullptr);
    ASSERT_NE(seen[0].html, nullptr);
    for (const Seen &s : seen) {
        EXPECT_EQ(s.cpp, seen[0].cpp);
        EXPECT_EQ(s.html, seen[0].html);
        for (int i = 0; i < SCHEME_COUNT; i++) {
            EXPECT_NE(s.schemes[i], nullptr);
            EXPECT_EQ(s.schemes[i], seen[0].schemes[i]);
        }
        EXPECT_EQ(s.spans, expected);
    }
    // A second load into the same tables would have doubled these.
    EXPECT_EQ(CountWords(cpphash), 109);
    EXPECT_EQ(CountWords(htmlhash), 147);
}

}  // namespace
