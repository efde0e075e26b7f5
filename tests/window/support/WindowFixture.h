#pragma once
// Test rig for document windows: a recording application on its own thread, documents that
// record what reaches them instead of acting on it, and a window that answers a sync message
// once every message posted before it has been handled.
//
// Threads: the application runs on a thread of the rig; windows and documents on their own.
// The test thread posts, waits (with a generous timeout that fails the test loudly) and reads
// window state with the window locked.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/app/Message.h"
#include "window/OndleWindow.h"

namespace window_test {

inline constexpr uint32 kSync = 'sync';
inline constexpr bigtime_t kWait = 60000000;  // a minute, for a loaded machine

// Messages that arrived somewhere, in order, with a way to wait for one.
class Inbox {
public:
    void Add(const BMessage &message);
    // The first message with that code not taken yet; null after the timeout.
    std::unique_ptr<BMessage> WaitFor(uint32 what, bigtime_t timeout = kWait);
    // Every message not taken yet, taken now.
    std::vector<BMessage> TakeAll();
    bool Has(uint32 what);

private:
    std::mutex fLock;
    std::condition_variable fArrived;
    std::deque<BMessage> fMessages;
};

// The application: records everything posted to it.
class RecordingApp : public BApplication {
public:
    RecordingApp();
    void MessageReceived(BMessage *message) override;
    void AboutRequested() override;
    bool QuitRequested() override { return true; }
    Inbox inbox;
};

// The running application of the test program, made on first use.
RecordingApp *App();

// A document whose loop records messages instead of handling them; direct calls (Register, the
// text) work as for any document.
class RecordingDoc : public Buff {
public:
    void MessageReceived(BMessage *message) override;
    Inbox inbox;
};

// Makes and runs a recording document; End quits it.
RecordingDoc *NewDoc(const char *text = nullptr);
void EndDoc(Buff *doc);
// Waits until the document's loop has taken every message posted to it before the call.
bool Settle(RecordingDoc *doc);

// A document window that answers kSync: Sync posts one and waits until it is handled.
class TestWindow : public OndleWindow {
public:
    TestWindow(BRect frame, Buff *doc);
    void MessageReceived(BMessage *message) override;
    // Waits until every message posted before the call has been handled.
    bool Sync();

private:
    std::mutex fLock;
    std::condition_variable fSynced;
    int32 fAsked = 0;
    int32 fAnswered = 0;
};

// Makes and shows a window on doc.
TestWindow *NewWindow(Buff *doc);
// Quits a window from the test thread.
void EndWindow(OndleWindow *window);

// Text of a status bar field, read with the window locked.
std::string FieldText(OndleWindow *window, const char *field);

// The names of a message's fields in order, joined by spaces ("OWin Text").
std::string FieldNames(const BMessage &message);

}  // namespace window_test
