// The clipboard's data and the counted beep.

#include <gtest/gtest.h>

#include <string>

#include "kit/app/Beep.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"
#include "tests/support/ClipboardText.h"

namespace {

TEST(ClipboardTest, CommittedTextIsSeenByEveryClipboardOfTheProgram)
{
    ASSERT_NE(be_clipboard, nullptr);
    // Clear, AddData and Commit belong under one lock, since Data gives null to a thread that does
    // not hold it.
    ASSERT_TRUE(be_clipboard->Lock());
    ASSERT_NE(be_clipboard->Data(), nullptr);
    EXPECT_EQ(be_clipboard->Clear(), B_OK);
    // The length counts the NUL inside the text: 6 + 1 + 4 = 11. A string length taken up to the
    // first NUL would stop at 6.
    EXPECT_EQ(be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "copied\0text", 11), B_OK);
    EXPECT_EQ(be_clipboard->Commit(), B_OK);
    be_clipboard->Unlock();
    EXPECT_EQ(be_clipboard->Data(), nullptr) << "Data() is for the lock's holder";

    // A second object with the same name must show the same data as be_clipboard.
    BClipboard other("system");
    EXPECT_EQ(ClipboardText(&other), std::string("copied\0text", 11));
    EXPECT_EQ(ClipboardText(be_clipboard), std::string("copied\0text", 11));
}

TEST(ClipboardTest, UncommittedChangesAreNotPublishedAndRevertRestores)
{
    // Other tests commit to the same clipboard, so the count is compared with its value at the
    // start.
    uint32 before = be_clipboard->SystemCount();
    be_clipboard->Lock();
    be_clipboard->Clear();
    be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "first", 5);
    be_clipboard->Commit();
    be_clipboard->Clear();
    be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "never committed", 15);
    // A nested lock keeps the holder's changes; only the first lock reads the clipboard.
    ASSERT_TRUE(be_clipboard->Lock());
    const void *data;
    ssize_t size;
    ASSERT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    EXPECT_EQ(std::string(static_cast<const char *>(data), size), "never committed")
        << "a nested lock threw away the uncommitted changes";
    // Gives up the inner lock; the outer one is still held, so Revert and Data go on working.
    be_clipboard->Unlock();
    EXPECT_EQ(be_clipboard->Revert(), B_OK);
    ASSERT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    EXPECT_EQ(std::string(static_cast<const char *>(data), size), "first");
    // Cleared but not committed, so the other clipboard below still reads "first".
    be_clipboard->Clear();
    be_clipboard->Unlock();
    // One Commit adds one, however many times Clear was called.
    EXPECT_EQ(be_clipboard->SystemCount(), before + 1);
    BClipboard other("system");
    EXPECT_EQ(ClipboardText(&other), "first");
    EXPECT_EQ(be_clipboard->Clear(), B_NOT_ALLOWED);
    EXPECT_EQ(be_clipboard->Commit(), B_NOT_ALLOWED);
}

int sHookCalls = 0;

TEST(BeepTest, EveryBeepIsCountedAndReachesTheHook)
{
    // The count is kept for the whole program, so the test works with differences.
    int32 before = beep_count();
    EXPECT_EQ(beep(), B_OK);
    EXPECT_EQ(beep(), B_OK);
    EXPECT_EQ(beep_count(), before + 2);
    set_beep_hook([] { sHookCalls++; });
    beep();
    // Null takes the hook out again: of the four beeps all are counted, but one reaches the hook.
    set_beep_hook(nullptr);
    beep();
    EXPECT_EQ(sHookCalls, 1);
    EXPECT_EQ(beep_count(), before + 4);
}

}  // namespace
