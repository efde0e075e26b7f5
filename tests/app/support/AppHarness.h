#pragma once
// A running OndleApplication for tests: the application's loop runs on a thread of its own
// (as it would on main's), and the test hands it work to do on that thread, waiting for it.
//
// Threads. Everything that reads or changes the application's lists runs through Run, on the
// application's thread, which is also the only thread that changes them in the program. Run
// waits for the work with a generous deadline and fails the test loudly past it.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/OndleApplication.h"
#include "kit/interface/Alert.h"
#include "messages/Messages.h"

class Buff;

// The answers the quitting alert gets in tests, and what it said. A test sets answer before it
// makes the application ask; the harness installs the presenter for its whole life.
struct AlertAnswers {
    static int32 answer;  // index of the button chosen; "Don't Save" (0) unless set
    static int32 asked;   // alerts shown since the harness started
    static std::string lastTitle;
};

class TestApplication : public OndleApplication {
public:
    static constexpr uint32 kRunCode = 'tRUN';
    // A command a window forwards to the application with the fields it carried: with the
    // field kSyncField it is the end of a window barrier (WindowSync), not a command.
    static constexpr uint32 kSyncCode = CMD_SAVE_CHANGED;
    static constexpr const char *kSyncField = "test:sync";
    // Messages of this code are only recorded: their "n", in the order handled.
    static constexpr uint32 kNumberedCode = 'tNUM';
    void MessageReceived(BMessage *message) override;
    std::vector<int32> numbered;  // application thread only
};

class AppHarness {
public:
    // Makes the application with the command line ("ondle" and args) and runs its loop; waits
    // until the start-up (ArgvReceived, ReadyToRun) is done.
    explicit AppHarness(const std::vector<std::string> &args = {});
    // Ends the loop (windows and documents still open are closed by the application's
    // destructor) unless it has ended already.
    ~AppHarness();

    // Runs fn on the application's thread and waits for it.
    void Run(const std::function<void()> &fn);
    // Waits until every message posted to the application before this call has been handled.
    void Sync() { Run([] {}); }
    // Waits until doc has handled everything queued for it so far, then for the application
    // to handle what doc posted meanwhile (MSG_DOCS_CHANGED). Needs an open window.
    void Settle(Buff *doc);
    // Waits until win has handled everything posted to it so far (and what it forwarded to the
    // application meanwhile has been handled too).
    void WindowSync(OndleWindow *win);
    // Posts to the application and waits until it has been handled.
    void Post(BMessage *message);
    // Waits until the loop has ended by itself (the application agreed to quit); false when it
    // has not within the deadline.
    bool WaitForEnd();

    TestApplication *app;

private:
    std::thread fThread;
    bool fEnded = false;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string &Path() const { return fPath; }
    // Writes a file (relative name) and answers its path.
    std::string Write(const std::string &name, const std::string &bytes) const;
    static std::string Read(const std::string &path);

private:
    std::string fPath;
};
