#include "relay/Terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

int gWake[2] = {-1, -1};
std::atomic<int> gSignal{0};  // lock-free, so the handlers may touch it

// The saved settings; written by the watcher at start, read at exit once it has ended.
termios gSaved;
std::atomic<bool> gSavedValid{false};

void myhandler(int signal)
{
    int saved = errno;
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    WakeRelay();
    errno = saved;
}

}  // namespace

void InstallRelaySignals()
{
    if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0)
        gWake[0] = gWake[1] = -1;
    struct sigaction action = {};
    action.sa_handler = myhandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int RelayWakeFd()
{
    return gWake[0];
}

void WakeRelay()
{
    if (gWake[1] >= 0) {
        char byte = 'w';
        // A full pipe already wakes every waiter.
        ssize_t ignored = write(gWake[1], &byte, 1);
        (void)ignored;
    }
}

int CaughtSignal()
{
    return gSignal.load();
}

bool SaveTIO(termios *copy)
{
    if (!gSavedValid.load()) {
        if (tcgetattr(STDIN_FILENO, &gSaved) != 0)
            return false;
        gSavedValid.store(true);
    }
    if (copy != nullptr)
        *copy = gSaved;
    return true;
}

void RestoreTIO()
{
    if (gSavedValid.exchange(false))
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
}
