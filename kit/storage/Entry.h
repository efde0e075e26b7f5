#pragma once
// BEntry: an entry of the file system (a name in a folder), which need not exist.
//
// An entry is held as a normalised entry_ref: the folder absolute with its symbolic links
// resolved, the leaf as given (a leaf of "." or ".." is folded into the folder, so the ref of a
// folder formed as "its path" + "." becomes the folder's own entry). InitCheck is B_OK when the
// folder exists, whether or not the leaf does. The root folder is "/" with the leaf ".".
//
// get_ref_for_path takes relative paths against the working directory.

#include <string>

#include "kit/storage/EntryRef.h"
#include "kit/storage/StorageDefs.h"
#include "kit/support/SupportDefs.h"

class BDirectory;
class BPath;

// The ref of a path. B_BAD_VALUE for a null or empty path; the entry need not exist.
status_t get_ref_for_path(const char *path, entry_ref *ref);

class BEntry {
public:
    BEntry();
    // traverse: when the entry is a symbolic link, stand for what it points to.
    explicit BEntry(const entry_ref *ref, bool traverse = false);
    explicit BEntry(const char *path, bool traverse = false);
    BEntry(const BEntry &other) = default;
    BEntry &operator=(const BEntry &other) = default;
    ~BEntry();

    status_t SetTo(const entry_ref *ref, bool traverse = false);
    status_t SetTo(const char *path, bool traverse = false);
    void Unset();
    status_t InitCheck() const { return fStatus; }

    bool Exists() const;
    bool IsFile() const;
    bool IsDirectory() const;
    bool IsSymLink() const;

    status_t GetRef(entry_ref *ref) const;
    status_t GetPath(BPath *path) const;
    // name: at least B_FILE_NAME_LENGTH bytes.
    status_t GetName(char *name) const;
    status_t GetParent(BEntry *parent) const;
    status_t GetParent(BDirectory *parent) const;

    // Moves the entry to path (relative paths against the entry's folder); clobber replaces an
    // existing entry there, otherwise B_FILE_EXISTS. The entry then names the new place.
    status_t Rename(const char *path, bool clobber = false);
    // Removes the entry (a file or an empty folder). The entry still names the place.
    status_t Remove();

    bool operator==(const BEntry &other) const;
    bool operator!=(const BEntry &other) const { return !(*this == other); }

private:
    std::string FullPath() const { return fRef.Path(); }

    entry_ref fRef;
    status_t fStatus = B_NO_INIT;
};
