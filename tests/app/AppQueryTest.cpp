// The test query: with ONDLE_TEST_QUERY naming a file, the application answers MSG_TEST_QUERY
// there with each window's title, status bar message and cursor position, each document's size
// and history and the heap; without it, nothing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/TestQuery.h"
#include "document/UBuffer.h"
#include "store/NTree.h"
#include "store/zr_list.h"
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

// The answer's "key value" line of that key after the line "document NAME", empty when absent.
std::string DocumentLine(const std::string &answer, const std::string &name, const std::string &key)
{
    size_t at = answer.find("\ndocument " + name + "\n");
    if (at == std::string::npos)
        return "";
    at = answer.find("\n" + key + " ", at + 1);
    if (at == std::string::npos)
        return "";
    size_t from = at + key.size() + 2;
    return answer.substr(from, answer.find('\n', from) - from);
}

TEST_F(AppQuery, AnswersEachDocumentsTextAndHistoryAndTheHeap)
{
    setenv(kTestQueryEnv, answer.c_str(), 1);
    std::string path = folder.Write("sizes.txt", "one\ntwo\n");
    Start({path});
    Buff *doc = Shows(Win(0));
    doc->Lock();
    const std::string name = doc->name;
    doc->Unlock();
    Ask(1);
    std::string before = TempFolder::Read(answer);
    EXPECT_EQ(DocumentLine(before, name, "bytes"), "8") << before;
    long long records = 0, bytes = 0;
    ASSERT_EQ(sscanf(DocumentLine(before, name, "undo").c_str(), "%lld %lld", &records, &bytes), 2) << before;
    EXPECT_EQ(records, 0);

    // Typing adds to the text and to the history; a removal's record holds the removed bytes.
    Type(doc, "a longer line of typing");
    doc->Lock();
    doc->Remove(1, 5);  // "a lo"
    doc->Change(1);
    doc->Unlock();
    Ask(2);
    std::string after = TempFolder::Read(answer);
    EXPECT_EQ(DocumentLine(after, name, "bytes"), std::to_string(8 + 23 - 4)) << after;
    long long laterRecords = 0, laterBytes = 0;
    ASSERT_EQ(sscanf(DocumentLine(after, name, "undo").c_str(), "%lld %lld", &laterRecords, &laterBytes), 2)
        << after;
    EXPECT_GE(laterRecords, 2);
    EXPECT_GE(laterBytes, bytes + 4 + 2 * static_cast<long long>(sizeof(UndoOp))) << after;
    // The tree's buffers hold at least the text and its two end marks, and it has nodes.
    long long nodes = 0, owned = 0, shared = 0;
    ASSERT_EQ(sscanf(DocumentLine(after, name, "tree").c_str(), "%lld %lld %lld", &nodes, &owned, &shared), 3)
        << after;
    EXPECT_GE(owned + shared, 8 + 23 - 4 + 2) << after;
    EXPECT_GE(nodes, static_cast<long long>(sizeof(ntree) + sizeof(ndata))) << after;
    // The heap comes last, and the running program has some.
    size_t heap = after.rfind("\nheap ");
    ASSERT_NE(heap, std::string::npos) << after;
    EXPECT_GT(std::stoll(after.substr(heap + 6)), 0) << after;
    EXPECT_EQ(after.back(), '\n');
    EXPECT_EQ(after.find('\n', heap + 1), after.size() - 1) << after;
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
        EXPECT_EQ(FormatQueryAnswer(2, {c.window}), c.expected + "heap -1\n") << c.window.title;
    EXPECT_EQ(FormatQueryAnswer(5, {}), "query 5\nheap -1\n");
    EXPECT_EQ(FormatQueryAnswer(6, {{"w", "", "1", "0"}},
                                {{"two\nlines", 12, {200, 48, 0}, 3, 150}, {"b", 0, {}, 0, 32}}, 4096),
              "query 6\nwindow w\nstatus \nline 1\ncolumn 0\n"
              "document two\\nlines\nbytes 12\ntree 200 48 0\nundo 3 150\n"
              "document b\nbytes 0\ntree 0 0 0\nundo 0 32\n"
              "heap 4096\n");
}

// What a history holds: its cells, every record, and the texts of the insertions that undo
// removals; an insertion's record (a removal when undone) holds no text, however long its range.
TEST(QueryAnswer, UndoHistoryBytesCountRecordsCellsAndRemovedTexts)
{
    EXPECT_EQ(UndoHistoryBytes(nullptr), 0);
    char removed[30] = {};
    UndoOp marker{nullptr, 20, 0, -1};
    UndoOp insertion{nullptr, 5, 500, 0};
    UndoOp removal{removed, 5, 30, 1};
    const int64 record = sizeof(UndoOp), cell = sizeof(void *);
    struct Case {
        std::vector<UndoOp *> records;
        int64 beyondCells;
    } cases[] = {
        {{}, 0},
        {{&marker}, record},
        {{&marker, &insertion}, 2 * record},
        {{&marker, &insertion, &removal}, 3 * record + 30},
        {{&removal, &removal}, 2 * (record + 30)},
    };
    for (const Case &c : cases) {
        CList history;
        for (UndoOp *op : c.records)
            history.Add(op, history.count);
        EXPECT_EQ(UndoHistoryBytes(&history), history.max * cell + c.beyondCells) << c.records.size();
    }
}

}  // namespace
