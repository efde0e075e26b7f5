// Saving, saving into a chosen folder, reverting and the MIME type, through real messages.

#include "support/DocHarness.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "messages/Messages.h"
#include "kit/app/Beep.h"
#include "kit/storage/Entry.h"
#include "tests/support/TempDir.h"

namespace {

class FileCommandsConcurrentTest : public testing::Test {
protected:
    static std::string Read(const std::string &path) { return ReadFile(path); }
    TempDir dir;
    const std::string folder = dir.Path();
};

TEST_F(FileCommandsConcurrentTest, SaveWritesTheFile)
{
    const std::string path = folder + "/note.txt";
    std::ofstream(path) << "old\n";
    DocHarness h;
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    h.doc->Lock();
    ASSERT_EQ(h.doc->GetFromEnt(&ref), 1);
    h.doc->Unlock();
    h.Send(Msg(MSG_INSERT_TEXT).Str("Text", "new "));
    h.Send(CMD_SAVE);
    EXPECT_EQ(Read(path), "new old\n");
    EXPECT_EQ(h.window->Statuses(), (std::vector<std::string>{"Saving..", "Saved"}));

    // Revert brings back what the file holds now.
    std::ofstream(path) << "changed on disk\n";
    h.window->Clear();
    h.Send(CMD_REVERT);
    EXPECT_EQ(h.Text(), "changed on disk\n");
    EXPECT_TRUE(h.window->WaitForStatus("Reverted"));
}

TEST_F(FileCommandsConcurrentTest, SaveToAChosenFolder)
{
    DocHarness h("fresh text");
    // Without a file, saving asks for a name instead.
    h.Send(CMD_SAVE);
    EXPECT_EQ(h.window->Statuses(), std::vector<std::string>{"Couldn't Open File"});

    entry_ref dir;
    ASSERT_EQ(get_ref_for_path(folder.c_str(), &dir), B_OK);
    BMessage to(MSG_SAVE_TO);
    to.AddRef(FIELD_DIRECTORY, &dir);
    to.AddString(FIELD_NAME, "named.txt");
    h.Send(to);
    EXPECT_EQ(Read(folder + "/named.txt"), "fresh text");

    // A save-panel answer without a name changes nothing and beeps.
    const int32 beeps = beep_count();
    BMessage nameless(MSG_SAVE_TO);
    nameless.AddRef(FIELD_DIRECTORY, &dir);
    h.Send(nameless);
    EXPECT_EQ(beep_count() - beeps, 1);
    // A cancelled panel with no panel open is harmless.
    h.Send(B_CANCEL);
    EXPECT_EQ(h.Text(), "fresh text");
}

TEST_F(FileCommandsConcurrentTest, SetMimeReportsItsChange)
{
    const std::string path = folder + "/page.html";
    std::ofstream(path) << "<p>\n";
    DocHarness h;
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    h.doc->Lock();
    h.doc->GetFromEnt(&ref);
    h.doc->Unlock();
    h.Send(Msg(CMD_SET_MIME).Int("Option", 3));
    // An index beyond the table changes nothing but still reports.
    h.Send(Msg(CMD_SET_MIME).Int("Option", 6));
    EXPECT_EQ(h.window->Statuses(), (std::vector<std::string>{"MimeType Changed", "MimeType Changed"}));
}

}  // namespace
