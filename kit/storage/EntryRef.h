#pragma once
// entry_ref names an entry of the file system by its folder and its leaf name, whether or not
// the entry exists. An empty ref (both parts empty) stands for "no file".
//
// The folder is kept as an absolute path with symbolic links of the folder resolved where the
// folder exists, so two refs naming the same entry compare equal however they were formed.

#include <string>

#include "kit/support/SupportDefs.h"

struct entry_ref {
    entry_ref() = default;
    // folder: an absolute path of the containing folder; leaf: the entry's name (may be ".").
    entry_ref(const char *folder, const char *leaf);

    status_t set_name(const char *leaf);
    bool IsEmpty() const { return directory.empty() && name.empty(); }

    bool operator==(const entry_ref &other) const;
    bool operator!=(const entry_ref &other) const { return !(*this == other); }

    std::string directory;  // absolute path of the containing folder
    std::string name;       // the leaf name
};
