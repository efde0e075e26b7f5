#pragma once
// TApp: the keyboard relay's application object, and its terminal watcher.
//
// Two threads. The application's message loop (main's thread) only answers quit requests. The
// watcher ("TermWatch") owns the terminal: it sets it up, reads it a byte at a time, turns the
// bytes into relay messages (KeyParser) and sends them to the editor (EditorLink), one at a
// time and in order. They share only stop (either may set it; the watcher reads it once per
// byte) and the watcher's thread id, which is written before the watcher runs. A quit request
// wakes a watcher blocked in a read or a send through the relay's wake-up pipe (Terminal.h).

#include <atomic>

#include "kit/app/Application.h"

inline constexpr const char *KROO_SIGNATURE = "application/x-vnd.mivo-KROO";
inline constexpr const char *ONDLE_SIGNATURE = "application/x-vnd.mivo-ONDLE";

class TApp : public BApplication {
public:
    // Starts the watcher.
    TApp();
    ~TApp() override;

    // Ends the watcher, waits for it, and agrees.
    bool QuitRequested() override;

    // The terminal loop; answers 0.
    int32 Watcher();

    static void ShowHelp();

private:
    static status_t Caller(void *);

    thread_id watcher = -1;
    std::atomic<int32> stop{0};
};
