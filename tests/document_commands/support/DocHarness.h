#pragma once
// A running document with a stand-in window for the command tests.
//
// The document's loop runs on its own thread, as in the editor. The stand-in window is a plain
// looper of the test that records every message the document posts to it; a port registered in
// the window's record collects the view notifications (code, range, actor). Commands are posted
// as real messages; Sync() then posts a code the document does not know, with "OWin", which the
// document forwards to the window after everything posted before it: once the window has it,
// those commands are done. Every wait has a generous timeout and fails the test loudly.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "messages/Messages.h"
#include "document/UBuffer.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "tests/support/StandInWindow.h"

struct Notification {
    int32 code;
    int32 lo, hi, actor;
};

class DocHarness {
public:
    static constexpr uint32 kSync = 'SYNC';

    // A running document showing text (bytes between the sentinels), with the stand-in window
    // registered (cursor 140, page 10) and the cursor at position cursor. The document is made
    // here, or given (a document that never ran, which the harness then runs and owns).
    explicit DocHarness(const std::string &text = "", int32 cursor = 1, int32 page = 10,
                        Buff *given = nullptr);
    ~DocHarness();

    // Posts the message with "OWin" = the window (unless withoutWindow) and waits until the
    // document has handled it.
    void Send(BMessage message, bool withoutWindow = false);
    void Send(uint32 what) { Send(BMessage(what)); }
    // Makes the document a shell document.
    void ShellMode() { Send(CMD_SHELL_MODE); }
    // Ends the document now (its loop deletes it); the harness then leaves it alone.
    void QuitDocument();
    void Sync();

    std::string Text();
    int32 Pos(int32 place);
    void SetPlace(int32 place, int32 pos);
    // Notifications that arrived since the last call.
    std::vector<Notification> Notifications();

    Buff *doc;
    StandInWindow *window;
    port_id port;
    WinStats record;
    int syncs = 0;
};

// A BMessage with an int32 and string field already added: Msg(CODE).Int("Pos", 3).Str("Text", "x").
struct Msg {
    explicit Msg(uint32 what) : message(what) {}
    Msg &Int(const char *name, int32 v) { message.AddInt32(name, v); return *this; }
    Msg &Str(const char *name, const char *v) { message.AddString(name, v); return *this; }
    operator BMessage() const { return message; }
    BMessage message;
};
