#pragma once
// Helpers of shell mode that need no document: the environment handed to a hired terminal and the
// completion report of a shell command.
//
// evilpath is process-wide: it is computed from the first "PATH=.:" entry seen, once per run (any
// thread may be first; the computation is guarded), and kept until the program ends.

#include "kit/support/SupportDefs.h"

#include <string>
#include <vector>

// The entry with the leading "." element removed together with its separator, so that no empty
// element (which would also mean the current folder) is left: "PATH=.:/usr/bin" gives
// "PATH=/usr/bin". An entry not beginning with "PATH=.:" comes back unchanged.
std::string StripDotFromPath(const std::string &entry);

// The rewritten PATH entry for hired terminals, made from the first entry of env that begins with
// "PATH=.:" the first time it is asked for; empty when no such entry has been seen yet.
const std::string &evilpath(const char *const *env);

// The environment of a hired terminal: a copy of env in which every entry beginning with "PATH=.:"
// is replaced by evilpath, followed by "FOLDER_PATH=<folder>" when folder is not null.
std::vector<std::string> TermHireEnvironment(const char *const *env, const char *folder);

// The report written after a command's output ends, from its wait status: "  Execution Complete.\n"
// for exit status 0; otherwise "  Return Code=%d" with the code, then "(0x%x)" when the code is above
// 9, then "\n". A command ended by a signal reports 128 plus the signal number. *failed tells whether
// the report stands for a failure (the caller beeps).
std::string ShellReport(int waitStatus, bool *failed);
// The same report from the command's code: its exit status, or 128 plus the ending signal.
std::string ShellReportForCode(int code, bool *failed);
