#pragma once
// BApplication: the program's main looper, run on the thread that calls Run (normally main's).
//
// Threads. Run() delivers, on the calling thread and in this order: B_ARGV_RECEIVED (when the
// command line has arguments beyond the program name) as ArgvReceived, the messages posted before
// Run, B_READY_TO_RUN as ReadyToRun, then everything posted later; B_REFS_RECEIVED goes to
// RefsReceived, B_ABOUT_REQUESTED to AboutRequested, B_QUIT_REQUESTED to QuitRequested. Run
// returns once the application quits. Everything else is as for BLooper.
//
// Ownership. Unlike other loopers, the application is never deleted by its loop: whoever made it
// (main) deletes it after Run returns. There is one application at a time, reachable as be_app
// (and be_app_messenger) from its construction to its destruction.
//
// Other processes. While Run runs, an application with a valid signature listens for messages
// sent to that signature by other programs (RemoteListener.h); they arrive in its queue.

#include <memory>
#include <string>
#include <vector>

#include "kit/app/AppInfo.h"
#include "kit/app/Looper.h"
#include "kit/app/Messenger.h"

class BCursor;
class BWindow;
namespace kit_private { class RemoteListener; }

class BApplication : public BLooper {
public:
    // signature: "application/..."; any other form makes InitCheck answer B_BAD_VALUE.
    explicit BApplication(const char *signature);
    ~BApplication() override;

    status_t InitCheck() const { return fInitStatus; }

    // Runs the loop on the calling thread until the application quits; answers that thread.
    thread_id Run() override;
    // Ends Run after the current message; from another thread, also gives up the caller's locks
    // on the application. Never deletes the application.
    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage *message, BHandler *handler) override;

    virtual void ArgvReceived(int32 argc, char **argv);
    virtual void RefsReceived(BMessage *message);
    virtual void ReadyToRun();
    virtual void AboutRequested();

    // The program's own file, process, loop thread and signature.
    status_t GetAppInfo(app_info *info) const;
    const char *Signature() const { return fSignature.c_str(); }

    // The mouse cursor of every window of the program: B_HAND_CURSOR, B_I_BEAM_CURSOR, other
    // 68-byte cursor data, or a BCursor (kit/interface/Cursor.h). Any thread; the display server
    // applies it soon after (with a BCursor and sync, SetCursor returns once it has).
    void SetCursor(const void *cursor);
    void SetCursor(const BCursor *cursor, bool sync = true);
    void HideCursor();
    void ShowCursor();
    // Hides the cursor until the mouse moves.
    void ObscureCursor();
    bool IsCursorHidden() const;

    // The program's windows in the order they were made (each from its construction to its
    // deletion). The pointer is only safe to use while the window's lock is held or the caller
    // knows the window is alive. Any thread.
    int32 CountWindows() const;
    BWindow *WindowAt(int32 index) const;

    // Replaces the command line that Run delivers (by default the process's own, read from the
    // OS); argv[0] is the program. Call before Run.
    void SetCommandLine(int argc, const char *const *argv);

private:
    std::string fSignature;
    std::vector<std::string> fArgs;
    status_t fInitStatus = B_OK;
    std::unique_ptr<kit_private::RemoteListener> fListener;  // while Run runs
};

extern BApplication *be_app;
extern BMessenger be_app_messenger;
