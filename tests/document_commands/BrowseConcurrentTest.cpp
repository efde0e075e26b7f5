// Browse, Launch and TermHire hand the document's folder or file to other programs. Stand-ins
// for the desktop opener and every terminal the editor looks for, found on a PATH that holds
// nothing else (so the programs this machine happens to have play no part), report how they were
// started through a FIFO the test reads with a timeout.

#include "support/DocHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "messages/Messages.h"
#include "kit/app/Beep.h"
#include "kit/storage/Entry.h"
#include "tests/support/TempDir.h"

namespace {

class BrowseConcurrentTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = dir.Path();
        bin = root + "/bin";
        folder = root + "/a folder; with $(odd) name";
        ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        file = folder + "/doc one.txt";
        std::ofstream(file) << "text\n";
        fifo = root + "/report";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Each stand-in writes its name, its arguments, one per line, then its FOLDER_PATH and
        // PATH; it uses only the shell's own commands, since its PATH holds nothing else.
        for (const char *name : {"xdg-open", "x-terminal-emulator", "xterm"}) {
            const std::string path = bin + "/" + name;
            std::ofstream(path) << "#!/bin/sh\n{ echo \"name:" << name
                                << "\"; for a in \"$@\"; do echo \"arg:$a\"; done; "
                                   "echo \"FOLDER_PATH:${FOLDER_PATH-unset}\"; echo \"PATH:$PATH\"; } > '"
                                << fifo << "'\n";
            chmod(path.c_str(), 0700);
        }
        oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
        setenv("PATH", (".:" + bin).c_str(), 1);
        unsetenv("TERMINAL");
    }

    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
    }

    // What a stand-in reported, or "" when none ran within the timeout.
    std::string Report()
    {
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        std::string out;
        for (;;) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                break;
            char chunk[4096];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0) {
                if (!out.empty())
                    break;
                continue;  // no writer yet
            }
            out.append(chunk, size_t(n));
        }
        close(fd);
        return out;
    }

    void OpenFile(DocHarness &h)
    {
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
        h.doc->Lock();
        h.doc->GetFromEnt(&ref);
        h.doc->Unlock();
    }

    TempDir dir;
    std::string root, bin, folder, file, fifo, oldPath;
};

TEST_F(BrowseConcurrentTest, BrowseOpensTheFolderAsOneArgument)
{
    DocHarness h;
    OpenFile(h);
    h.Send(CMD_BROWSE);
    const std::string report = Report();
    EXPECT_NE(report.find("arg:" + folder + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("arg:", report.find("arg:") + 1), std::string::npos) << "one argument";
    EXPECT_TRUE(h.window->WaitForStatus("Browsed"));
}

TEST_F(BrowseConcurrentTest, LaunchOpensTheFile)
{
    DocHarness h;
    OpenFile(h);
    h.Send(CMD_LAUNCH);
    const std::string report = Report();
    EXPECT_NE(report.find("arg:" + file + "\n"), std::string::npos) << report;
    EXPECT_TRUE(h.window->WaitForStatus("Launched"));
}

TEST_F(BrowseConcurrentTest, BrowseAndLaunchWithoutAFileBeep)
{
    DocHarness h;
    for (uint32 code : {CMD_BROWSE, CMD_LAUNCH}) {
        const int32 beeps = beep_count();
        h.Send(code);
        EXPECT_EQ(beep_count() - beeps, 1);
    }
    EXPECT_TRUE(h.window->Statuses().empty());
}

TEST_F(BrowseConcurrentTest, TermHireNamesTheFolderAndDropsTheDotFromPath)
{
    DocHarness h;
    OpenFile(h);
    h.Send(CMD_TERMHIRE);
    const std::string report = Report();
    EXPECT_NE(report.find("FOLDER_PATH:" + folder + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("PATH:" + bin + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("name:x-terminal-emulator\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("arg:"), std::string::npos) << "the terminal gets no arguments";
    EXPECT_TRUE(h.window->WaitForStatus("Termhire"));

    // A document without a file still gets a terminal, without FOLDER_PATH.
    DocHarness untitled;
    untitled.Send(CMD_TERMHIRE);
    EXPECT_NE(Report().find("FOLDER_PATH:unset\n"), std::string::npos);
}

}  // namespace
