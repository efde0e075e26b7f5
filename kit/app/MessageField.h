#pragma once
// The storage of one named message field (internal to BMessage).

#include <memory>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/support/SupportDefs.h"

namespace kit_private {

struct MessageField {
    std::string name;
    type_code type = 0;
    bool fixedSize = true;
    // Each item's bytes. Item buffers keep their address when the outer vector grows, so a string
    // found earlier stays valid while other items are added.
    std::vector<std::vector<char>> items;
};

// The fields of a message, for kit code that works on them directly (in one pass, where the
// public operations would look each name up again).
struct MessageAccess {
    static std::vector<std::unique_ptr<MessageField>> &Fields(BMessage &message)
    {
        return message.fFields;
    }
};

// The exact item size of a fixed-size type code, or 0 for other types.
size_t fixed_type_size(type_code type);
// Whether size bytes at data are a valid item of that type (fixed sizes, NUL-ended strings,
// refs of two NUL-ended strings, bools of 0 or 1). Any bytes are valid for other types.
bool valid_item(type_code type, const char *data, size_t size);

}  // namespace kit_private
