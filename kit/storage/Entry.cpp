/*
 * Turns a path or ref into a folder and leaf pair, then queries, renames or removes what that pair
 * names. Both forms of SetTo end in the one taking a path, the only place that sets fStatus to
 * B_OK, and it does so once the folder is known to exist. The other methods test that status
 * before they use fRef. The type queries ask the file system anew on each call, so nothing about
 * the leaf is cached.
 */
#include "kit/storage/Entry.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/storage/Directory.h"
#include "kit/storage/Path.h"

namespace {

// Splits an absolute, folded path into its folder and leaf; "/" is "/" and ".".
entry_ref split_ref(const std::string &path)
{
    if (path == "/" || path.empty())
        return entry_ref("/", ".");
    size_t slash = path.rfind('/');
    // A slash at index 0 would give an empty folder, so "/a" becomes "/" and "a", while "/a/b"
    // becomes "/a" and "b".
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    return entry_ref(folder.c_str(), path.substr(slash + 1).c_str());
}

}  // namespace

status_t get_ref_for_path(const char *path, entry_ref *ref)
{
    if (path == nullptr || path[0] == '\0' || ref == nullptr)
        return B_BAD_VALUE;
    std::string text = path;
    // The leaf is kept as named (a symbolic link stays the link); only its folder is resolved.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    size_t slash = text.rfind('/');
    std::string leaf = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
    if (text == "/")
        folder = "/", leaf = ".";
    std::string full = kit_private::normalize_path(folder);
    // These leaves name a folder, so they are folded and the result split again: "/a/b/." gives
    // "/a" and "b". For ".." the folder's links are already resolved, so the parent taken is that
    // of a link's target.
    if (leaf == "." || leaf == "..") {
        if (leaf == "..")
            full = kit_private::normalize_path(full + "/..");
        *ref = split_ref(full);
        return B_OK;
    }
    *ref = entry_ref(full.c_str(), leaf.c_str());
    return B_OK;
}

BEntry::BEntry() = default;

BEntry::BEntry(const entry_ref *ref, bool traverse)
{
    SetTo(ref, traverse);
}

BEntry::BEntry(const char *path, bool traverse)
{
    SetTo(path, traverse);
}

BEntry::~BEntry() = default;

void BEntry::Unset()
{
    fRef = entry_ref();
    fStatus = B_NO_INIT;
}

status_t BEntry::SetTo(const entry_ref *ref, bool traverse)
{
    Unset();
    if (ref == nullptr || ref->IsEmpty() || ref->name.empty() ||
        ref->name.find('/') != std::string::npos)
        return fStatus = B_BAD_VALUE;
    // Going through Path() turns a leaf of "." into the folder's own entry before the path is
    // split again.
    return SetTo(ref->Path().c_str(), traverse);
}

status_t BEntry::SetTo(const char *path, bool traverse)
{
    Unset();
    entry_ref ref;
    status_t status = get_ref_for_path(path, &ref);
    if (status != B_OK)
        return fStatus = status;
    if (traverse) {
        char resolved[PATH_MAX];
        struct stat st;
        std::string full = ref.Path();
        // A missing or ordinary leaf skips this step and stays as named. A link whose target is
        // missing makes realpath fail, so a traversing SetTo fails too.
        if (lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (realpath(full.c_str(), resolved) == nullptr)
                return fStatus = status_from_errno(errno);
            ref = split_ref(resolved);
        }
    }
    struct stat folder;
    // Only the folder has to exist; a missing leaf is accepted, which lets an entry name a file
    // yet to be created.
    if (stat(ref.directory.c_str(), &folder) != 0)
        return fStatus = status_from_errno(errno);
    if (!S_ISDIR(folder.st_mode))
        return fStatus = B_NOT_A_DIRECTORY;
    // Assigned after the last check, so a failed SetTo leaves the empty ref from Unset().
    fRef = ref;
    return fStatus = B_OK;
}

bool BEntry::Exists() const
{
    struct stat st;
    // lstat does not follow the leaf, so a link with a missing target still exists here.
    return fStatus == B_OK && lstat(FullPath().c_str(), &st) == 0;
}

bool BEntry::IsFile() const
{
    struct stat st;
    return fStatus == B_OK && lstat(FullPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool BEntry::IsDirectory() const
{
    struct stat st;
    return fStatus == B_OK && lstat(FullPath().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool BEntry::IsSymLink() const
{
    struct stat st;
    return fStatus == B_OK && lstat(FullPath().c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

status_t BEntry::GetRef(entry_ref *ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    *ref = fRef;
    return B_OK;
}

status_t BEntry::GetPath(BPath *path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return path->SetTo(FullPath().c_str());
}

status_t BEntry::GetName(char *name) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The root is held with the leaf ".", which is shown as "/". A longer name is cut to fit
    // B_FILE_NAME_LENGTH, terminator included.
    std::string leaf = fRef.name == "." ? "/" : fRef.name;
    snprintf(name, B_FILE_NAME_LENGTH, "%s", leaf.c_str());
    return B_OK;
}

status_t BEntry::GetParent(BEntry *parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (FullPath() == "/")
        return B_ENTRY_NOT_FOUND;
    return parent->SetTo(fRef.directory.c_str());
}

status_t BEntry::GetParent(BDirectory *parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    BEntry entry;
    status_t status = GetParent(&entry);
    if (status != B_OK)
        return status;
    return parent->SetTo(&entry);
}

status_t BEntry::Rename(const char *path, bool clobber)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    // From folder "/a", "b" means "/a/b" and "../b" means "/b". The destination's InitCheck then
    // refuses a target whose folder does not exist.
    std::string target = path[0] == '/' ? std::string(path) : fRef.directory + "/" + path;
    BEntry destination(target.c_str());
    if (destination.InitCheck() != B_OK)
        return destination.InitCheck();
    std::string from = FullPath(), to = destination.FullPath();
    if (!clobber) {
        // RENAME_NOREPLACE refuses atomically; file systems without it fall back to a check.
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            // These two codes can mean that the flag is not supported; others, such as EEXIST for
            // a taken name, are final. EINVAL also comes from moving a folder into itself, and the
            // plain rename then fails the same way.
            if (errno != EINVAL && errno != ENOSYS)
                return status_from_errno(errno);
            struct stat st;
            if (lstat(to.c_str(), &st) == 0)
                return B_FILE_EXISTS;
            if (rename(from.c_str(), to.c_str()) != 0)
                return status_from_errno(errno);
        }
    } else if (rename(from.c_str(), to.c_str()) != 0) {
        return status_from_errno(errno);
    }
    // Reached only after a successful move, so a failed rename leaves the entry naming its old
    // place.
    fRef = destination.fRef;
    return B_OK;
}

status_t BEntry::Remove()
{
    if (fStatus != B_OK)
        return fStatus;
    std::string full = FullPath();
    // IsDirectory() does not follow links, so a link to a folder is unlinked and its target left
    // alone. rmdir refuses a folder that is not empty.
    if (IsDirectory() ? rmdir(full.c_str()) != 0 : unlink(full.c_str()) != 0)
        return status_from_errno(errno);
    return B_OK;
}

bool BEntry::operator==(const BEntry &other) const
{
    // Two entries without a valid status are equal, whatever their error codes; one valid and one
    // invalid entry differ.
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus != B_OK && other.fStatus != B_OK;
    return fRef == other.fRef;
}
