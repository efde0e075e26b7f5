#pragma once
// BDirectory: a folder and its entries, listed in the order the file system gives them.
//
// The listing leaves out "." and "..". GetNextEntry and GetNextRef share one position; Rewind
// goes back to the first entry; CountEntries counts from the start and rewinds. A BDirectory
// belongs to one thread at a time.

#include <dirent.h>

#include "kit/storage/Node.h"

class BEntry;
class BFile;

class BDirectory : public BNode {
public:
    BDirectory();
    explicit BDirectory(const entry_ref *ref);
    explicit BDirectory(const BEntry *entry);
    explicit BDirectory(const char *path);
    ~BDirectory() override;

    status_t SetTo(const entry_ref *ref);
    status_t SetTo(const BEntry *entry);
    status_t SetTo(const char *path);
    void Unset() override;

    // B_ENTRY_NOT_FOUND after the last entry.
    status_t GetNextEntry(BEntry *entry, bool traverse = false);
    status_t GetNextRef(entry_ref *ref);
    status_t Rewind();
    int32 CountEntries();

    // The folder's own entry.
    status_t GetEntry(BEntry *entry) const;
    // Whether a path (relative to this folder, or absolute) names an existing node of one of the
    // kinds given (B_FILE_NODE, B_DIRECTORY_NODE, B_SYMLINK_NODE, B_ANY_NODE).
    bool Contains(const char *path, int32 nodeFlags = B_ANY_NODE) const;
    bool Contains(const BEntry *entry, int32 nodeFlags = B_ANY_NODE) const;
    // Creates (or, unless failIfExists, opens and keeps) a file at path relative to this folder and
    // opens it read-write in file (when given). B_FILE_EXISTS with failIfExists.
    status_t CreateFile(const char *path, BFile *file, bool failIfExists = false);
    status_t CreateDirectory(const char *path, BDirectory *dir);

    // An absolute path for path relative to this folder.
    std::string Resolve(const char *path) const;

private:
    DIR *fDir = nullptr;
};
