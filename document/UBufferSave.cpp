// Buff: saving safely, and saving into a folder under a new name.
//
// A save never truncates the file it replaces. The text is written to a new file in the same
// folder, flushed and synced; the new file gets the original's permission bits, owner and extended
// attributes (the MIME type among them) and is then renamed over the original, so at every moment
// the file's name holds either the old contents or the new ones. The file is written in place only
// where a new file cannot take its place without loss: the folder does not allow a new file, the
// file has further hard links, or its owner cannot be kept. A symbolic link is followed: its
// target is saved and the link stays; a loop of links, or a chain longer than the system follows,
// is refused as a file that cannot be opened for writing.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/storage/File.h"
#include "store/zr_list.h"

namespace {

enum SaveResult : int32 {
    kSaved,
    kCantOpen,     // the file (or its replacement) could not be opened for writing
    kWriteFailed,  // writing, syncing or renaming failed; the original is untouched
    kUseInPlace,   // a replacement file cannot stand in for the original: write in place
};

std::string JoinPath(const std::string &folder, const std::string &leaf)
{
    if (leaf.empty() || leaf == ".")
        return folder;
    if (!folder.empty() && folder.back() == '/')
        return folder + leaf;
    return folder + "/" + leaf;
}

std::string FolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names: symbolic links are followed (also dangling ones, whose target
// a save creates), as deep as the system itself follows them. A loop, or a longer chain, names no
// file at all: false, and the save must be refused rather than put a file where a link stands.
const int kLinkLimit = 40;

bool FollowLinks(std::string *path)
{
    for (int hops = 0; hops <= kLinkLimit; hops++) {
        struct stat st;
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (hops == kLinkLimit)
            return false;
        char target[PATH_MAX];
        ssize_t n = readlink(path->c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            return false;
        target[n] = 0;
        if (target[0] == '/')
            *path = target;
        else
            *path = JoinPath(FolderOf(*path), target);
    }
    return false;
}

// Copies every extended attribute of the user namespace (the MIME type lives there) from one
// file to another. A file system without them has none to copy.
void CopyUserAttributes(const char *from, int toFd)
{
    ssize_t size = listxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(size);
    size = listxattr(from, names.data(), names.size());
    if (size <= 0)
        return;
    std::vector<char> value;
    for (ssize_t at = 0; at < size; at += strlen(&names[at]) + 1) {
        const char *attr = &names[at];
        if (strncmp(attr, "user.", 5) != 0)
            continue;
        ssize_t length = getxattr(from, attr, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(length > 0 ? length : 1);
        length = getxattr(from, attr, value.data(), value.size());
        if (length >= 0)
            fsetxattr(toFd, attr, value.data(), length, 0);
    }
}

// Creates the file exclusively and opens it for writing. A private file (mode 0600) is made
// without the kit's usual 0666: it takes the original's permission bits only after creation, and
// a reader who opened it meanwhile would keep reading what is written to it later. It is opened
// through its descriptor's /proc link, which names the very file just made; without /proc it is
// made the usual way and then restricted at once.
status_t CreateNew(const std::string &name, bool privately, BFile *file)
{
    if (privately) {
        int fd;
        do {
            fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return status_from_errno(errno);
        status_t status = file->SetTo(("/proc/self/fd/" + std::to_string(fd)).c_str(), B_WRITE_ONLY);
        close(fd);
        if (status == B_OK)
            return B_OK;
        unlink(name.c_str());
    }
    status_t status = file->SetTo(name.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    if (status == B_OK && privately)
        fchmod(file->FileDescriptor(), 0600);
    return status;
}

// Opens a new, empty file for writing beside path, under a name no other entry has. The file is
// created exclusively, so nothing already there (a file, or a link planted under that name) is
// ever opened instead; privately as above. Answers B_OK, or the status of the last attempt.
status_t CreateSibling(const std::string &path, bool privately, BFile *file, std::string *sibling)
{
    static std::atomic<uint32> serial{0};
    std::string folder = FolderOf(path);
    // The sibling's name is the file's with a dot before and a tail after it; a long name is cut
    // so that the sibling's still fits a folder entry (255 bytes).
    std::string leaf = LeafOf(path).substr(0, 200);
    status_t status = B_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && status == B_FILE_EXISTS; attempt++) {
        char tail[64];
        snprintf(tail, sizeof(tail), ".ondle-%d-%u", (int)getpid(), (unsigned)serial.fetch_add(1));
        *sibling = JoinPath(folder, "." + leaf + tail);
        status = CreateNew(*sibling, privately, file);
    }
    return status;
}

void SyncFolder(const std::string &path)
{
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

int32 Buff::SaveSafely(const char *path, status_t *error, DiskStamp *written)
{
    struct stat original;
    bool exists = lstat(path, &original) == 0;
    if (!exists && errno != ENOENT) {
        *error = status_from_errno(errno);
        return kCantOpen;
    }
    // The path has had its links followed: a link here (one made meanwhile) is never replaced.
    if (exists && !S_ISREG(original.st_mode)) {
        *error = B_NOT_ALLOWED;
        return kCantOpen;
    }
    // A file we may not write stays as it is, though the folder would let a new file replace it.
    if (exists && access(path, W_OK) != 0) {
        *error = status_from_errno(errno);
        return kCantOpen;
    }
    if (exists && original.st_nlink > 1)
        return kUseInPlace;

    std::string sibling;
    BFile file;
    // The replacement of an existing file is private until it has the original's permissions.
    status_t created = CreateSibling(path, exists, &file, &sibling);
    if (created != B_OK) {
        if (created == B_PERMISSION_DENIED)
            return kUseInPlace;
        *error = created;
        return kCantOpen;
    }
    int fd = file.FileDescriptor();

    // Permissions, owner and attributes first: a replacement that cannot keep the owner must not
    // take the original's place.
    if (exists) {
        struct stat mine;
        if (fstat(fd, &mine) == 0 &&
            (mine.st_uid != original.st_uid || mine.st_gid != original.st_gid) &&
            fchown(fd, original.st_uid, original.st_gid) != 0) {
            file.Unset();
            unlink(sibling.c_str());
            return kUseInPlace;
        }
        fchmod(fd, original.st_mode & 07777);
        CopyUserAttributes(path, fd);
    }

    int32 result = kWriteFailed;
    if (WriteText(&file, error)) {
        *error = file.Sync();
        if (*error == B_OK)
            result = kSaved;
    }
    // The stamp of what was written, before the file takes the name: another program may
    // delete or replace it the moment it has.
    *written = DiskStamp::OfOpen(fd);
    file.Unset();
    if (result == kSaved && rename(sibling.c_str(), path) != 0) {
        *error = status_from_errno(errno);
        result = kWriteFailed;
    }
    if (result != kSaved) {
        unlink(sibling.c_str());
        return result;
    }
    SyncFolder(path);
    return kSaved;
}

int32 Buff::SaveInPlace(const char *path, status_t *error, DiskStamp *written)
{
    BFile file(path, B_WRITE_ONLY | B_CREATE_FILE);
    if (file.InitCheck() != B_OK) {
        *error = file.InitCheck();
        return kCantOpen;
    }
    if (!WriteText(&file, error))
        return kWriteFailed;
    *error = file.Sync();
    *written = DiskStamp::OfOpen(file.FileDescriptor());
    return *error == B_OK ? kSaved : kWriteFailed;
}

int32 Buff::PutToEnt()
{
    if (ref.IsEmpty()) {
        FError("Couldn't open file for writing");
        return 0;
    }
    std::string path = JoinPath(ref.directory, ref.name);
    status_t error = B_OK;
    DiskStamp written;
    int32 result = FollowLinks(&path) ? SaveSafely(path.c_str(), &error, &written) : int32(kCantOpen);
    if (result == kUseInPlace) {
        result = SaveInPlace(path.c_str(), &error, &written);
        // The file now holds part of the text: no state of the history matches it any more.
        if (result == kWriteFailed)
            disk.Reset();
    }
    FreeBuff();

    switch (result) {
    case kSaved:
        AfterSave(written);
        return 1;
    case kCantOpen:
        FError("Couldn't open file for writing");
        return 0;
    default:
        FError("An error occured writing to the file");
        return 0;
    }
}

int32 Buff::PutToDir(entry_ref *dir, const char *leaf)
{
    // The name comes from the save panel: one plain name inside the chosen folder, nothing that
    // leads elsewhere.
    if (dir == nullptr || leaf == nullptr || leaf[0] == 0 || strchr(leaf, '/') != nullptr ||
        strcmp(leaf, ".") == 0 || strcmp(leaf, "..") == 0) {
        FError("Couldn't open file for writing");
        return 0;
    }
    std::string folder = JoinPath(dir->directory, dir->name);
    std::string path = JoinPath(folder, leaf);
    {
        // Make sure the file exists, keeping one that does.
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        if (file.InitCheck() != B_OK) {
            FError("Couldn't open file for writing");
            return 0;
        }
    }
    ref = entry_ref(folder.c_str(), leaf);
    return PutToEnt();
}
