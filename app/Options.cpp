#include "app/Options.h"

#include <cstring>

OndleOptions ParseOndleOptions(int argc, const char *const *argv)
{
    OndleOptions options;
    bool optionsEnd = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i] != nullptr ? argv[i] : "";
        if (optionsEnd || arg[0] != '-' || strcmp(arg, "-") == 0) {
            options.files.push_back(arg);
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            options.action = OndleOptions::kHelp;
            return options;
        } else if (strcmp(arg, "--version") == 0) {
            options.action = OndleOptions::kVersion;
            return options;
        } else {
            options.action = OndleOptions::kError;
            options.error = std::string("unknown option '") + arg + "'";
            return options;
        }
    }
    return options;
}

const char *OndleUsage()
{
    return "Usage: ondle [--help] [--version] [--] [FILE...]\n"
           "Opens each FILE in the Ondle editor; the first is shown in a window, the others\n"
           "are in its Doc List menu. With no FILE, one window opens on a new shell document.\n"
           "  -h, --help    show this text and exit\n"
           "  --version     show the version and exit\n"
           "  --            the arguments after it are files, even when they start with '-'\n";
}

const char *OndleVersion()
{
    return "ondle 1.0";
}
