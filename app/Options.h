#pragma once
// The command line of ondle: files to open, and the few options that answer and exit.

#include <string>
#include <vector>

struct OndleOptions {
    enum Action { kRun, kHelp, kVersion, kError } action = kRun;
    std::vector<std::string> files;  // in the order given
    std::string error;               // kError: what was wrong
};

// "--help" (or "-h") and "--version" answer and exit; "--" ends the options, so that a file
// whose name starts with '-' can be named; "-" alone is a file name; anything else that starts
// with '-' is an unknown option.
OndleOptions ParseOndleOptions(int argc, const char *const *argv);
// The text "--help" prints.
const char *OndleUsage();
// The text "--version" prints, without the line end.
const char *OndleVersion();
