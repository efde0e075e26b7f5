#include "kit/storage/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/storage/Directory.h"
#include "kit/storage/Entry.h"

namespace {

// Repeats one read or write step until size bytes have moved, the step moves nothing (end of
// file) or it fails; a step interrupted by a signal is retried. A failure after some bytes
// have moved returns the count so far, as a short transfer. step(done) moves the bytes that
// start done bytes into the transfer.
template <typename Step>
ssize_t TransferAll(size_t size, Step step)
{
    size_t done = 0;
    while (done < size) {
        ssize_t moved = step(done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return done > 0 ? static_cast<ssize_t>(done) : status_from_errno(errno);
        if (moved == 0)
            break;
        done += static_cast<size_t>(moved);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

BFile::BFile() = default;

BFile::BFile(const entry_ref *ref, uint32 openMode)
{
    SetTo(ref, openMode);
}

BFile::BFile(const BEntry *entry, uint32 openMode)
{
    SetTo(entry, openMode);
}

BFile::BFile(const char *path, uint32 openMode)
{
    SetTo(path, openMode);
}

BFile::BFile(const BDirectory *dir, const char *path, uint32 openMode)
{
    SetTo(dir, path, openMode);
}

BFile::~BFile()
{
    BFile::Unset();
}

void BFile::Unset()
{
    BNode::Unset();
    fMode = 0;
}

status_t BFile::SetTo(const entry_ref *ref, uint32 openMode)
{
    if (ref == nullptr || ref->IsEmpty()) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(ref->Path().c_str(), openMode);
}

status_t BFile::SetTo(const BEntry *entry, uint32 openMode)
{
    entry_ref ref;
    if (entry == nullptr || entry->GetRef(&ref) != B_OK) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(&ref, openMode);
}

status_t BFile::SetTo(const BDirectory *dir, const char *path, uint32 openMode)
{
    if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(dir->Resolve(path).c_str(), openMode);
}

status_t BFile::SetTo(const char *path, uint32 openMode)
{
    const uint32 known = B_ACCESS_MODE_MASK | B_CREATE_FILE | B_ERASE_FILE | B_FAIL_IF_EXISTS |
                         B_OPEN_AT_END;
    if ((openMode & ~known) != 0 || (openMode & B_ACCESS_MODE_MASK) == O_ACCMODE) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    // Only a regular file is opened at all: opening a device may act on it by itself (a serial
    // line resets what hangs on it, a tape rewinds), a FIFO opened without O_NONBLOCK would wait
    // for a writer, and a folder can be "opened" read-only by open(2). An exclusive create never
    // opens an existing node, and open(2) answers "exists" for it.
    struct stat st;
    bool exclusive = (openMode & (B_CREATE_FILE | B_FAIL_IF_EXISTS)) ==
                     (B_CREATE_FILE | B_FAIL_IF_EXISTS);
    if (!exclusive && path != nullptr && path[0] != '\0' && stat(path, &st) == 0 &&
        !S_ISREG(st.st_mode)) {
        Unset();
        return fStatus = S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY : B_BAD_TYPE;
    }
    // The node may have been swapped since: it is checked again once open, without blocking.
    status_t status = OpenNode(path, static_cast<int>(openMode));
    if (status != B_OK)
        return status;
    if (fPathOnly || fstat(fFd, &st) != 0) {
        status = fPathOnly ? B_PERMISSION_DENIED : status_from_errno(errno);
        Unset();
        return fStatus = status;
    }
    if (!S_ISREG(st.st_mode)) {
        status = S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY : B_BAD_TYPE;
        Unset();
        return fStatus = status;
    }
    fMode = openMode;
    return B_OK;
}

bool BFile::IsReadable() const
{
    uint32 access = fMode & B_ACCESS_MODE_MASK;
    return fStatus == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
    uint32 access = fMode & B_ACCESS_MODE_MASK;
    return fStatus == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void *buffer, size_t size)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (buffer == nullptr && size > 0)
        return B_BAD_VALUE;
    return TransferAll(size, [&](size_t done) {
        return read(fFd, static_cast<char *>(buffer) + done, size - done);
    });
}

ssize_t BFile::Write(const void *buffer, size_t size)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (buffer == nullptr && size > 0)
        return B_BAD_VALUE;
    return TransferAll(size, [&](size_t done) {
        return write(fFd, static_cast<const char *>(buffer) + done, size - done);
    });
}

ssize_t BFile::ReadAt(off_t position, void *buffer, size_t size)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    return TransferAll(size, [&](size_t done) {
        return pread(fFd, static_cast<char *>(buffer) + done, size - done,
                     position + static_cast<off_t>(done));
    });
}

ssize_t BFile::WriteAt(off_t position, const void *buffer, size_t size)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    // With B_OPEN_AT_END every write goes to the end, whatever position is given (as the OS
    // does for pwrite on a file opened for appending).
    return TransferAll(size, [&](size_t done) {
        return pwrite(fFd, static_cast<const char *>(buffer) + done, size - done,
                      position + static_cast<off_t>(done));
    });
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
        return B_BAD_VALUE;
    off_t result = lseek(fFd, position, static_cast<int>(seekMode));
    return result < 0 ? status_from_errno(errno) : result;
}

off_t BFile::Position() const
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    off_t result = lseek(fFd, 0, SEEK_CUR);
    return result < 0 ? status_from_errno(errno) : result;
}

status_t BFile::SetSize(off_t size)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (size < 0)
        return B_BAD_VALUE;
    int result;
    do {
        result = ftruncate(fFd, size);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t *size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return B_NO_INIT;
    struct stat st;
    if (fstat(fFd, &st) != 0)
        return status_from_errno(errno);
    *size = st.st_size;
    return B_OK;
}

status_t BFile::Sync()
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    return fsync(fFd) == 0 ? B_OK : status_from_errno(errno);
}
