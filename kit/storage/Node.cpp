#include "kit/storage/Node.h"

#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "kit/storage/Entry.h"

namespace {

std::string xattr_name(const char *name)
{
    return std::string("user.") + name;
}

// Extended-attribute errors in the kit's terms: a missing attribute is B_ENTRY_NOT_FOUND, a file
// system without user attributes B_UNSUPPORTED_ATTRIBUTES.
status_t attr_status(int err)
{
    if (err == ENODATA)
        return B_ENTRY_NOT_FOUND;
    if (err == ENOTSUP)
        return B_UNSUPPORTED_ATTRIBUTES;
    return status_from_errno(err);
}

bool valid_attr_name(const char *name)
{
    return name != nullptr && name[0] != '\0' && strlen(name) + 5 < B_ATTR_NAME_LENGTH;
}

}  // namespace

BNode::BNode() = default;

BNode::BNode(const entry_ref *ref)
{
    SetTo(ref);
}

BNode::BNode(const BEntry *entry)
{
    SetTo(entry);
}

BNode::BNode(const char *path)
{
    SetTo(path);
}

BNode::~BNode()
{
    BNode::Unset();
}

void BNode::Unset()
{
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
    fPathOnly = false;
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BNode::SetTo(const entry_ref *ref)
{
    if (ref == nullptr || ref->IsEmpty()) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(ref->Path().c_str());
}

status_t BNode::SetTo(const BEntry *entry)
{
    if (entry == nullptr || entry->InitCheck() != B_OK) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    entry_ref ref;
    entry->GetRef(&ref);
    return SetTo(&ref);
}

status_t BNode::SetTo(const char *path)
{
    return OpenNode(path, O_RDONLY);
}

status_t BNode::OpenNode(const char *path, int flags)
{
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    int fd;
    do {
        // O_NOCTTY: a program without a controlling terminal (one started in a session of
        // its own) would otherwise take a terminal named here as its own.
        fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT)) {
        // A node that may not be read can still carry attributes: keep a path descriptor and
        // reach the attributes through its /proc link.
        fd = open(path, O_PATH | O_CLOEXEC);
        fPathOnly = fd >= 0;
    }
    if (fd < 0)
        return fStatus = status_from_errno(errno);
    // The descriptor was opened without blocking only so that a FIFO or a device cannot hang
    // the open; reads and writes of a regular file block as usual.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    fFd = fd;
    fPath = kit_private::normalize_path(path);
    return fStatus = B_OK;
}

std::string BNode::AttrPath() const
{
    return "/proc/self/fd/" + std::to_string(fFd);
}

ssize_t BNode::AttrGet(const char *key, void *buffer, size_t size) const
{
    return fPathOnly ? getxattr(AttrPath().c_str(), key, buffer, size)
                     : fgetxattr(fFd, key, buffer, size);
}

int BNode::AttrSet(const char *key, const void *buffer, size_t size, int flags)
{
    return fPathOnly ? setxattr(AttrPath().c_str(), key, buffer, size, flags)
                     : fsetxattr(fFd, key, buffer, size, flags);
}

int BNode::AttrRemove(const char *key)
{
    return fPathOnly ? removexattr(AttrPath().c_str(), key) : fremovexattr(fFd, key);
}

ssize_t BNode::ReadAttr(const char *name, type_code, off_t offset, void *buffer, size_t length) const
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (!valid_attr_name(name) || offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    std::string value;
    status_t status = ReadAttrString(name, &value);
    if (status != B_OK)
        return status;
    if (static_cast<size_t>(offset) >= value.size())
        return 0;
    size_t count = min_c(length, value.size() - static_cast<size_t>(offset));
    memcpy(buffer, value.data() + offset, count);
    return static_cast<ssize_t>(count);
}

ssize_t BNode::WriteAttr(const char *name, type_code, off_t offset, const void *buffer,
                         size_t length)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (!valid_attr_name(name) || offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    // The OS holds at most XATTR_SIZE_MAX bytes per attribute; refusing a write that would
    // reach past that before building the value keeps a far offset from allocating gigabytes.
    if (static_cast<uint64>(offset) > XATTR_SIZE_MAX ||
        length > XATTR_SIZE_MAX - static_cast<size_t>(offset))
        return B_BAD_VALUE;
    std::string value;
    if (offset > 0) {
        status_t status = ReadAttrString(name, &value);
        if (status != B_OK && status != B_ENTRY_NOT_FOUND)
            return status;
    }
    // Writing at an offset keeps the bytes before it and replaces everything after it.
    value.resize(static_cast<size_t>(offset), '\0');
    value.append(static_cast<const char *>(buffer), length);
    status_t status = WriteAttrString(name, value);
    return status == B_OK ? static_cast<ssize_t>(length) : status;
}

status_t BNode::RemoveAttr(const char *name)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (!valid_attr_name(name))
        return B_BAD_VALUE;
    if (AttrRemove(xattr_name(name).c_str()) != 0)
        return attr_status(errno);
    return B_OK;
}

status_t BNode::GetAttrInfo(const char *name, attr_info *info) const
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (!valid_attr_name(name) || info == nullptr)
        return B_BAD_VALUE;
    ssize_t size = AttrGet(xattr_name(name).c_str(), nullptr, 0);
    if (size < 0)
        return attr_status(errno);
    info->type = strcmp(name, "mime_type") == 0 ? B_MIME_TYPE : B_RAW_TYPE;
    info->size = size;
    return B_OK;
}

status_t BNode::ReadAttrString(const char *name, std::string *value) const
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (!valid_attr_name(name) || value == nullptr)
        return B_BAD_VALUE;
    std::string key = xattr_name(name);
    // The value may change between asking its size and reading it: retry with the new size.
    for (int attempt = 0; attempt < 8; attempt++) {
        ssize_t size = AttrGet(key.c_str(), nullptr, 0);
        if (size < 0)
            return attr_status(errno);
        std::vector<char> bytes(static_cast<size_t>(size) + 1);
        ssize_t got = AttrGet(key.c_str(), bytes.data(), bytes.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return attr_status(errno);
        value->assign(bytes.data(), static_cast<size_t>(got));
        return B_OK;
    }
    return B_BUSY;
}

status_t BNode::WriteAttrString(const char *name, const std::string &value)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (!valid_attr_name(name))
        return B_BAD_VALUE;
    if (AttrSet(xattr_name(name).c_str(), value.data(), value.size(), 0) != 0)
        return attr_status(errno);
    return B_OK;
}
