#pragma once
// The command line of ondle: files to open (each maybe at a line), standard input as a
// document, handing the files to a running editor, and the few options that answer and exit.

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

// One thing to open: a file, or standard input ("-").
struct OndleOpen {
    std::string path;            // as given, with a ":LINE" suffix taken off
    int32 line = 0;              // 1-based line to show; 0 for none
    bool standardInput = false;  // "-": read standard input into a new document
    bool operator==(const OndleOpen &) const = default;
};

struct OndleOptions {
    enum Action { kRun, kHelp, kVersion, kError } action = kRun;
    std::vector<std::string> files;  // the names in the order given ("-" for standard input)
    std::vector<OndleOpen> opens;    // the same, with their lines
    bool remote = false;             // "--remote": hand the files to the newest running editor
    std::string error;               // kError: what was wrong
};

// "--help" (or "-h") and "--version" answer and exit; "--" ends the options, so that a file
// whose name starts with '-' or '+' can be named; "-" alone is standard input; "+LINE" puts the
// next file at that line; "FILE:LINE" (and "FILE:LINE:COLUMN", as compilers write) is FILE at
// LINE unless an entry of that whole name exists; "--remote" hands the files to a running
// editor; anything else that starts with '-' is an unknown option.
OndleOptions ParseOndleOptions(int argc, const char *const *argv);
// The text "--help" prints.
const char *OndleUsage();
// The text "--version" prints, without the line end.
const char *OndleVersion();
// Splits "name:LINE" or "name:LINE:COLUMN" (a trailing ':' allowed) into name and line; false
// when the text does not end so or the line is 0.
bool SplitLineSuffix(const std::string &text, std::string *name, int32 *line);
