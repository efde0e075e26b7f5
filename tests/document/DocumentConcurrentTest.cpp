// A document's loop running beside window and drawing threads: edits made on the document's
// thread under its lock, notifications read by a drawing thread that then locks the document to
// read the text, and windows registering and deregistering meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "messages/Messages.h"
#include "document/UBuffer.h"
#include "kit/app/Message.h"
#include "kit/kernel/OS.h"
#include "store/zr_list.h"

namespace {

const uint32 kTypeOne = 'tst1';
const int kKeys = 400;

// A document whose loop handles one test message, insert "Text" at the cursor and tell the
// views, and, as the real dispatcher does, every such message queued behind it in the same hold
// of the lock.
class TypingDoc : public Buff {
public:
    void MessageReceived(BMessage *message) override
    {
        if (message->what != kTypeOne) {
            Buff::MessageReceived(message);
            return;
        }
        Type(message);
        while (BMessage *next = MessageQueue()->FindMessage(kTypeOne, 0)) {
            MessageQueue()->RemoveMessage(next);
            Type(next);
            delete next;
        }
    }

private:
    void Type(BMessage *message)
    {
        const char *text = nullptr;
        if (message->FindString(FIELD_TEXT, &text) != B_OK)
            return;
        Capture();
        int32 at = Pos(cur);
        PushMarker(1);
        int32 n = AddChar(cur, text, 1, 0);
        TX(PORT_RELAYOUT, at, at + n);
    }
};

TEST(DocumentConcurrent, EditsOnTheLoopAreSeenWholeByADrawingThread)
{
    TypingDoc *doc = new TypingDoc();
    port_id port = create_port(32, "#1 DrawPort");
    BLooper window("window");
    WinStats record = {&window, 0, 10, 2, Buff::kCursor, port, 0, 0};
    ASSERT_EQ(doc->Register(&record), 160);
    ASSERT_GE(doc->Run(), 0);

    // The drawing thread: every notification is followed by a read of the text under the lock.
    std::atomic<int> notes{0};
    std::atomic<bool> sawEnd{false};
    std::string seen;
    std::thread drawer([&] {
        for (;;) {
            int32 code = 0;
            int32 body[3];
            ssize_t size = read_port_etc(port, &code, body, sizeof(body), B_RELATIVE_TIMEOUT,
                                         30000000);
            if (size < 0) {
                ADD_FAILURE() << "no notification within 30 s";
                return;
            }
            notes++;
            if (doc->LockWithTimeout(30000000) != B_OK) {
                ADD_FAILURE() << "the document held its lock for 30 s";
                delete_port(port);  // wakes a document stuck writing to it
                return;
            }
            int32 length = doc->Size() - 2;
            std::string text(length, '\0');
            doc->Fetch(text.data(), length, 1);
            EXPECT_LE(body[0], body[1]);
            EXPECT_LE(body[1], doc->Size());
            doc->Unlock();
            seen = text;
            // Notes that wait for a full port may be merged, so the end is told by the text.
            if ((int)text.size() == kKeys) {
                sawEnd = true;
                return;
            }
        }
    });

    // Other windows come and go while the document types.
    std::thread other([&] {
        BLooper second("second window");
        WinStats mine = {&second, 0, 10, 2, 144, -1, 0, 0};
        for (int i = 0; i < 200; i++) {
            int32 pair = doc->Register(&mine);
            EXPECT_TRUE(pair == 162) << pair;
            doc->DeRegister(&mine);
        }
    });

    // Every key is queued while this thread holds the lock, so the loop then handles them all in
    // one hold of the lock, writing far more notifications than the port takes while the drawing
    // thread waits for that lock: a document that waited for room in the port would never end.
    std::string expected;
    doc->Lock();
    for (int i = 0; i < kKeys; i++) {
        char key[2] = {(char)('a' + i % 26), 0};
        expected += key[0];
        BMessage message(kTypeOne);
        message.AddString(FIELD_TEXT, key);
        ASSERT_EQ(doc->PostMessage(&message), B_OK);
    }
    doc->Unlock();

    other.join();
    drawer.join();
    EXPECT_TRUE(sawEnd.load());
    EXPECT_EQ(seen, expected);
    EXPECT_GE(notes.load(), 1);

    doc->Lock();
    EXPECT_EQ(doc->undo->count, 2 * kKeys);
    doc->DeRegister(&record);
    doc->Quit();  // from this thread: waits until the loop has deleted the document
    delete_port(port);
}

}  // namespace
