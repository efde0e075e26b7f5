// BMessage: items that are objects of their own (entry refs, nested messages, flattenables).

#include <cstring>

#include "kit/app/Message.h"
#include "kit/app/MessageField.h"
#include "kit/support/Flattenable.h"

using kit_private::MessageField;

// --- refs, messages, flattenables ---------------------------------------------------------------

namespace {

// Lays the ref out as directory, NUL, name, NUL, the form FindRef takes apart again. Directory
// "/tmp" and name "a" give 4 + 1 + 1 + 1 = 7 bytes.
std::vector<char> ref_bytes(const entry_ref &ref)
{
    std::vector<char> bytes(ref.directory.begin(), ref.directory.end());
    bytes.push_back('\0');
    bytes.insert(bytes.end(), ref.name.begin(), ref.name.end());
    bytes.push_back('\0');
    return bytes;
}

}  // namespace

status_t BMessage::AddRef(const char *name, const entry_ref *ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::vector<char> bytes = ref_bytes(*ref);
    // Refs differ in length from item to item, so the field is added as not fixed-size.
    return AddItem(name, B_REF_TYPE, bytes.data(), bytes.size(), false);
}

status_t BMessage::FindRef(const char *name, entry_ref *ref) const
{
    return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char *name, int32 index, entry_ref *ref) const
{
    const void *data;
    ssize_t size;
    status_t status = FindData(name, B_REF_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // With a null ref the call only reports whether such an item exists.
    if (ref != nullptr) {
        // Valid ref items hold two NUL-ended strings (checked when added or unflattened).
        const char *directory = static_cast<const char *>(data);
        ref->directory = directory;
        // The name begins just past the directory's NUL: for "/tmp" that is 4 + 1 = 5 bytes into
        // the item.
        ref->name = directory + strlen(directory) + 1;
    }
    return B_OK;
}

status_t BMessage::ReplaceRef(const char *name, const entry_ref *ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::vector<char> bytes = ref_bytes(*ref);
    // Index 0: only the field's first ref is replaced, and further refs under the same name are
    // left alone.
    return ReplaceItem(name, B_REF_TYPE, 0, bytes.data(), bytes.size());
}

status_t BMessage::AddMessage(const char *name, const BMessage *message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    std::vector<char> bytes;
    // The nested message is stored as its flattened bytes, a snapshot: changing *message
    // afterwards does not alter the item.
    status_t status = message->Flatten(&bytes);
    if (status != B_OK)
        return status;
    return AddItem(name, B_MESSAGE_TYPE, bytes.data(), bytes.size(), false);
}

status_t BMessage::FindMessage(const char *name, BMessage *message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char *name, int32 index, BMessage *message) const
{
    const void *data;
    ssize_t size;
    status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
    // A null message turns the call into a test for presence. Otherwise the result is that of
    // Unflatten, so an item can be found and the call still fail.
    if (status != B_OK || message == nullptr)
        return status;
    return message->Unflatten(static_cast<const char *>(data), size);
}

status_t BMessage::ReplaceMessage(const char *name, const BMessage *message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    std::vector<char> bytes;
    status_t status = message->Flatten(&bytes);
    if (status != B_OK)
        return status;
    return ReplaceItem(name, B_MESSAGE_TYPE, 0, bytes.data(), bytes.size());
}

namespace {

// Fills *bytes with the object's flat form for AddFlat and ReplaceFlat. On failure the contents of
// *bytes are not to be used.
status_t flatten_object(const BFlattenable &object, std::vector<char> *bytes)
{
    ssize_t size = object.FlattenedSize();
    // A negative size is an error code and has to be returned before the cast below, which would
    // turn it into a huge unsigned length.
    if (size < 0)
        return static_cast<status_t>(size);
    bytes->resize(static_cast<size_t>(size));
    return object.Flatten(bytes->data(), size);
}

}  // namespace

status_t BMessage::AddFlat(const char *name, const BFlattenable *object, int32 count)
{
    if (object == nullptr || count < 1)
        return B_BAD_VALUE;
    std::vector<char> bytes;
    status_t status = flatten_object(*object, &bytes);
    if (status != B_OK)
        return status;
    // The object itself supplies the type code and says whether its items share one size.
    return AddItem(name, object->TypeCode(), bytes.data(), bytes.size(), object->IsFixedSize());
}

status_t BMessage::FindFlat(const char *name, BFlattenable *object) const
{
    return FindFlat(name, 0, object);
}

status_t BMessage::FindFlat(const char *name, int32 index, BFlattenable *object) const
{
    // Unlike FindRef and FindMessage, a null object cannot serve as a test for presence, because
    // the object decides which types are acceptable.
    if (object == nullptr)
        return B_BAD_VALUE;
    // The field's own type is read first, since an object may accept several type codes. FindData
    // is then asked for exactly that type, and Unflatten is told which one it got.
    MessageField *field = Field(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (!object->AllowsTypeCode(field->type))
        return B_BAD_TYPE;
    const void *data;
    ssize_t size;
    status_t status = FindData(name, field->type, index, &data, &size);
    if (status != B_OK)
        return status;
    return object->Unflatten(field->type, data, size);
}

status_t BMessage::ReplaceFlat(const char *name, const BFlattenable *object)
{
    if (object == nullptr)
        return B_BAD_VALUE;
    std::vector<char> bytes;
    status_t status = flatten_object(*object, &bytes);
    if (status != B_OK)
        return status;
    // The type comes from the new object, not from the field, and only the item at index 0 is
    // replaced.
    return ReplaceItem(name, object->TypeCode(), 0, bytes.data(), bytes.size());
}
