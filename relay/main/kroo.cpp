// kroo: the keyboard relay. Run in a terminal, it puts the terminal into raw mode and relays
// every key typed there to the running editor (ondle), found by its application signature.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "relay/TApp.h"
#include "relay/Terminal.h"

int main()
{
    if (!isatty(STDIN_FILENO)) {
        fputs("kroo: standard input is not a terminal (run kroo in a terminal)\n", stderr);
        return 2;
    }
    // The relay's texts are read by people and by scripts alike: a line goes out whole.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    atexit(RestoreTIO);
    InstallRelaySignals();

    TApp *app = new TApp();
    app->Run();
    delete app;

    switch (int signal = CaughtSignal()) {
    case 0:
        return 0;
    case SIGINT:
        printf("^C detected (%x)\n", signal);
        fflush(stdout);
        return 255;  // exit status -1; the exit handler restores the terminal
    default:
        // Ended by the signal, as the one who sent it expects, with the terminal restored first.
        RestoreTIO();
        fflush(stdout);
        ::signal(signal, SIG_DFL);
        raise(signal);
        return 128 + signal;
    }
}
