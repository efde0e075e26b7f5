#pragma once
// entry_ref names an entry of the file system by its folder and its leaf name, whether or not
// the entry exists. An empty ref (both parts empty) stands for "no file".
//
// The folder is an absolute path. Two refs are equal when they name the same entry: the folders
// are compared after normalisation (symbolic links resolved with realpath where the folder
// exists, "." and ".." folded lexically where it does not), and a leaf of "." names the folder
// itself, so "/a/b" + "." equals "/a" + "b".

#include <string>

#include "kit/support/SupportDefs.h"

struct entry_ref {
    entry_ref() = default;
    // folder: an absolute path of the containing folder; leaf: the entry's name (may be ".").
    entry_ref(const char *folder, const char *leaf);

    // The leaf may not hold a '/'; "" is allowed (for an empty ref). B_BAD_VALUE otherwise.
    status_t set_name(const char *leaf);
    bool IsEmpty() const { return directory.empty() && name.empty(); }

    // The absolute path this ref names ("" for an empty ref), folder normalised, a leaf of "."
    // or ".." folded into the folder.
    std::string Path() const;

    bool operator==(const entry_ref &other) const;
    bool operator!=(const entry_ref &other) const { return !(*this == other); }

    std::string directory;  // absolute path of the containing folder
    std::string name;       // the leaf name
};

namespace kit_private {
// The absolute form of a path: relative paths are taken against the working directory, the
// longest existing prefix is resolved with realpath, the rest is folded lexically ("." dropped,
// ".." removes the previous element, repeated slashes collapse). "" stays "".
std::string normalize_path(const std::string &path);
// Lexical folding only, of an absolute path.
std::string fold_path(const std::string &path);
}  // namespace kit_private
