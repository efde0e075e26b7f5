#pragma once
// Open by suffix: the files of a document's folder that share its name up to the last dot
// (main.cpp, main.h) are visited in turn, in the folder's own order, leaving out object and
// symbol files (a rest of "o" or "xSYM" after the stem).

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

// The length of the stem of name, up to and including its last '.'; 0 when the name has no
// '.', or only one at its very start.
int32 SuffixStem(const char *name);

struct SuffixEntry {
    std::string name;
    bool folder;
};

// The entry to open after self among entries (in directory order): the first candidate after
// self's own entry, else the first candidate of all (the scan wraps). -1 when self's entry is
// not among them, when its name has no stem, or when nothing is a candidate.
int32 SuffixChoice(const std::vector<SuffixEntry> &entries, const char *self);
