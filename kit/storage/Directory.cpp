/*
 * Opens a folder and lists, counts, looks up and creates what is in it. The SetTo forms for a ref
 * or an entry come down to the path form, which opens the node through BNode and then a second
 * descriptor for fDir, the stream that holds the reading position. The methods that list, look up
 * or create return early unless fStatus is B_OK, so SetTo must succeed first. Paths given to the
 * lookup and creation methods pass through Resolve, which places relative ones under fPath.
 */
#include "kit/storage/Directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/storage/Entry.h"
#include "kit/storage/File.h"

BDirectory::BDirectory() = default;

BDirectory::BDirectory(const entry_ref *ref)
{
    SetTo(ref);
}

BDirectory::BDirectory(const BEntry *entry)
{
    SetTo(entry);
}

BDirectory::BDirectory(const char *path)
{
    SetTo(path);
}

BDirectory::~BDirectory()
{
    // Named with its class because a destructor does not dispatch to a derived class's override.
    BDirectory::Unset();
}

void BDirectory::Unset()
{
    // closedir also closes the descriptor that fdopendir took over. Setting fDir to null
    // afterwards lets Unset run again without a second close.
    if (fDir != nullptr)
        closedir(fDir);
    fDir = nullptr;
    BNode::Unset();
}

status_t BDirectory::SetTo(const entry_ref *ref)
{
    if (ref == nullptr || ref->IsEmpty()) {
        Unset();
        // Stored after Unset, so this error is what remains whatever Unset leaves in fStatus.
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(ref->Path().c_str());
}

status_t BDirectory::SetTo(const BEntry *entry)
{
    entry_ref ref;
    if (entry == nullptr || entry->GetRef(&ref) != B_OK) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(&ref);
}

status_t BDirectory::SetTo(const char *path)
{
    // The old folder is let go first, so a failed SetTo does not leave the object on it.
    Unset();
    status_t status = OpenNode(path, O_RDONLY | O_DIRECTORY);
    if (status != B_OK)
        return status;
    if (fPathOnly) {
        Unset();
        return fStatus = B_PERMISSION_DENIED;
    }
    // The listing reads its own descriptor, so it does not share a position with fFd.
    int listing = openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success fDir owns the descriptor; if fdopendir fails it is still ours and is closed
    // below.
    if (listing < 0 || (fDir = fdopendir(listing)) == nullptr) {
        // errno is read before close and Unset, which may overwrite it.
        status = status_from_errno(errno);
        if (listing >= 0)
            close(listing);
        Unset();
        return fStatus = status;
    }
    return B_OK;
}

status_t BDirectory::GetNextRef(entry_ref *ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return B_NO_INIT;
    for (;;) {
        // readdir returns null both at the end and on an error. Only errno tells them apart, and
        // it is not cleared on success.
        errno = 0;
        struct dirent *item = readdir(fDir);
        if (item == nullptr)
            return errno != 0 ? status_from_errno(errno) : B_ENTRY_NOT_FOUND;
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        *ref = entry_ref(fPath.c_str(), item->d_name);
        return B_OK;
    }
}

status_t BDirectory::GetNextEntry(BEntry *entry, bool traverse)
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    entry_ref ref;
    status_t status = GetNextRef(&ref);
    if (status != B_OK)
        return status;
    // The position has already moved on, so if this fails the next call continues with the
    // following entry.
    return entry->SetTo(&ref, traverse);
}

status_t BDirectory::Rewind()
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    rewinddir(fDir);
    return B_OK;
}

int32 BDirectory::CountEntries()
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    rewinddir(fDir);
    int32 count = 0;
    entry_ref ref;
    while (GetNextRef(&ref) == B_OK)
        count++;
    // Leaves the listing at its start, so a caller halfway through a listing begins again.
    rewinddir(fDir);
    return count;
}

status_t BDirectory::GetEntry(BEntry *entry) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return B_NO_INIT;
    return entry->SetTo(fPath.c_str());
}

std::string BDirectory::Resolve(const char *path) const
{
    if (path != nullptr && path[0] == '/')
        return path;
    // In "/home/u", "docs" gives "/home/u/docs"; a null path gives "/home/u/".
    return fPath + "/" + (path != nullptr ? path : "");
}

bool BDirectory::Contains(const char *path, int32 nodeFlags) const
{
    if (fStatus != B_OK || path == nullptr || path[0] == '\0')
        return false;
    struct stat st;
    // lstat does not follow links, so a symlink counts as B_SYMLINK_NODE even when it points to a
    // folder or to nothing.
    if (lstat(Resolve(path).c_str(), &st) != 0)
        return false;
    int32 kind = 0;
    if (S_ISREG(st.st_mode))
        kind = B_FILE_NODE;
    else if (S_ISDIR(st.st_mode))
        kind = B_DIRECTORY_NODE;
    else if (S_ISLNK(st.st_mode))
        kind = B_SYMLINK_NODE;
    // Other nodes (FIFOs, devices, sockets) count only for B_ANY_NODE.
    return nodeFlags == B_ANY_NODE || (kind & nodeFlags) != 0;
}

bool BDirectory::Contains(const BEntry *entry, int32 nodeFlags) const
{
    entry_ref ref;
    if (fStatus != B_OK || entry == nullptr || entry->GetRef(&ref) != B_OK)
        return false;
    // A matching prefix is not enough: for "/home/user", the path "/home/username/x" matches but
    // goes on with "n" instead of a slash. The length test rules out the folder itself, and "/"
    // needs neither test.
    std::string full = ref.Path();
    // Only entries inside this folder, at any depth.
    if (full.compare(0, fPath.size(), fPath) != 0 ||
        (fPath != "/" && (full.size() <= fPath.size() || full[fPath.size()] != '/')))
        return false;
    return Contains(full.c_str(), nodeFlags);
}

status_t BDirectory::CreateFile(const char *path, BFile *file, bool failIfExists)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    uint32 mode = B_READ_WRITE | B_CREATE_FILE | (failIfExists ? uint32(B_FAIL_IF_EXISTS) : 0u);
    // Stands in when the caller wants no BFile; the file is still created, and this object goes
    // away on return.
    BFile local;
    BFile *target = file != nullptr ? file : &local;
    return target->SetTo(Resolve(path).c_str(), mode);
}

status_t BDirectory::CreateDirectory(const char *path, BDirectory *dir)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    std::string full = Resolve(path);
    // Makes one level only and fails if the name exists. The process's umask narrows the 0777.
    if (mkdir(full.c_str(), 0777) != 0)
        return status_from_errno(errno);
    // An error from SetTo is returned although the folder has been created by then.
    return dir != nullptr ? dir->SetTo(full.c_str()) : B_OK;
}
