#pragma once
// BFile: a regular file opened for reading and/or writing.
//
// Only regular files open: a folder answers B_IS_A_DIRECTORY and a FIFO, socket or device
// B_BAD_TYPE from InitCheck, without being opened (opening a device can act on it), so none of
// them can be read as a document; a node swapped in between the check and the open is refused
// after a non-blocking open, before any read. Read and Write carry on through
// interrupted and short transfers; a Write that stops early (a full disk) answers the number of
// bytes it did write, so a caller comparing that with its request sees the failure, and a
// negative status when nothing was written. Errors are the status_from_errno codes.
//
// A BFile belongs to one thread at a time.

#include <sys/types.h>

#include "kit/storage/Node.h"
#include "kit/storage/StorageDefs.h"

class BDirectory;
class BEntry;

class BFile : public BNode {
public:
    BFile();
    // openMode: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, with B_CREATE_FILE, B_ERASE_FILE,
    // B_FAIL_IF_EXISTS, B_OPEN_AT_END as wanted. New files get mode 0666 less the umask.
    BFile(const entry_ref *ref, uint32 openMode);
    BFile(const BEntry *entry, uint32 openMode);
    BFile(const char *path, uint32 openMode);
    // A path relative to the folder.
    BFile(const BDirectory *dir, const char *path, uint32 openMode);
    ~BFile() override;

    status_t SetTo(const entry_ref *ref, uint32 openMode);
    status_t SetTo(const BEntry *entry, uint32 openMode);
    status_t SetTo(const char *path, uint32 openMode);
    status_t SetTo(const BDirectory *dir, const char *path, uint32 openMode);
    void Unset() override;

    bool IsReadable() const;
    bool IsWritable() const;

    // At the current position, which advances.
    ssize_t Read(void *buffer, size_t size);
    ssize_t Write(const void *buffer, size_t size);
    // At a given position; the current position is unchanged.
    ssize_t ReadAt(off_t position, void *buffer, size_t size);
    ssize_t WriteAt(off_t position, const void *buffer, size_t size);
    // seekMode: SEEK_SET, SEEK_CUR or SEEK_END. Answers the new position or a negative status.
    off_t Seek(off_t position, uint32 seekMode);
    off_t Position() const;
    status_t SetSize(off_t size);
    status_t GetSize(off_t *size) const;
    // Writes the file's data through to the disk.
    status_t Sync();

private:
    uint32 fMode = 0;
};
