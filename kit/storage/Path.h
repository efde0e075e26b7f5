#pragma once
// BPath: an absolute path, split into its folder and its leaf on request.
//
// Paths are absolute (relative ones are taken against the working directory) and folded
// lexically: repeated slashes, "." elements and ".." elements are removed. Symbolic links are
// resolved only when SetTo is asked to normalise, or when the path comes from an entry_ref.

#include <string>

#include "kit/storage/EntryRef.h"
#include "kit/support/SupportDefs.h"

class BEntry;

class BPath {
public:
    BPath();
    BPath(const char *path, const char *leaf = nullptr, bool normalize = false);
    explicit BPath(const entry_ref *ref);
    explicit BPath(const BEntry *entry);
    BPath(const BPath &other) = default;
    BPath &operator=(const BPath &other) = default;
    ~BPath();

    // leaf: appended to path when given (it may not be absolute).
    status_t SetTo(const char *path, const char *leaf = nullptr, bool normalize = false);
    status_t SetTo(const entry_ref *ref);
    status_t SetTo(const BEntry *entry);
    void Unset();
    status_t InitCheck() const { return fStatus; }

    // The whole path; NULL when not initialised.
    const char *Path() const;
    // The last element ("" for "/"); NULL when not initialised.
    const char *Leaf() const;
    // The containing folder; B_ENTRY_NOT_FOUND for "/".
    status_t GetParent(BPath *parent) const;
    // Appends a relative path.
    status_t Append(const char *path, bool normalize = false);

    bool operator==(const BPath &other) const;
    bool operator!=(const BPath &other) const { return !(*this == other); }
    bool operator==(const char *path) const;

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};
