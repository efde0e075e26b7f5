/*
 * Starts the terminal watcher on its own thread while the application object is built, and ends it
 * on a quit request or else at destruction. Either way sets stop, wakes the watcher and waits for
 * its thread, then clears the id so that the thread is not waited for twice.
 */
#include "relay/TApp.h"

#include <cstdio>

#include "kit/kernel/OS.h"
#include "relay/Terminal.h"

TApp::TApp() : BApplication(KROO_SIGNATURE)
{
    thread_id thread = spawn_thread(Caller, "TermWatch", B_URGENT_DISPLAY_PRIORITY, nullptr);
    if (thread >= 0) {
        watcher = thread;
        resume_thread(thread);
    }
}

TApp::~TApp()
{
    // A loop that never ran never asked the watcher to end.
    if (watcher >= 0) {
        // Set before the wake, because the woken watcher goes straight back to test stop.
        stop.store(1);
        WakeRelay();
        wait_for_thread(watcher, nullptr);
        watcher = -1;
    }
}

status_t TApp::Caller(void *)
{
    return static_cast<TApp *>(be_app)->Watcher();
}

bool TApp::QuitRequested()
{
    stop.store(1);
    WakeRelay();
    // A thread waiting for itself would never return, so on the watcher's own thread the wait is
    // left to the destructor.
    if (watcher >= 0 && watcher != find_thread(nullptr)) {
        wait_for_thread(watcher, nullptr);
        watcher = -1;
    }
    return true;
}

void TApp::ShowHelp()
{
    static const char *const kHelp[] = {
        "  \"KROO\" - Vantikor for ONDLE\n",
        "Load Ondle first, then Kroo\n",
        "Esc <command> where command is :\n",
        "\ta: Toggle ASCII Output\n",
        "\tq: Quit (Kroo)\n",
        "\ts: Save Current\n",
        "\t!: Activate Destination Window\n",
        "\tw#:  Change to Window # (where #=1..9)\n",
        "\tm/r: Make (Run)\n",
        "\t-/=: Prev/Next Document\n",
        "\tg/h: Find Again/Selection\n",
        "\tx/c/v/k:  Cut/Copy/Paste/Kill\n",
        "\t?: Help (this text)\n",
    };
    for (const char *line : kHelp)
        fputs(line, stdout);
    fflush(stdout);
}
