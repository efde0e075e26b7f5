// Open by suffix: which sibling file comes next in a folder's order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SuffixScan.h"

namespace {

// These tests pin how a file's sibling is picked from an in-memory folder list, with no disk
// access. SuffixStem measures a name up to and including its last dot, giving 0 if there is no dot
// or only a leading one. SuffixChoice looks for the next entry with the same stem, starting after
// the current file and wrapping round, and answers its index, or -1 when the file has no stem or
// isn't listed.
TEST(SuffixScan, StemRunsToTheLastDot)
{
    struct Case {
        const char *name;
        int32 stem;
    } cases[] = {
        {"main.cpp", 5}, {"a.b.c", 4}, {"Makefile", 0}, {".profile", 0}, {"x.", 2}, {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SuffixStem(c.name), c.stem);
    }
}

TEST(SuffixScan, ChoiceGoesOnAfterSelfAndWrapsAroundSkippingObjectFiles)
{
    // The flag beside each name marks a folder. From main.h at index 1, main.o at 2 is skipped and
    // the search wraps to main.cpp at 0.
    struct Case {
        const char *what;
        std::vector<SuffixEntry> entries;
        const char *self;
        int32 choice;
    } cases[] = {
        {"main.cpp opens main.h after it",
         {{"main.cpp", false}, {"main.h", false}, {"main.o", false}}, "main.cpp", 1},
        {"main.h wraps to main.cpp; main.o is never chosen",
         {{"main.cpp", false}, {"main.h", false}, {"main.o", false}}, "main.h", 0},
        {"object and symbol files and folders are passed over",
         {{"main.c", false}, {"main.o", false}, {"main.xSYM", false}, {"main.d", true},
          {"main.h", false}},
         "main.c", 4},
        {"other stems are passed over",
         {{"util.h", false}, {"main.c", false}, {"mainx.h", false}, {"main.h", false}},
         "main.c", 3},
        {"with no sibling the document itself comes again",
         {{"other.c", false}, {"main.c", false}}, "main.c", 1},
        {"self not in the folder", {{"main.c", false}, {"main.h", false}}, "main.cpp", -1},
        {"a folder of the same name is not self",
         {{"main.c", true}, {"main.h", false}}, "main.c", -1},
        {"no stem", {{"Makefile", false}, {"Makefile.in", false}}, "Makefile", -1},
        {"only a leading dot", {{".bashrc", false}, {".bashrc.bak", false}}, ".bashrc", -1},
        {"a name that is only the stem is a candidate",
         {{"x.c", false}, {"x.", false}}, "x.c", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SuffixChoice(c.entries, c.self), c.choice);
    }
}

TEST(SuffixScan, CyclingVisitsEveryCandidateOnceInFolderOrder)
{
    std::vector<SuffixEntry> folder = {
        {"io.h", false}, {"io.o", false}, {"io.cpp", false}, {"notes", false}, {"io.inl", false},
    };
    std::string at = "io.cpp";
    std::vector<std::string> seen;
    // Starting at index 2, the rounds give 4, 0 and 2 again, passing over "notes" and io.o.
    for (int i = 0; i < 3; i++) {
        int32 next = SuffixChoice(folder, at.c_str());
        // This must stop the test, since -1 cast to size_t would index far outside the list.
        ASSERT_GE(next, 0);
        at = folder[static_cast<size_t>(next)].name;
        seen.push_back(at);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"io.inl", "io.h", "io.cpp"}));
}

}  // namespace
