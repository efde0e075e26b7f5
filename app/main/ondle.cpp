// ondle: the editor program. Arguments are files to open (FILE:LINE and +LINE FILE at a line,
// "-" for standard input); with none, one window opens on a new shell document. "--remote"
// hands the files to the newest running editor instead. Every call is a program of its own (several may run at once); each listens
// under the editor's signature, so that the keyboard relay finds one.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/OndleApplication.h"
#include "app/Options.h"
#include "app/RemoteOpen.h"
#include "app/TermSignal.h"
#include "document/Journal.h"

namespace {
// How long a running editor may take to take the files handed to it.
constexpr bigtime_t kRemoteWait = 5000000;
}  // namespace

int main(int argc, char **argv)
{
    // The start-up texts are read by people and by scripts alike: a line goes out whole.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    OndleOptions options = ParseOndleOptions(argc, argv);
    switch (options.action) {
    case OndleOptions::kHelp:
        fputs(OndleUsage(), stdout);
        return 0;
    case OndleOptions::kVersion:
        printf("%s\n", OndleVersion());
        return 0;
    case OndleOptions::kError:
        fprintf(stderr, "ondle: %s\n%s", options.error.c_str(), OndleUsage());
        return 2;
    case OndleOptions::kRun:
        break;
    }

    // "--remote" hands the files to the newest running editor and ends here; with none running
    // (or none that answers) this call becomes that editor.
    if (options.remote && HandToRunningEditor(options, kRemoteWait) == B_OK)
        return 0;

    OndleApplication *app = new OndleApplication();
    // The application reads the command line itself (lines, standard input).
    app->SetCommandLine(argc, argv);
    // Modified documents are journaled, so that a crash or a kill loses at most a few seconds;
    // ONDLE_JOURNAL=off runs without (to measure what journaling costs, or on a read-only home).
    const char *journal = getenv("ONDLE_JOURNAL");
    if (journal == nullptr || strcmp(journal, "off") != 0)
        app->EnableJournal(Journal::DefaultFolder());
    // SIGTERM asks, as closing the last window does, rather than dropping unsaved work.
    WatchTermSignal(app);
    app->Run();
    delete app;
    return 0;
}
