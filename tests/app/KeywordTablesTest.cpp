// The keyword lists of syntax colouring come from the running program's own file, whatever
// folder the editor was started in: a C file opened from an unrelated working folder is
// coloured with the whole C++ list. (The tables are loaded once per program, by the first view
// that colours; each test here runs in a program of its own.)

#include <string>

#include "support/AppWindows.h"
#include "syntax/Hash.h"

namespace {

class KeywordTables : public AppWindows {};

TEST_F(KeywordTables, FoundFromAnUnrelatedWorkingFolder)
{
    const std::string path = folder.Write("main.c", "int main(void) { return 0; }\n");
    TempFolder elsewhere;
    InFolder started(elsewhere.Path());
    Start({path});
    OndleWindow *win = Win(0);
    ASSERT_NE(win, nullptr);
    harness->WindowSync(win);
    InitHashTable();
    ASSERT_NE(cpphash, nullptr);
    ASSERT_NE(htmlhash, nullptr);
    EXPECT_EQ(cpphash->Contains("int", 3), 3);
    EXPECT_EQ(cpphash->Contains("#include", 8), 3);
    EXPECT_EQ(htmlhash->Contains("br", 2), 3);
}

}  // namespace
