/*
 * Turns one stored attribute of a borrowed node into a bounded, NUL-terminated type text and back.
 * SetTo keeps the pointer only if the node is open, and GetType and SetType then test just that
 * pointer before going through the node's whole-value attribute calls.
 */
#include "kit/storage/NodeInfo.h"

#include <cstring>
#include <string>

#include "kit/storage/Node.h"

namespace {
const char kTypeAttribute[] = "mime_type";  // user.mime_type
}

BNodeInfo::BNodeInfo() = default;

BNodeInfo::BNodeInfo(BNode *node)
{
    SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BNode *node)
{
    fNode = node != nullptr && node->InitCheck() == B_OK ? node : nullptr;
    return fNode != nullptr ? B_OK : B_BAD_VALUE;
}

status_t BNodeInfo::GetType(char *type) const
{
    if (type == nullptr)
        return B_BAD_VALUE;
    type[0] = '\0';
    if (fNode == nullptr)
        return B_NO_INIT;
    std::string value;
    status_t status = fNode->ReadAttrString(kTypeAttribute, &value);
    if (status != B_OK)
        return status;
    // Programs that store the type with its NUL are read the same way.
    if (!value.empty() && value.back() == '\0')
        value.pop_back();
    // The longest accepted text is B_MIME_TYPE_LENGTH - 1 bytes, which leaves room for the NUL
    // copied below; an inner NUL would cut the text short for the caller.
    if (value.size() >= B_MIME_TYPE_LENGTH || value.find('\0') != std::string::npos)
        return B_BAD_DATA;
    memcpy(type, value.c_str(), value.size() + 1);
    return B_OK;
}

status_t BNodeInfo::SetType(const char *type)
{
    if (fNode == nullptr)
        return B_NO_INIT;
    if (type == nullptr || type[0] == '\0') {
        status_t status = fNode->RemoveAttr(kTypeAttribute);
        // Clearing a node that has no type counts as success.
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    if (strlen(type) >= B_MIME_TYPE_LENGTH)
        return B_BAD_VALUE;
    return fNode->WriteAttrString(kTypeAttribute, type);
}
