// ondle: the editor program. Arguments are files to open; with none, one window opens on a new
// shell document. Every call is a program of its own (several may run at once); each listens
// under the editor's signature, so that the keyboard relay finds one.

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/OndleApplication.h"
#include "app/Options.h"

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

    OndleApplication *app = new OndleApplication();
    std::vector<const char *> args;
    args.push_back(argv[0]);
    for (const std::string &file : options.files)
        args.push_back(file.c_str());
    app->SetCommandLine(static_cast<int>(args.size()), args.data());
    app->Run();
    delete app;
    return 0;
}
