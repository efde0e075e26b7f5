#pragma once
// AlertWindow (kit-private): the window form of BAlert. A modal window with the alert's icon,
// text and buttons; it answers once, through a shared AlertAnswer that the waiting thread
// watches, and then quits.
//
// Threads: the window runs its own loop. The thread waiting for the answer only waits on the
// AlertAnswer (and, when it is a window's thread, draws that window's pending updates between
// waits); it never locks the alert window.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/interface/Alert.h"
#include "kit/interface/Window.h"

namespace kit_private {

struct AlertAnswer {
    std::mutex lock;
    std::condition_variable answered;
    int32 value = -1;
    bool done = false;

    void Give(int32 v);
    // Waits at most timeout; true once answered.
    bool WaitFor(bigtime_t timeout);
};

class AlertView;

class AlertWindow : public BWindow {
public:
    // parent may be null (centred on the screen then).
    AlertWindow(const BAlert &alert, BWindow *parent, std::shared_ptr<AlertAnswer> answer);
    ~AlertWindow() override;

    void Show() override;
    bool QuitRequested() override;
    void MessageReceived(BMessage *message) override;

    // Answers with button index and closes the window (window thread).
    void Choose(int32 index);
    // Where button index lies, in window coordinates (with the window locked).
    BRect ButtonFrame(int32 index) const;

private:
    std::shared_ptr<AlertAnswer> fAnswer;
    AlertView *fView;
    int32 fCancel;
    std::atomic<bool> fChosen{false};
};

// The alert window showing now, or null (tests find it to answer it).
AlertWindow *showing_alert_window();
// Waits until an alert window shows (at most timeout); null when none came.
AlertWindow *wait_for_alert_window(bigtime_t timeout);

}  // namespace kit_private
