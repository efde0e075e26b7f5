#pragma once
// BNode: a file-system node (file, folder, or anything else) and its attributes.
//
// Attributes live in the node's extended attributes, in the "user." namespace: the attribute
// "BEOS:TYPE"-style name N is the extended attribute "user.N". An extended attribute keeps only
// bytes, so the type code given to WriteAttr is not stored; GetAttrInfo answers B_MIME_TYPE for
// "mime_type" and B_RAW_TYPE otherwise. A file system without user attributes answers
// B_UNSUPPORTED_ATTRIBUTES and leaves the node untouched; a missing attribute answers
// B_ENTRY_NOT_FOUND.
//
// A node is opened without blocking (a FIFO or a device never hangs the caller), and a terminal
// opened as a node never becomes the program's controlling terminal. A BNode belongs to one
// thread at a time.

#include <sys/types.h>

#include <string>

#include "kit/storage/EntryRef.h"
#include "kit/storage/StorageDefs.h"
#include "kit/support/SupportDefs.h"

class BEntry;

struct attr_info {
    type_code type;
    off_t size;
};

class BNode {
public:
    BNode();
    explicit BNode(const entry_ref *ref);
    explicit BNode(const BEntry *entry);
    explicit BNode(const char *path);
    BNode(const BNode &) = delete;
    BNode &operator=(const BNode &) = delete;
    virtual ~BNode();

    status_t SetTo(const entry_ref *ref);
    status_t SetTo(const BEntry *entry);
    status_t SetTo(const char *path);
    virtual void Unset();
    status_t InitCheck() const { return fStatus; }

    // Attributes. ReadAttr copies at most length bytes from offset and answers their number;
    // WriteAttr replaces the bytes from offset on (growing the value) and answers the number
    // written. Both answer a negative status on failure.
    ssize_t ReadAttr(const char *name, type_code type, off_t offset, void *buffer, size_t length) const;
    ssize_t WriteAttr(const char *name, type_code type, off_t offset, const void *buffer,
                      size_t length);
    status_t RemoveAttr(const char *name);
    status_t GetAttrInfo(const char *name, attr_info *info) const;
    // The attribute's whole value.
    status_t ReadAttrString(const char *name, std::string *value) const;
    status_t WriteAttrString(const char *name, const std::string &value);

    // The node's path as it was opened.
    const char *PathName() const { return fPath.c_str(); }
    int FileDescriptor() const { return fFd; }

protected:
    // Opens path with the given open(2) flags (O_NONBLOCK, O_NOCTTY and O_CLOEXEC are added).
    status_t OpenNode(const char *path, int flags);
    void SetStatus(status_t status) { fStatus = status; }

    // The extended-attribute calls on the descriptor; a node held only by a path descriptor
    // (fPathOnly: opened without read permission) is reached through its /proc link.
    std::string AttrPath() const;
    ssize_t AttrGet(const char *key, void *buffer, size_t size) const;
    int AttrSet(const char *key, const void *buffer, size_t size, int flags);
    int AttrRemove(const char *key);

    int fFd = -1;
    bool fPathOnly = false;
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};
