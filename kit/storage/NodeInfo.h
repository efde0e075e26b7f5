#pragma once
// BNodeInfo: a node's MIME type, kept in the extended attribute "user.mime_type" (the name the
// desktop's shared MIME database reads) as the bare type text, without a NUL.
//
// The node is borrowed: it must outlive the BNodeInfo. Errors are those of BNode's attributes
// (B_UNSUPPORTED_ATTRIBUTES where the file system keeps no user attributes, B_ENTRY_NOT_FOUND for
// a node without a type).

#include "kit/storage/StorageDefs.h"
#include "kit/support/SupportDefs.h"

class BNode;

class BNodeInfo {
public:
    BNodeInfo();
    explicit BNodeInfo(BNode *node);
    ~BNodeInfo();

    status_t SetTo(BNode *node);
    status_t InitCheck() const { return fNode != nullptr ? B_OK : B_NO_INIT; }

    // type: at least B_MIME_TYPE_LENGTH bytes; receives the type, NUL-terminated. On failure it
    // holds "". A stored type of B_MIME_TYPE_LENGTH bytes or more answers B_BAD_DATA.
    status_t GetType(char *type) const;
    // Stores the type; NULL or "" removes it (a node without a type).
    status_t SetType(const char *type);

private:
    BNode *fNode = nullptr;
};
