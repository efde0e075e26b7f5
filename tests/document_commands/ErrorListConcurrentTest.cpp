// The error list: scanning a shell document for compiler messages, one hit per call.

#include "support/DocHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "document/ErrorScan.h"

#include "messages/Messages.h"

namespace {

// Checks NextError by running it over prepared texts and comparing the answer, name, line and
// status text of every hit. Next makes one locked scan and syncs before returning, so the statuses
// can be read straight afterwards. The document keeps its place in the error-list point, so
// repeated calls on one harness walk through the text. Fixed tables pin down the accepted forms
// and length limits, and a simple scanner working on the whole text supplies the answers for
// random input.
struct Hit {
    int32 found;
    std::string name;
    int32 line;
};

// The name is blanked when nothing was found, so whatever the scan left in the buffer cannot reach
// a comparison. The line is passed on as it is, since a failed scan is expected to set it to 0.
Hit Next(DocHarness &h)
{
    char name[1024] = "";
    // No test expects -1, so a scan that forgets to set the line shows up.
    int32 line = -1;
    h.doc->Lock();
    const int32 found = h.doc->NextError(h.window, name, &line);
    h.doc->Unlock();
    h.Sync();  // the status text, if any, has reached the window
    return {found, found ? name : "", line};
}

// Answers "" both for no status and for an empty one; tests that must tell these apart compare the
// whole list.
std::string LastStatus(DocHarness &h)
{
    std::vector<std::string> s = h.window->Statuses();
    return s.empty() ? "" : s.back();
}

TEST(ErrorListConcurrentTest, ColonFormYieldsNameLineAndMessage)
{
    DocHarness h("$ make\ncc foo.c\nfoo.c:12: error: bad thing\nmake: done\n");
    Hit hit = Next(h);
    EXPECT_EQ(hit.found, 1);
    EXPECT_EQ(hit.name, "foo.c");
    EXPECT_EQ(hit.line, 12);
    EXPECT_EQ(LastStatus(h), " error: bad thing");
}

TEST(ErrorListConcurrentTest, ConsecutiveHitsThenWrapToTheTop)
{
    DocHarness h("a.c:1: first\nb.c:2: second\nplain line\n");
    // The third scan finds nothing after b.c and clears the point, so the fourth starts at the top
    // again.
    struct Step { int32 found; const char *name; int32 line; } steps[] = {
        {1, "a.c", 1}, {1, "b.c", 2}, {0, "", 0}, {1, "a.c", 1},
    };
    for (const Step &s : steps) {
        Hit hit = Next(h);
        EXPECT_EQ(hit.found, s.found);
        EXPECT_EQ(hit.name, s.name);
        EXPECT_EQ(hit.line, s.line);
    }
}

TEST(ErrorListConcurrentTest, ResetStartsAgainFromTheTop)
{
    DocHarness h("a.c:1: first\nb.c:2: second\n");
    EXPECT_EQ(Next(h).name, "a.c");
    // Without the reset the next scan would go on behind the first line and answer b.c.
    h.Send(CMD_RESET_ERRORS);
    EXPECT_EQ(h.Pos(Buff::kErrorPoint), -1);
    EXPECT_EQ(Next(h).name, "a.c");
    EXPECT_EQ(Next(h).name, "b.c");
}

TEST(ErrorListConcurrentTest, Forms)
{
    struct Case {
        const char *name, *text;
        int32 found;
        const char *file;
        int32 line;
        const char *status;  // null: no status text
    } cases[] = {
        {"a file name with a space matches after it", "my file.c:3: oops\n", 1, "file.c", 3, " oops"},
        {"a time of day", "at 12:30:45 it broke\n", 1, "12", 30, "45 it broke"},
        {"quoted form shows the line two above", "the message\nsecond line\nFile \"main.c\"; Line 42 # x\n", 1, "main.c", 42, "the message"},
        {"quoted form too near the top", "File \"a.c\"; Line 7\n", 1, "a.c", 7, nullptr},
        {"quoted name without Line goes on", "File \"x y\" then b.c:5: late\n", 1, "b.c", 5, " late"},
        {"a percent sign is shown unchanged", "x.c:1: bad %s %d %n %% here\n", 1, "x.c", 1, " bad %s %d %n %% here"},
        {"a lone colon is no message", "note: nothing here\n", 0, "", 0, nullptr},
        {"no line number is line 0", "foo.c:bar: baz\n", 1, "foo.c", 0, " baz"},
        // An empty message is shown as such: the previous hit's text must not stay in the bar.
        {"nothing after the second colon", "foo.c:9:\nmore\n", 1, "foo.c", 9, ""},
        {"an empty line two above the quoted form", "top\n\nsecond\nFile \"m.c\"; Line 4\n", 1, "m.c", 4, ""},
        {"nothing at all", "all good\n", 0, "", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocHarness h(c.text);
        Hit hit = Next(h);
        EXPECT_EQ(hit.found, c.found);
        EXPECT_EQ(hit.name, c.file);
        EXPECT_EQ(hit.line, c.line);
        std::vector<std::string> statuses = h.window->Statuses();
        // Null demands that no status was sent, while "" demands exactly one status that is empty.
        if (c.status == nullptr) {
            EXPECT_TRUE(statuses.empty());
        } else {
            EXPECT_EQ(statuses, std::vector<std::string>{c.status});
        }
        // A miss leaves the point unset, which is what makes the following scan wrap.
        if (c.found == 0) {
            EXPECT_EQ(h.Pos(Buff::kErrorPoint), -1);
        }
    }
}

TEST(ErrorListConcurrentTest, MessageFarBeyondOneBufferIsFound)
{
    // More than one transfer buffer of plain output before the message.
    std::string text;
    // The filler holds no colon and no quote, so nothing in it can pass for a message.
    while (text.size() < 1300000)
        text += "compiling something quite ordinary\n";
    text += "far.c:99: at last\n";
    DocHarness h(text);
    Hit hit = Next(h);
    EXPECT_EQ(hit.found, 1);
    EXPECT_EQ(hit.name, "far.c");
    EXPECT_EQ(hit.line, 99);
    EXPECT_EQ(Next(h).found, 0);
}

TEST(ErrorListConcurrentTest, LongNamesAndTheEdgeOfTheFirstFetch)
{
    // The scan fetches the first 4096 bytes behind the error-list point, then more as it goes: a
    // name running across that edge is read whole. A colon form takes at most the 127 bytes
    // before its colon as the name.
    const std::string n127(127, 'n');
    // Too long for a colon form but within the 250 bytes of a quoted one. Behind 24 bytes of text,
    // 3960 spaces and the 6-byte opening, it covers bytes 3990 to 4189 and so straddles 4096.
    const std::string name200(200, 'q');
    struct Case {
        const char *what;
        std::string text, file;
        int32 line;
        std::string status;
    } cases[] = {
        {"a name of 127 bytes", n127 + ":5: late\n", n127, 5, " late"},
        {"a name of 128 bytes loses its first byte", "m" + n127 + ":5: late\n", n127, 5, " late"},
        {"a colon just past the edge", std::string(4097, 'n') + ":5: late\n", n127, 5, " late"},
        {"a colon 50 bytes past the edge", std::string(4146, 'n') + ":5: late\n", n127, 5, " late"},
        {"a quoted name across the edge",
         "the message\nsecond line\n" + std::string(3960, ' ') + "File \"" + name200 + "\"; Line 9\n",
         name200, 9, "the message"},
        {"a quoted name of 250 bytes", "File \"" + std::string(250, 'q') + "\"; Line 4\n", std::string(250, 'q'), 4, ""},
        {"a quoted name of 251 bytes is none", "File \"" + std::string(251, 'q') + "\"; Line 4\n", "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocHarness h(c.text);
        Hit hit = Next(h);
        EXPECT_EQ(hit.found, c.file.empty() ? 0 : 1);
        EXPECT_EQ(hit.name, c.file);
        EXPECT_EQ(hit.line, c.line);
        // A quoted form at the top has no line two above it to show.
        EXPECT_EQ(h.window->Statuses(),
                  c.status.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.status});
    }
}

// The scan as plainly stated, over the whole text at once: runcolon at every offset, one buffer.
// Answers the hits of successive scans until one finds nothing.
std::vector<Hit> ReferenceScans(const std::string &text)
{
    // The line ends added on both sides put the first text byte at position 1.
    const std::string doc = "\n" + text + "\n";  // positions as in the document
    std::vector<Hit> hits;
    int32 point = -1;
    for (int round = 0; round < 1000; round++) {
        // An unset point, or one at the very top, starts the scan at the first text byte.
        const int32 start = point >= 2 ? point : 1;
        std::string window = doc.substr(size_t(start));
        const int32 n = int32(window.size());
        // The string helpers stop at this NUL; n does not count it.
        window.push_back(0);
        char *buf = window.data();
        Hit hit{0, "", 0};
        for (int32 q = 0; q < n && hit.found == 0; q++) {
            int32 at = q;
            char name[1024];
            if (mstrcmp(buf + q, "File \"", 6) == 0) {
                const int32 r = q + 6 + CopyToQuote(name, buf + q + 6, 250) + 1;
                if (r < n && mstrcmp(buf + r, "; Line", 6) == 0) {
                    hit = {1, name, r + 7 <= n ? matol(buf + r + 7) : 0};
                    // Stopping behind the quote keeps the next scan from matching the same File
                    // again.
                    point = start + r;
                    break;
                }
                // A quoted name without "; Line" is skipped whole, so colons inside it are not
                // tried. The clamp keeps the index in the buffer when no closing quote was found.
                at = r < n ? r : n - 1;
            }
            const int32 a = runcolon(buf + at, 32);
            const int32 b = a > 0 ? runcolon(buf + at + a + 1, 32) : 0;
            if (a > 0 && b > 0) {
                // The next scan starts at this line's end, so a line gives one colon hit at most.
                // The closing line end guarantees that the search succeeds.
                const size_t e = doc.find_first_of("\n\r", size_t(start + at));
                hit = {1, std::string(buf + at, size_t(a)), matol(buf + at + a + 1)};
                point = int32(e);
                break;
            }
            // Goes on from where the colon test was made, which lies beyond the old q after a
            // skipped quoted name.
            q = at;
        }
        hits.push_back(hit);
        if (hit.found == 0)
            break;
    }
    return hits;
}

TEST(ErrorListConcurrentTest, AgreesWithThePlainScanOnRandomOutput)
{
    // Fragments of both forms, mixed with bytes that break them; the colon is listed twice to come
    // up twice as often.
    const char *pieces[] = {"a", "b.c", "12", "7", ":", ":", " ", "\n", "\r", "File \"", "\"",
                            "; Line ", "x y", "\t", "%"};
    std::mt19937 rng(11);
    for (int round = 0; round < 60; round++) {
        std::string text;
        const int count = 20 + int(rng() % 400);
        for (int i = 0; i < count; i++)
            text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        // The last entry is the miss that ended the reference run, so the document must also stop
        // finding hits at the same point.
        const std::vector<Hit> want = ReferenceScans(text);
        DocHarness h(text);
        for (size_t k = 0; k < want.size(); k++) {
            const Hit got = Next(h);
            // Each scan starts where the one before stopped, so after one mismatch the rest would
            // mean nothing.
            ASSERT_EQ(got.found, want[k].found) << "round " << round << " scan " << k << ": " << text;
            ASSERT_EQ(got.name, want[k].name) << text;
            ASSERT_EQ(got.line, want[k].line) << text;
        }
    }
}

}  // namespace
