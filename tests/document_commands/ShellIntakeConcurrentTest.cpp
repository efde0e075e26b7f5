// A command's output on its way in: read straight into leaf memory by the reader, built and
// grafted in by the inserter. Every byte lands once and in order, whatever the bytes are and
// however the writes are cut, and the output undoes away completely, an insertion at a time.

#include "support/DocHarness.h"
#include "support/ShellWatch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "messages/Messages.h"

namespace {

using namespace shellwatch;

// A file of the given bytes in a fresh folder, removed with the fixture.
struct TempFile {
    explicit TempFile(const std::string &bytes)
    {
        char folder[] = "/tmp/ondle-intake-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            dir = folder;
        path = dir + "/output.bin";
        FILE *file = fopen(path.c_str(), "wb");
        if (file != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
    }
    ~TempFile()
    {
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
    std::string dir, path;
};

std::string AnyBytes(size_t size, uint32 seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, 0);
    for (char &c : bytes)
        c = char(random() % 7 == 0 ? "\n\r\0\t"[random() % 4] : random());
    return bytes;
}

}  // namespace

TEST(ShellIntakeConcurrentTest, EveryByteLandsOnceInOrderAndUndoesAway)
{
    struct Case {
        const char *what;
        size_t size;
        const char *writer;  // how the file is written to the pipe: %s is its path
    } cases[] = {
        {"large writes", 3000000, "cat %s"},
        {"odd-sized writes", 600000, "dd if=%s bs=777 status=none"},
        {"one byte", 1, "cat %s"},
        {"exactly one leaf and one read", 32768, "cat %s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = AnyBytes(c.size, uint32(c.size));
        TempFile file(bytes);
        char command[512];
        snprintf(command, sizeof command, c.writer, file.path.c_str());
        const std::string line = std::string("$ ") + command;
        DocHarness h(line + "\nnext", 3);
        h.ShellMode();
        const std::string text = RunLine(h);
        const std::string want = line + "\n" + bytes + kDone + "next";
        ASSERT_EQ(text.size(), want.size());
        ASSERT_TRUE(text == want) << "output lost, doubled or out of order";

        // Every insertion is one undo step, and an insertion takes at least one whole read of
        // the pipe (the writers write 777 bytes or more at a time): undoing them all, a piece at
        // a time, leaves the text as it was.
        const int32 mostSteps = int32(c.size / 777) + 2;  // the reads, and the report
        int32 steps = 0;
        std::string now = h.Text();
        while (now != line + "\nnext" && steps <= mostSteps) {
            h.Send(CMD_UNDO);
            const std::string after = h.Text();
            ASSERT_LT(after.size(), now.size()) << "an undo step took nothing away";
            now = after;
            steps++;
        }
        EXPECT_EQ(now, line + "\nnext");
        EXPECT_GE(steps, 2) << "the output and the report are undone apart";
    }
}
