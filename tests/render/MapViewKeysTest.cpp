// The editing view's keys: the key table, the Shift bits, draining queued keys, relayed keys and
// the line printed for a key that means nothing. The view posts; neither the window's nor the
// document's loop runs here, so every message stays in its queue to be read.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/interface/InterfaceDefs.h"
#include "messages/Messages.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/WindowHarness.h"
#include "support/MapViewRig.h"

namespace {

// Feeds keys to the editing view and checks the messages it posts by reading the document's and
// the window's queues. The fixture builds a rig with its document loop off and its window not
// shown; its tests call the view's key methods inside a Hold and empty the queues afterwards. Take
// hands the messages to its caller, who gives them back through Free. The view remembers Shift
// from one key to the next, so the order of calls matters. The last test presses keys at the
// server instead and waits for a marker key's message before it looks.
constexpr int32 kCtrl = B_CONTROL_KEY;
constexpr int32 kOpt = B_OPTION_KEY;
constexpr int32 kShift = B_SHIFT_KEY;
constexpr int32 kNum = B_NUM_LOCK;

// Where a key's message goes.
enum Target { DOC, WINDOW, NOWHERE };

// One key as the view receives it, and the single message it must cause. For NOWHERE the code is 0
// and is not compared; the printed line is checked instead.
struct KeyCase {
    const char *name;
    const char *bytes;
    int32 key;
    int32 modifiers;
    uint32 code;
    Target target;
    const char *text;  // "Text", or null when the message has none
    int32 shift;       // "Shift", 0 when absent
};

// The byte alone does not decide the message. F1 to F5 and ctrl-p all send 0x10 and differ in key
// number, while ctrl-p and page-down share key number 0x36 and differ in byte. Modifiers decide
// the rest: 0x0b is a page up when plain and MSG_CONTROL_K with Control. A new row must therefore
// give all three inputs.
const KeyCase kKeys[] = {
    {"ctrl-b", "\x02", 0x2a, kCtrl, MSG_CHAR_LEFT, DOC, nullptr, 0},
    {"left", "\x1c", 0x61, 0, MSG_CHAR_LEFT, DOC, nullptr, 0},
    {"ctrl-f", "\x06", 0x3e, kCtrl, MSG_CHAR_RIGHT, DOC, nullptr, 0},
    {"right", "\x1d", 0x63, 0, MSG_CHAR_RIGHT, DOC, nullptr, 0},
    {"up", "\x1e", 0x57, 0, MSG_LINE_UP, DOC, nullptr, 0},
    {"ctrl-n", "\x0e", 0x51, kCtrl, MSG_LINE_DOWN, DOC, nullptr, 0},
    {"down", "\x1f", 0x62, 0, MSG_LINE_DOWN, DOC, nullptr, 0},
    {"f1", "\x10", B_F1_KEY, 0, MSG_MARK_START, DOC, nullptr, 0},
    {"f2", "\x10", B_F2_KEY, 0, MSG_MARK_END, DOC, nullptr, 0},
    {"f3", "\x10", B_F3_KEY, 0, CMD_FIND_FORWARD, WINDOW, nullptr, 0},
    {"shift-f3", "\x10", B_F3_KEY, kShift, CMD_FIND_BACKWARD, WINDOW, nullptr, 1},
    {"f4", "\x10", B_F4_KEY, 0, CMD_NEXT_ERROR, DOC, nullptr, 0},
    {"f5", "\x10", B_F5_KEY, 0, MSG_LINE_UP, DOC, nullptr, 0},
    {"ctrl-p", "\x10", 0x36, kCtrl, MSG_LINE_UP, DOC, nullptr, 0},
    {"backspace", "\x08", 0x1e, 0, MSG_BACKSPACE, DOC, nullptr, 0},
    {"insert", "\x05", 0x1f, 0, MSG_DELETE, DOC, nullptr, 0},
    {"delete", "\x7f", 0x34, 0, MSG_DELETE, DOC, nullptr, 0},
    {"tab", "\t", 0x26, 0, MSG_INSERT_TEXT, DOC, "\t", 0},
    {"enter", "\n", 0x47, 0, MSG_NEWLINE, DOC, nullptr, 0},
    {"shift-enter", "\n", 0x47, kShift, MSG_INSERT_TEXT, DOC, "\n", 1},
    {"ctrl-c", "\x03", 0x4e, kCtrl, MSG_INTERRUPT, DOC, nullptr, 0},
    {"ctrl-z", "\x1a", 0x4c, kCtrl, MSG_TERMINATE, DOC, nullptr, 0},
    {"ctrl-r", "\x12", 0x2a, kCtrl, CMD_FIND_BACKWARD, WINDOW, nullptr, 0},
    {"ctrl-s", "\x13", 0x3d, kCtrl, CMD_FIND_FORWARD, WINDOW, nullptr, 0},
    {"ctrl-q", "\x11", 0x27, kCtrl, MSG_CONTROL_Q, DOC, nullptr, 0},
    {"ctrl-t", "\x14", 0x2b, kCtrl, MSG_CONTROL_T, DOC, nullptr, 0},
    {"ctrl-v", "\x16", 0x50, kCtrl, MSG_CONTROL_V, DOC, nullptr, 0},
    {"ctrl-g", "\x07", 0x3f, kCtrl, MSG_CONTROL_UNUSED, DOC, nullptr, 0},
    {"ctrl-o", "\x0f", 0x2f, kCtrl, MSG_CONTROL_UNUSED, DOC, nullptr, 0},
    {"ctrl-u", "\x15", 0x2d, kCtrl, MSG_CONTROL_UNUSED, DOC, nullptr, 0},
    {"ctrl-w", "\x17", 0x28, kCtrl, MSG_CONTROL_UNUSED, DOC, nullptr, 0},
    {"ctrl-x", "\x18", 0x4d, kCtrl, MSG_CONTROL_UNUSED, DOC, nullptr, 0},
    {"ctrl-y", "\x19", 0x2c, kCtrl, MSG_CONTROL_UNUSED, DOC, nullptr, 0},
    {"home", "\x01", 0x20, 0, MSG_LINE_START, DOC, nullptr, 0},
    {"end", "\x04", 0x35, 0, MSG_LINE_END, DOC, nullptr, 0},
    {"page-up", "\x0b", 0x21, 0, MSG_PAGE_UP, DOC, nullptr, 0},
    {"page-down", "\x0c", 0x36, 0, MSG_PAGE_DOWN, DOC, nullptr, 0},
    {"ctrl-tab", "\t", 0x26, kCtrl, CMD_SWITCH_WINDOW, DOC, nullptr, 0},
    {"ctrl-page-up", "\x0b", 0x21, kCtrl, MSG_CONTROL_K, DOC, nullptr, 0},
    {"option-page-down", "\x0c", 0x36, kOpt, MSG_CONTROL_L, DOC, nullptr, 0},
    {"ctrl-left", "\x1c", 0x61, kCtrl, MSG_LINE_START, DOC, nullptr, 0},
    {"option-right", "\x1d", 0x63, kOpt, MSG_LINE_END, DOC, nullptr, 0},
    {"option-up", "\x1e", 0x57, kOpt, MSG_GO_TOP, DOC, nullptr, 0},
    {"ctrl-down", "\x1f", 0x62, kCtrl, MSG_GO_BOTTOM, DOC, nullptr, 0},
    {"keypad-times", "*", 0x24, 0, MSG_COPY_LINE, DOC, nullptr, 0},
    {"keypad-minus", "-", 0x25, 0, MSG_CUT_LINE, DOC, nullptr, 0},
    {"keypad-plus", "+", 0x3a, 0, B_PASTE, DOC, nullptr, 0},
    {"keypad-plus-num-lock", "+", 0x3a, kNum, MSG_INSERT_TEXT, DOC, "+", 0},
    {"letter", "a", 0x3c, 0, MSG_INSERT_TEXT, DOC, "a", 0},
    {"capital", "A", 0x3c, kShift, MSG_INSERT_TEXT, DOC, "A", 1},
    {"two-byte", "\xc3\xa9", 0, 0, MSG_INSERT_TEXT, DOC, "\xc3\xa9", 0},
    {"space", " ", 0x5e, 0, MSG_INSERT_TEXT, DOC, " ", 0},
    {"escape", "\x1b", 1, 0, 0, NOWHERE, nullptr, 0},
    {"return-byte", "\r", 0x47, 0, 0, NOWHERE, nullptr, 0},
    {"nul", "", 0, 0, 0, NOWHERE, nullptr, 0},
};

class MapViewKeys : public ::testing::Test {
protected:
    // Each TEST_F gets a fresh rig, so the remembered Shift state and the queues do not carry over
    // from one test to another.
    MapViewKeys() : rig("one\ntwo\n", Quiet())
    {
        // What the window posted itself while it was built (its first update).
        std::vector<BMessage *> own = Take(rig.window->MessageQueue());
        Free(own);
    }

    // Static, because the constructor calls it to initialize rig, before the fixture has any
    // finished member.
    static MapViewRig::Options Quiet()
    {
        MapViewRig::Options o;
        o.runDoc = false;
        o.show = false;
        return o;
    }

    // Takes every message out of a queue, in order.
    static std::vector<BMessage *> Take(BMessageQueue *queue)
    {
        std::vector<BMessage *> out;
        queue->Lock();
        // The cast selects the lookup by index; a bare 0 could be taken for the overload that
        // searches by message code. Each removal moves the next message up to index 0, so the loop
        // ends when the queue is empty.
        while (BMessage *m = queue->FindMessage((int32)0)) {
            // Removal only unlinks the message. From here on it belongs to the vector, and whoever
            // called Take has to delete it.
            queue->RemoveMessage(m);
            out.push_back(m);
        }
        queue->Unlock();
        return out;
    }

    // Clearing the vector as well keeps the deleted pointers from being used or freed a second
    // time.
    static void Free(std::vector<BMessage *> &messages)
    {
        for (BMessage *m : messages)
            delete m;
        messages.clear();
    }

    MapViewRig rig;
};

TEST_F(MapViewKeys, EveryKeyOfTheTablePostsItsMessageWithItsFields)
{
    for (const KeyCase &c : kKeys) {
        SCOPED_TRACE(c.name);
        // Started and ended once per case, since googletest allows only one capture of stdout at a
        // time and the text must belong to this key alone.
        testing::internal::CaptureStdout();
        {
            MapViewRig::Hold hold(rig, false);
            // Makes the rows independent of their order. Without it the row after shift-f3, plain
            // f4, would carry a Shift field of 2 for the key before it, where the table expects
            // none.
            rig.view->prevShift = 0;
            rig.view->DoKeyDown(c.bytes, c.key, c.modifiers);
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        std::vector<BMessage *> toDoc = Take(rig.doc->MessageQueue());
        std::vector<BMessage *> toWindow = Take(rig.window->MessageQueue());

        if (c.target == NOWHERE) {
            EXPECT_TRUE(toDoc.empty());
            EXPECT_TRUE(toWindow.empty());
            char line[64];
            // The cast to uint8 keeps bytes above 0x7f from printing as negative numbers. The
            // escape row, byte 0x1b with key 1, expects "not accepted! (27) [1]", and the return
            // row, key 0x47, expects "not accepted! (13) [71]".
            snprintf(line, sizeof line, "not accepted! (%d) [%d]\n", (int)(uint8)c.bytes[0],
                     (int)c.key);
            EXPECT_EQ(printed, line);
            continue;
        }
        EXPECT_EQ(printed, "");
        std::vector<BMessage *> &got = c.target == DOC ? toDoc : toWindow;
        // A message in the wrong queue, or a copy in both, fails here even when the right queue
        // holds what it should.
        EXPECT_TRUE((c.target == DOC ? toWindow : toDoc).empty());
        // Has to stop the test rather than just report, because got[0] is read next.
        ASSERT_EQ(got.size(), 1u);
        const BMessage *m = got[0];
        EXPECT_EQ(m->what, c.code);

        const char *text = nullptr;
        if (c.text == nullptr) {
            EXPECT_NE(m->FindString(FIELD_TEXT, &text), B_OK);
        } else {
            ASSERT_EQ(m->FindString(FIELD_TEXT, &text), B_OK);
            EXPECT_STREQ(text, c.text);
        }
        int32 shift = 0;
        const bool hasShift = m->FindInt32(FIELD_SHIFT, &shift) == B_OK;
        // The field must be left out when its value would be 0, not sent as 0, so presence is
        // checked apart from the value.
        EXPECT_EQ(hasShift, c.shift != 0);
        EXPECT_EQ(shift, c.shift);

        // Only messages for the document name the window, so that it uses this view's cursor.
        void *owin = nullptr;
        const bool hasOwin = m->FindPointer(FIELD_OWIN, &owin) == B_OK;
        EXPECT_EQ(hasOwin, c.target == DOC);
        if (hasOwin) {
            // The field holds a bare address. Converting to BLooper first compares the address of
            // that base, which may differ from that of another base of the window.
            EXPECT_EQ(owin, static_cast<BLooper *>(rig.window));
        }
        // Both vectors are freed, though one is empty by now; Take has already emptied the queues
        // for the next row.
        Free(toDoc);
        Free(toWindow);
    }
}

// The expected value is 1 when Shift is held with this key, plus 2 when it was held with the key
// before. The second shifted arrow thus gives 1 + 2 = 3, and the first plain one after it gives 2.
// The pair escape, "a" shows that a refused key still updates the memory: "a" gets 2.
TEST_F(MapViewKeys, ShiftBitsStartAndContinueASelectionOverAnyKeys)
{
    // Shift held for three right arrows, then two without: 1, 3, 3, 2, none. A key that posts
    // nothing still counts for the next one.
    struct Step {
        const char *bytes;
        int32 modifiers;
        int32 shift;  // -1: nothing posted
    } steps[] = {
        {"\x1d", kShift, 1}, {"\x1d", kShift, 3}, {"\x1d", kShift, 3}, {"\x1d", 0, 2},
        {"\x1d", 0, 0},      {"\x1b", kShift, -1}, {"a", 0, 2},        {"a", 0, 0},
    };
    // Keeps the line printed for the refused escape out of the test's output; the text itself is
    // dropped below.
    testing::internal::CaptureStdout();
    // prevShift is deliberately not reset between the steps, since carrying it from key to key is
    // what is tested.
    for (const Step &s : steps) {
        MapViewRig::Hold hold(rig, false);
        rig.view->DoKeyDown(s.bytes, 0, s.modifiers);
    }
    testing::internal::GetCapturedStdout();

    std::vector<BMessage *> got = Take(rig.doc->MessageQueue());
    // Counts messages, not steps. The two part at the escape step, which posts nothing: step 6 is
    // checked against message 5.
    size_t i = 0;
    for (const Step &s : steps) {
        if (s.shift < 0)
            continue;
        ASSERT_LT(i, got.size());
        int32 shift = 0;
        const bool present = got[i]->FindInt32(FIELD_SHIFT, &shift) == B_OK;
        EXPECT_EQ(present, s.shift != 0) << "message " << i;
        EXPECT_EQ(shift, s.shift) << "message " << i;
        i++;
    }
    // The eight steps must leave exactly seven messages; a surplus one would otherwise go
    // unnoticed.
    EXPECT_EQ(i, got.size());
    Free(got);
}

TEST_F(MapViewKeys, QueuedKeysAreTranslatedInOrderButNeverPastAClick)
{
    // The bool says whether the modifiers field exists at all, not which modifiers are down. When
    // present, the field is 0.
    auto key = [](const char *bytes, int32 code, bool modifiers, int32 keyNumber) {
        BMessage *m = new BMessage(code);
        m->AddString(FIELD_BYTES, bytes);
        m->AddInt32(FIELD_KEY, keyNumber);
        if (modifiers)
            m->AddInt32(FIELD_MODIFIERS, 0);
        return m;
    };
    BMessageQueue *queue = rig.window->MessageQueue();
    queue->Lock();
    // From here the queue owns the messages. They stand behind the "a" that is passed to KeyDown
    // directly, as if typed while the view was busy with it.
    queue->AddMessage(key("b", B_KEY_DOWN, true, 0x3c));
    queue->AddMessage(key("b", B_KEY_UP, true, 0x3c));
    // Relayed from a terminal: no modifiers. "$" must insert itself although its key number is
    // that of the keypad's times key.
    queue->AddMessage(key("$", B_KEY_DOWN, false, 0x24));
    queue->AddMessage(new BMessage(B_MOUSE_DOWN));
    queue->AddMessage(key("d", B_KEY_DOWN, true, 0x3c));
    queue->Unlock();

    {
        MapViewRig::Hold hold(rig, false);
        // This one call must handle its own key and then the key presses waiting in the window's
        // queue, up to the click.
        rig.view->KeyDown("a", 1);
    }

    std::vector<BMessage *> got = Take(rig.doc->MessageQueue());
    // "d" must not be among them: translated early, it would be inserted where the caret was
    // before the click moved it.
    ASSERT_EQ(got.size(), 3u);
    const char *expected[] = {"a", "b", "$"};
    for (size_t i = 0; i < got.size(); i++) {
        const char *text = nullptr;
        EXPECT_EQ(got[i]->what, MSG_INSERT_TEXT);
        ASSERT_EQ(got[i]->FindString(FIELD_TEXT, &text), B_OK);
        EXPECT_STREQ(text, expected[i]);
    }
    Free(got);

    // The release stays (it was stepped over), and so do the click and the key behind it.
    std::vector<BMessage *> left = Take(queue);
    // Five messages went in and the two key presses before the click came out, which leaves three
    // in their old order.
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0]->what, (uint32)B_KEY_UP);
    EXPECT_EQ(left[1]->what, (uint32)B_MOUSE_DOWN);
    EXPECT_EQ(left[2]->what, (uint32)B_KEY_DOWN);
    Free(left);
}

}  // namespace

namespace {

// Keys pressed at the display server, through the kit's key map and the window, into the view.
TEST(MapViewServerKeys, KeysPressedAtTheServerPostWhatTheTableSays)
{
    // Here the expectation starts from a key combination by name, so the key number, byte and
    // modifiers all come from the path through the server and the window.
    struct Case {
        const char *combo;
        const char *text;  // what the layout types with the key
        bool numLock;
        uint32 code;       // 0: nothing is posted
        bool toWindow;
        const char *field; // "Text" expected, or null
    } cases[] = {
        {"Keypad +", "+", true, MSG_INSERT_TEXT, false, "+"},
        {"Keypad +", nullptr, false, B_PASTE, false, nullptr},
        {"Keypad -", nullptr, false, MSG_CUT_LINE, false, nullptr},
        {"Keypad *", nullptr, false, MSG_COPY_LINE, false, nullptr},
        {"F3", nullptr, false, CMD_FIND_FORWARD, true, nullptr},
        {"Shift+F3", nullptr, false, CMD_FIND_BACKWARD, true, nullptr},
        {"F5", nullptr, false, MSG_LINE_UP, false, nullptr},
        {"Ctrl+Left", nullptr, false, MSG_LINE_START, false, nullptr},
        {"Super+Up", nullptr, false, MSG_GO_TOP, false, nullptr},
        {"Shift+Return", nullptr, false, MSG_INSERT_TEXT, false, "\n"},
        {"Return", nullptr, false, MSG_NEWLINE, false, nullptr},
        {"Escape", nullptr, false, 0, false, nullptr},
    };
    // Every case builds its own rig, so the record of received codes and the document's queue hold
    // nothing from an earlier key.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.combo);
        MapViewRig::Options o;
        o.runDoc = false;
        MapViewRig rig("text\n", o);
        rig.Drain();
        testing::internal::CaptureStdout();
        ASSERT_EQ(kit_private::testing::inject_key(rig.window, c.combo, c.text, c.numLock), B_OK);
        // F1 behind it marks the end: once its message is there, the key before it was handled.
        ASSERT_EQ(kit_private::testing::inject_key(rig.window, "F1"), B_OK);
        BMessageQueue *queue = rig.doc->MessageQueue();
        // Polled while keys may still be on their way, hence the lock around both the count and
        // the lookup. The null check covers a queue that has nothing to return yet.
        auto marked = [&] {
            queue->Lock();
            const BMessage *last = queue->FindMessage(queue->CountMessages() - 1);
            const bool done = last != nullptr && last->what == MSG_MARK_START;
            queue->Unlock();
            return done;
        };
        ASSERT_TRUE(test_window::wait_for(rig.window, marked));
        // The capture ends only after the marker has arrived; any earlier, the line for a refused
        // key might not have been printed.
        const std::string printed = testing::internal::GetCapturedStdout();

        queue->Lock();
        // If the key posted nothing to the document, this is the marker itself. It is therefore
        // read only after queued has been checked to be 1. It stays valid after the unlock because
        // no document loop takes it out.
        BMessage *m = queue->FindMessage((int32)0);
        // The marker is not counted: a queue of two means one message from the key under test.
        const int32 queued = queue->CountMessages() - 1;
        queue->Unlock();
        std::vector<uint32> received;
        {
            MapViewRig::Hold hold(rig, false);
            received = rig.window->received;
        }
        if (c.code == 0) {
            EXPECT_EQ(queued, 0);
            // Only the byte part is searched for, 27 being escape's 0x1b; the key number the
            // server sends is left open.
            EXPECT_NE(printed.find("not accepted! (27)"), std::string::npos) << printed;
            continue;
        }
        if (c.toWindow) {
            EXPECT_EQ(queued, 0);
            // Exactly one recorded code is accepted, so a command that arrives twice fails too.
            EXPECT_EQ(received, std::vector<uint32>{c.code});
            continue;
        }
        ASSERT_EQ(queued, 1);
        EXPECT_EQ(m->what, c.code);
        const char *text = nullptr;
        if (c.field != nullptr) {
            ASSERT_EQ(m->FindString(FIELD_TEXT, &text), B_OK);
            EXPECT_STREQ(text, c.field);
        } else {
            EXPECT_NE(m->FindString(FIELD_TEXT, &text), B_OK);
        }
    }
}

}  // namespace
