// The test query: with ONDLE_TEST_QUERY naming a file, the application answers MSG_TEST_QUERY
// there with each window's title, status bar message and cursor position; without it, nothing.

#include <cstdlib>
#include <filesystem>

#include "app/TestQuery.h"
#include "support/AppWindows.h"

namespace {

class AppQuery : public AppWindows {
protected:
    void SetUp() override { answer = folder.Path() + "/answer"; }
    void TearDown() override
    {
        AppWindows::TearDown();
        unsetenv(kTestQueryEnv);
    }
    void Ask(int64 serial)
    {
        BMessage query(MSG_TEST_QUERY);
        query.AddInt64(kFieldQuerySerial, serial);
        harness->Post(&query);
    }
    std::string answer;
};

TEST_F(AppQuery, AnswersEachWindowsTitleStatusAndPosition)
{
    setenv(kTestQueryEnv, answer.c_str(), 1);
    std::string path = folder.Write("notes.txt", "one\ntwo\n");
    Start({path});
    OndleWindow *win = Win(0);
    Buff *doc = Shows(win);
    Type(doc, "+");
    BMessage save(CMD_SAVE);
    win->PostMessage(&save);
    harness->WindowSync(win);
    harness->Settle(doc);
    ASSERT_EQ(Status(win), "Saved");
    Ask(7);
    // The position fields follow the view's drawing, which may not have caught up with the
    // typed "+" yet: only the line is certain here.
    const std::string first = TempFolder::Read(answer);
    EXPECT_EQ(first.substr(0, first.find("column ")), "query 7\n"
                                                      "window " + Title(win) + "\n"
                                                      "status Saved\n"
                                                      "line 1\n");
    EXPECT_NE(first.find("\ncolumn "), std::string::npos) << first;
    // A second window is answered too, after the first; a later query replaces the answer.
    Command(win, CMD_NEW_WINDOW);
    ASSERT_EQ(Windows(), 2);
    Ask(8);
    std::string text = TempFolder::Read(answer);
    EXPECT_EQ(text.rfind("query 8\nwindow " + Title(win) + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nwindow " + Title(Win(1)) + "\n"), std::string::npos) << text;
}

TEST_F(AppQuery, WithoutTheEnvironmentNothingIsWritten)
{
    unsetenv(kTestQueryEnv);
    Start();
    Ask(1);
    EXPECT_FALSE(std::filesystem::exists(answer));
}

TEST(QueryAnswer, ValuesKeepOneLineEach)
{
    struct Case {
        QueriedWindow window;
        std::string expected;
    } cases[] = {
        {{"ONDLE 1  -a.txt", "Saved", "3", "0"},
         "query 2\nwindow ONDLE 1  -a.txt\nstatus Saved\nline 3\ncolumn 0\n"},
        {{"t", "  Execution Complete.\n", "", ""},
         "query 2\nwindow t\nstatus   Execution Complete.\\n\nline \ncolumn \n"},
        {{"back\\slash", "two\nlines", "1", "1"},
         "query 2\nwindow back\\\\slash\nstatus two\\nlines\nline 1\ncolumn 1\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatQueryAnswer(2, {c.window}), c.expected) << c.window.title;
    EXPECT_EQ(FormatQueryAnswer(5, {}), "query 5\n");
}

}  // namespace
