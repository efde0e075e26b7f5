// Keys queued behind the one the editing view handles are translated at once, but a window
// shortcut among them (Alt+S saving, say) is the window's to resolve when it dispatches the key:
// the run of keys ends there, and the shortcut and what follows it stay queued.

#include <gtest/gtest.h>

#include <vector>

#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/interface/InterfaceDefs.h"
#include "messages/Messages.h"
#include "support/MapViewRig.h"

namespace {

constexpr uint32 kShortcutCode = 'tSCT';

std::vector<BMessage *> TakeAll(BMessageQueue *queue)
{
    std::vector<BMessage *> out;
    queue->Lock();
    while (BMessage *m = queue->FindMessage((int32)0)) {
        queue->RemoveMessage(m);
        out.push_back(m);
    }
    queue->Unlock();
    return out;
}

void FreeAll(std::vector<BMessage *> &messages)
{
    for (BMessage *m : messages)
        delete m;
    messages.clear();
}

BMessage *Key(const char *bytes, int32 modifiers)
{
    BMessage *m = new BMessage(B_KEY_DOWN);
    m->AddString(FIELD_BYTES, bytes);
    m->AddInt32(FIELD_RAW_CHAR, (uint8)bytes[0]);
    m->AddInt32(FIELD_KEY, 0x3c);
    m->AddInt32(FIELD_MODIFIERS, modifiers);
    return m;
}

MapViewRig::Options Quiet()
{
    MapViewRig::Options o;
    o.runDoc = false;
    o.show = false;
    return o;
}

TEST(MapViewShortcutKeys, AQueuedShortcutEndsTheRunOfKeys)
{
    MapViewRig rig("one\ntwo\n", Quiet());
    std::vector<BMessage *> own = TakeAll(rig.window->MessageQueue());
    FreeAll(own);
    {
        MapViewRig::Hold hold(rig, false);
        rig.window->AddShortcut('s', 0, new BMessage(kShortcutCode));
    }
    BMessageQueue *queue = rig.window->MessageQueue();
    queue->Lock();
    queue->AddMessage(Key("x", 0));
    // Control with a key that is no shortcut is the view's own, drained like any other.
    queue->AddMessage(Key("k", B_COMMAND_KEY | B_CONTROL_KEY));
    queue->AddMessage(Key("s", B_COMMAND_KEY));
    queue->AddMessage(Key("y", 0));
    queue->Unlock();

    {
        MapViewRig::Hold hold(rig, false);
        rig.view->KeyDown("a", 1);
    }

    std::vector<BMessage *> got = TakeAll(rig.doc->MessageQueue());
    ASSERT_EQ(got.size(), 3u);
    const char *expected[] = {"a", "x", "k"};
    for (size_t i = 0; i < got.size(); i++) {
        const char *text = nullptr;
        EXPECT_EQ(got[i]->what, MSG_INSERT_TEXT) << i;
        ASSERT_EQ(got[i]->FindString(FIELD_TEXT, &text), B_OK);
        EXPECT_STREQ(text, expected[i]);
    }
    FreeAll(got);

    std::vector<BMessage *> left = TakeAll(queue);
    ASSERT_EQ(left.size(), 2u) << "the shortcut was taken as a key of the view";
    const char *bytes = nullptr;
    EXPECT_EQ(left[0]->what, (uint32)B_KEY_DOWN);
    ASSERT_EQ(left[0]->FindString(FIELD_BYTES, &bytes), B_OK);
    EXPECT_STREQ(bytes, "s");
    ASSERT_EQ(left[1]->FindString(FIELD_BYTES, &bytes), B_OK);
    EXPECT_STREQ(bytes, "y");
    FreeAll(left);
}

}  // namespace
