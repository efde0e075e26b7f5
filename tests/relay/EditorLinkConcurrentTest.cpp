// EditorLink shared by several sending threads: every message arrives once, and each thread's
// messages arrive in the order it sent them, whether it got the kept connection or one of its own.

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "kit/app/Message.h"
#include "messages/Messages.h"
#include "relay/EditorLink.h"
#include "relay/TApp.h"
#include "support/RelayFixture.h"

namespace {

using EditorLinkConcurrentTest = RelayFixture;

TEST_F(EditorLinkConcurrentTest, SendersShareOneLink)
{
    EditorStandIn editor;
    ASSERT_TRUE(editor.Listening());
    EditorLink link(ONDLE_SIGNATURE);
    ASSERT_TRUE(link.IsValid());
    constexpr int kThreads = 3;
    constexpr int kEach = 100;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; t++) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                BMessage message(MSG_RELAY_KEY);
                message.AddString(FIELD_BYTES, "k");
                message.AddInt32(FIELD_RAW_CHAR, 1000 * (t + 1) + i);
                message.AddInt32(FIELD_KEY, 'k');
                message.AddInt32(FIELD_KROO_WINDOW, t);
                EXPECT_EQ(link.Send(message), B_OK);
            }
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    ASSERT_TRUE(editor.WaitForCount(kThreads * kEach));
    std::map<int32, int32> next;  // window (the thread) -> the next number expected from it
    for (const RelayedKey &key : editor.Keys()) {
        int32 t = key.window;
        EXPECT_EQ(key.rawChar, 1000 * (t + 1) + next[t]) << "thread " << t;
        next[t]++;
    }
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(next[t], kEach);
}

}  // namespace
