// Decoding and encoding the messages of cross-process frames.

#include "kit/app/RemoteFrame.h"

#include <algorithm>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/app/MessageField.h"
#include "kit/app/RemoteSocket.h"

namespace kit_private {

namespace {

// Memory held per item, per field and per message beyond their bytes (vector headers and the
// allocator's rounding), so that the estimate follows what the heap really gives.
const size_t kItemCost = 48;
const size_t kFieldCost = 96;
const size_t kMessageCost = 64;

uint32 le32(const char *p)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
    return uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
}

// Walks one flattened message; nested messages are walked when depth allows.
bool estimate(const char *data, size_t size, int depth, size_t limit, size_t *total)
{
    if (depth > kMaxRemoteNesting || size < 12 || memcmp(data, "OnM1", 4) != 0)
        return false;
    *total += kMessageCost;
    uint32 fields = le32(data + 8);
    size_t at = 12;
    for (uint32 f = 0; f < fields; f++) {
        if (size - at < 4)
            return false;
        uint32 nameLength = le32(data + at);
        at += 4;
        if (nameLength > size - at || size - at - nameLength < 12)
            return false;
        at += nameLength;
        uint32 type = le32(data + at);
        uint32 items = le32(data + at + 8);
        at += 12;
        *total += kFieldCost + nameLength;
        for (uint32 i = 0; i < items; i++) {
            if (size - at < 4)
                return false;
            uint32 itemSize = le32(data + at);
            at += 4;
            if (itemSize > size - at)
                return false;
            *total += kItemCost + std::max<size_t>(itemSize, 16);
            if (*total > limit)
                return false;
            // A nested message that is not well formed is refused later, when it is decoded.
            if (type == B_MESSAGE_TYPE && !estimate(data + at, itemSize, depth + 1, limit, total))
                return false;
            at += itemSize;
        }
    }
    return *total <= limit;
}

// Removes the pointer fields of the message and of every message nested in it, each field visited
// once. *changed tells whether anything was removed (an unchanged nested item keeps its bytes).
bool strip(BMessage *message, int depth, bool *changed)
{
    if (depth > kMaxRemoteNesting)
        return false;
    auto &fields = MessageAccess::Fields(*message);
    size_t before = fields.size();
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [](const auto &field) { return field->type == B_POINTER_TYPE; }),
                 fields.end());
    *changed = fields.size() != before;
    for (auto &field : fields) {
        if (field->type != B_MESSAGE_TYPE)
            continue;
        for (std::vector<char> &item : field->items) {
            BMessage nested;
            bool nestedChanged = false;
            // An item that does not unflatten makes the whole message refused.
            if (nested.Unflatten(item.data(), static_cast<ssize_t>(item.size())) != B_OK ||
                !strip(&nested, depth + 1, &nestedChanged))
                return false;
            if (nestedChanged) {
                if (nested.Flatten(&item) != B_OK)
                    return false;
                *changed = true;
            }
        }
    }
    return true;
}

}  // namespace

bool remote_memory_estimate(const char *data, size_t size, size_t limit, size_t *total)
{
    *total = 0;
    return data != nullptr && estimate(data, size, 0, limit, total);
}

status_t decode_remote_message(const char *data, size_t size, BMessage *message)
{
    size_t cost;
    if (!remote_memory_estimate(data, size, kMaxRemoteMemory, &cost))
        return B_BAD_DATA;
    if (message->Unflatten(data, static_cast<ssize_t>(size)) != B_OK)
        return B_BAD_DATA;
    if (!strip_pointer_fields(message)) {
        message->MakeEmpty();
        return B_BAD_DATA;
    }
    return B_OK;
}

status_t encode_remote_body(const BMessage &message, bigtime_t wait, std::vector<char> *body)
{
    // Pointers mean nothing in another process: they are left out before the message goes.
    BMessage copy(message);
    if (!strip_pointer_fields(&copy))
        return B_BAD_VALUE;
    std::vector<char> flat;
    status_t status = copy.Flatten(&flat);
    if (status != B_OK)
        return status;
    body->resize(kRemoteWaitBytes + flat.size());
    uint64 word = static_cast<uint64>(wait < 0 ? -1 : wait);
    for (size_t i = 0; i < kRemoteWaitBytes; i++)
        (*body)[i] = static_cast<char>(word >> (8 * i));
    std::copy(flat.begin(), flat.end(), body->begin() + kRemoteWaitBytes);
    return B_OK;
}

bool strip_pointer_fields(BMessage *message)
{
    bool changed;
    return strip(message, 0, &changed);
}

}  // namespace kit_private
