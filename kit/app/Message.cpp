// BMessage: fields, adding, finding and replacing items.

#include "kit/app/Message.h"

#include <cstring>

#include "kit/app/MessageField.h"

using kit_private::MessageField;

namespace kit_private {

// Stores a message's contents as a list of uniquely named fields, each with one type code and a
// row of byte items. Typed calls turn their value into bytes and end in AddItem, FindItem or
// ReplaceItem, which share the lookup in Field. Before bytes are stored, valid_item checks them
// against their type, using the sizes listed here, so the typed finds can rely on the layout.
// Found data points into the message's own buffers, so removing or replacing an item ends the use
// of pointers to it.
size_t fixed_type_size(type_code type)
{
    switch (type) {
    case B_INT8_TYPE: case B_UINT8_TYPE: case B_BOOL_TYPE: case B_CHAR_TYPE: return 1;
    case B_INT16_TYPE: case B_UINT16_TYPE: return 2;
    case B_INT32_TYPE: case B_UINT32_TYPE: case B_FLOAT_TYPE: return 4;
    case B_INT64_TYPE: case B_UINT64_TYPE: case B_DOUBLE_TYPE: return 8;
    case B_POINTER_TYPE: return sizeof(void *);
    default: return 0;
    }
}

// Reads data[0] for a bool, so a caller must rule out a null pointer with a nonzero size first.
// Size 0 is refused for fixed-size types, strings and refs before any byte is read.
bool valid_item(type_code type, const char *data, size_t size)
{
    size_t fixed = fixed_type_size(type);
    if (fixed != 0) {
        if (size != fixed)
            return false;
        return type != B_BOOL_TYPE || data[0] == 0 || data[0] == 1;
    }
    switch (type) {
    case B_STRING_TYPE:
        // One string: ends with its only NUL.
        return size >= 1 && memchr(data, '\0', size) == data + size - 1;
    case B_REF_TYPE: {
        // The folder, NUL, the name, NUL.
        if (size < 2)
            return false;
        const char *first = static_cast<const char *>(memchr(data, '\0', size));
        if (first == nullptr)
            return false;
        // Bytes left after the first NUL. For "a", NUL, "b", NUL the size is 4 and the first NUL
        // is at offset 1, so rest is 2 and the next NUL must be at offset 3, the last byte. A
        // third NUL-ended part would put the second NUL too early and fail.
        size_t rest = size - (first + 1 - data);
        return rest >= 1 && memchr(first + 1, '\0', rest) == data + size - 1;
    }
    default:
        return true;
    }
}

}  // namespace kit_private

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 what) : what(what) {}

BMessage::BMessage(const BMessage &other) : what(other.what)
{
    *this = other;
}

BMessage &BMessage::operator=(const BMessage &other)
{
    if (this == &other)
        return *this;
    what = other.what;
    // The fields are cloned into a separate vector and swapped in once complete, so the two
    // messages share no item buffers. The old fields are destroyed on return, and pointers found
    // in them go with them.
    std::vector<std::unique_ptr<MessageField>> copy;
    copy.reserve(other.fFields.size());
    for (const auto &field : other.fFields)
        copy.push_back(std::make_unique<MessageField>(*field));
    fFields.swap(copy);
    // A copy is a new message: it has not been delivered and has no target yet.
    fTargetToken = -1;
    fDelivered = false;
    return *this;
}

// Defined here because the header only forward-declares MessageField, and destroying the
// unique_ptr elements needs the complete type.
BMessage::~BMessage() = default;

// A linear search by exact name. The result is still owned by fFields, and although the method is
// const the field can be changed through it. One match is enough because AddItem creates a field
// only when this finds none, and Unflatten refuses repeated names.
MessageField *BMessage::Field(const char *name) const
{
    if (name == nullptr)
        return nullptr;
    for (const auto &field : fFields) {
        if (field->name == name)
            return field.get();
    }
    return nullptr;
}

status_t BMessage::AddItem(const char *name, type_code type, const void *data, size_t size,
                           bool fixedSize)
{
    // The 255-byte limit equals the one Unflatten applies to names. B_ANY_TYPE is the wildcard of
    // the finding calls, so it cannot also be the type of a stored field.
    if (name == nullptr || name[0] == '\0' || strlen(name) > 255 || type == B_ANY_TYPE)
        return B_BAD_VALUE;
    // The null test must come first, since valid_item reads the bytes. A null pointer with size 0
    // passes for raw types and stores an empty item.
    if ((data == nullptr && size > 0) ||
        !kit_private::valid_item(type, static_cast<const char *>(data), size))
        return B_BAD_VALUE;
    MessageField *field = Field(name);
    if (field == nullptr) {
        auto created = std::make_unique<MessageField>();
        created->name = name;
        created->type = type;
        created->fixedSize = fixedSize;
        // The raw pointer is taken before the move. Moving the unique_ptr does not move the field
        // itself, so the pointer stays good after push_back.
        field = created.get();
        fFields.push_back(std::move(created));
    } else if (field->type != type) {
        // A name keeps the type of its first item. Adding a string to an int32 field fails and
        // changes nothing.
        return B_BAD_TYPE;
    }
    const char *bytes = static_cast<const char *>(data);
    field->items.emplace_back(bytes, bytes + size);
    // The flag given with the first item stands until a size differs: raw items of 4 and then 6
    // bytes clear it, and later adds to the field do not set it again.
    if (field->fixedSize && field->items.size() > 1 && field->items.front().size() != size)
        field->fixedSize = false;
    return B_OK;
}

// Hands out the item's own buffer, not a copy. Both outputs are written without a null check, so
// callers must pass real variables, and they are written only on success.
status_t BMessage::FindItem(const char *name, type_code type, int32 index, const void **data,
                            size_t *size) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    MessageField *field = Field(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= static_cast<int32>(field->items.size()))
        return B_BAD_INDEX;
    // An empty item gives size 0, and its data pointer may be null.
    const std::vector<char> &item = field->items[index];
    *data = item.data();
    *size = item.size();
    return B_OK;
}

status_t BMessage::ReplaceItem(const char *name, type_code type, int32 index, const void *data,
                               size_t size)
{
    // The new bytes are checked before the lookup, so an invalid value gives B_BAD_VALUE even when
    // the field does not exist.
    if (name == nullptr || (data == nullptr && size > 0) ||
        !kit_private::valid_item(type, static_cast<const char *>(data), size))
        return B_BAD_VALUE;
    MessageField *field = Field(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // There is no wildcard here: no field is stored as B_ANY_TYPE, so that code always ends in
    // B_BAD_TYPE.
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= static_cast<int32>(field->items.size()))
        return B_BAD_INDEX;
    const char *bytes = static_cast<const char *>(data);
    // The new bytes may have another length and may need a new buffer, so a pointer found earlier
    // for this item must not be used afterwards.
    field->items[index].assign(bytes, bytes + size);
    return B_OK;
}

// --- raw data ---------------------------------------------------------------------------------

status_t BMessage::AddData(const char *name, type_code type, const void *data, ssize_t numBytes,
                           bool isFixedSize, int32)
{
    // Without this test a negative count would become a huge size_t in the cast below.
    if (numBytes < 0)
        return B_BAD_VALUE;
    return AddItem(name, type, data, static_cast<size_t>(numBytes), isFixedSize);
}

status_t BMessage::FindData(const char *name, type_code type, const void **data,
                            ssize_t *numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char *name, type_code type, int32 index, const void **data,
                            ssize_t *numBytes) const
{
    // Locals receive the result because FindItem needs both outputs, while callers of this method
    // may pass null for either one.
    const void *found;
    size_t size;
    status_t status = FindItem(name, type, index, &found, &size);
    if (status != B_OK)
        return status;
    if (data != nullptr)
        *data = found;
    if (numBytes != nullptr)
        *numBytes = static_cast<ssize_t>(size);
    return B_OK;
}

status_t BMessage::ReplaceData(const char *name, type_code type, const void *data,
                               ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char *name, type_code type, int32 index, const void *data,
                               ssize_t numBytes)
{
    if (numBytes < 0)
        return B_BAD_VALUE;
    return ReplaceItem(name, type, index, data, static_cast<size_t>(numBytes));
}

// --- fixed-size values --------------------------------------------------------------------------

namespace {

// Copies item index out as a T. On any error *value keeps its old content, and a null value turns
// the call into a plain check that the item exists.
template <typename T>
status_t find_fixed(const BMessage &message, const char *name, type_code type, int32 index,
                    T *value)
{
    const void *data;
    ssize_t size;
    status_t status = message.FindData(name, type, index, &data, &size);
    if (status != B_OK)
        return status;
    // Guards the memcpy, which reads sizeof(T) bytes whatever the item holds. T must therefore
    // match the size of the type code, such as 4 bytes for B_INT32_TYPE.
    if (size != static_cast<ssize_t>(sizeof(T)))
        return B_BAD_DATA;
    if (value != nullptr)
        memcpy(value, data, sizeof(T));
    return B_OK;
}

}  // namespace

// Defines one Add and two Finds per type. T and code must agree in size, or valid_item refuses
// each added value. The Find without an index reads item 0.
#define FIXED_TYPE_OPS(Name, T, code)                                                              \
    status_t BMessage::Add##Name(const char *name, T value)                                        \
    {                                                                                              \
        return AddItem(name, code, &value, sizeof value, true);                                    \
    }                                                                                              \
    status_t BMessage::Find##Name(const char *name, T *value) const                                \
    {                                                                                              \
        return find_fixed(*this, name, code, 0, value);                                            \
    }                                                                                              \
    status_t BMessage::Find##Name(const char *name, int32 index, T *value) const                   \
    {                                                                                              \
        return find_fixed(*this, name, code, index, value);                                        \
    }

FIXED_TYPE_OPS(Int8, int8, B_INT8_TYPE)
FIXED_TYPE_OPS(Int16, int16, B_INT16_TYPE)
FIXED_TYPE_OPS(Int32, int32, B_INT32_TYPE)
FIXED_TYPE_OPS(UInt32, uint32, B_UINT32_TYPE)
FIXED_TYPE_OPS(Int64, int64, B_INT64_TYPE)
FIXED_TYPE_OPS(Float, float, B_FLOAT_TYPE)
FIXED_TYPE_OPS(Double, double, B_DOUBLE_TYPE)
#undef FIXED_TYPE_OPS

status_t BMessage::AddBool(const char *name, bool value)
{
    // A bool is stored as one byte of exactly 0 or 1, the only values valid_item accepts, so the
    // format does not depend on the compiler's own bool.
    char byte = value ? 1 : 0;
    return AddItem(name, B_BOOL_TYPE, &byte, 1, true);
}

status_t BMessage::FindBool(const char *name, bool *value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char *name, int32 index, bool *value) const
{
    // The byte is read as a char and converted afterwards, so *value is set only after a
    // successful find.
    char byte;
    status_t status = find_fixed(*this, name, B_BOOL_TYPE, index, &byte);
    if (status == B_OK && value != nullptr)
        *value = byte != 0;
    return status;
}

status_t BMessage::AddPointer(const char *name, const void *pointer)
{
    // The address itself is the item, hence &pointer. What it points to is neither copied nor
    // owned by the message.
    return AddItem(name, B_POINTER_TYPE, &pointer, sizeof pointer, true);
}

status_t BMessage::FindPointer(const char *name, void **pointer) const
{
    return find_fixed(*this, name, B_POINTER_TYPE, 0, pointer);
}

status_t BMessage::FindPointer(const char *name, int32 index, void **pointer) const
{
    return find_fixed(*this, name, B_POINTER_TYPE, index, pointer);
}

// Like the other typed replacements without an index, this changes item 0 and never creates a
// field: a missing name gives B_NAME_NOT_FOUND.
status_t BMessage::ReplaceInt8(const char *name, int8 value)
{
    return ReplaceItem(name, B_INT8_TYPE, 0, &value, sizeof value);
}

status_t BMessage::ReplaceInt16(const char *name, int16 value)
{
    return ReplaceItem(name, B_INT16_TYPE, 0, &value, sizeof value);
}

status_t BMessage::ReplaceInt32(const char *name, int32 value)
{
    return ReplaceItem(name, B_INT32_TYPE, 0, &value, sizeof value);
}

status_t BMessage::ReplaceInt32(const char *name, int32 index, int32 value)
{
    return ReplaceItem(name, B_INT32_TYPE, index, &value, sizeof value);
}

status_t BMessage::ReplaceInt64(const char *name, int64 value)
{
    return ReplaceItem(name, B_INT64_TYPE, 0, &value, sizeof value);
}

status_t BMessage::ReplaceBool(const char *name, bool value)
{
    char byte = value ? 1 : 0;
    return ReplaceItem(name, B_BOOL_TYPE, 0, &byte, 1);
}

status_t BMessage::ReplaceFloat(const char *name, float value)
{
    return ReplaceItem(name, B_FLOAT_TYPE, 0, &value, sizeof value);
}

status_t BMessage::ReplaceDouble(const char *name, double value)
{
    return ReplaceItem(name, B_DOUBLE_TYPE, 0, &value, sizeof value);
}

status_t BMessage::ReplacePointer(const char *name, const void *pointer)
{
    // As in AddPointer, the bytes stored are those of the address, not of the object behind it.
    return ReplaceItem(name, B_POINTER_TYPE, 0, &pointer, sizeof pointer);
}

// --- strings ------------------------------------------------------------------------------------

status_t BMessage::AddString(const char *name, const char *string)
{
    // Must come before strlen, which may not be given null.
    if (string == nullptr)
        return B_BAD_VALUE;
    // The ending NUL is part of the item: "abc" is stored as 4 bytes and "" as 1. Lengths vary, so
    // the field is not marked as fixed-size.
    return AddItem(name, B_STRING_TYPE, string, strlen(string) + 1, false);
}

status_t BMessage::AddString(const char *name, const std::string &string)
{
    // Only the part before an embedded NUL can be a string item.
    return AddString(name, string.c_str());
}

status_t BMessage::FindString(const char *name, const char **string) const
{
    return FindString(name, 0, string);
}

// The pointer can be used directly as a C string because valid_item let the item in only with a
// NUL as its last byte.
status_t BMessage::FindString(const char *name, int32 index, const char **string) const
{
    const void *data;
    ssize_t size;
    status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
    if (status == B_OK && string != nullptr)
        *string = static_cast<const char *>(data);
    return status;
}

status_t BMessage::FindString(const char *name, std::string *string) const
{
    return FindString(name, 0, string);
}

// Makes a copy, so unlike the const char * version the result outlives changes to the message.
status_t BMessage::FindString(const char *name, int32 index, std::string *string) const
{
    const char *found;
    status_t status = FindString(name, index, &found);
    if (status == B_OK && string != nullptr)
        string->assign(found);
    return status;
}

status_t BMessage::ReplaceString(const char *name, const char *string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char *name, int32 index, const char *string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // The new string may be longer or shorter than the old one.
    return ReplaceItem(name, B_STRING_TYPE, index, string, strlen(string) + 1);
}

status_t BMessage::ReplaceString(const char *name, const std::string &string)
{
    // c_str() cuts at an embedded NUL: the five characters "ab", NUL, "cd" are stored as "ab" and
    // its NUL, 3 bytes.
    return ReplaceString(name, 0, string.c_str());
}

// --- fields -------------------------------------------------------------------------------------

status_t BMessage::RemoveName(const char *name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if ((*it)->name == name) {
            // Later fields move down one place, so their GetInfo indexes drop by one. The name
            // passed in may be the field's own string from GetInfo, which dies here, so it is not
            // read again.
            fFields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char *name, int32 index)
{
    // A null name finds no field and gives B_NAME_NOT_FOUND, where RemoveName gives B_BAD_VALUE.
    MessageField *field = Field(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || index >= static_cast<int32>(field->items.size()))
        return B_BAD_INDEX;
    // Removing the whole field keeps the rule that a field has at least one item; Unflatten
    // refuses a field with none.
    if (field->items.size() == 1)
        return RemoveName(name);
    // Later items move down: after removing item 0 of three, the old item 1 is found at index 0.
    field->items.erase(field->items.begin() + index);
    return B_OK;
}

status_t BMessage::MakeEmpty()
{
    // Only the fields go; the what code and the delivery state stay.
    fFields.clear();
    return B_OK;
}

bool BMessage::IsEmpty() const
{
    return fFields.empty();
}

int32 BMessage::CountNames(type_code type) const
{
    // Counts fields, not items: one int32 field with three items adds 1.
    int32 count = 0;
    for (const auto &field : fFields) {
        if (type == B_ANY_TYPE || field->type == type)
            count++;
    }
    return count;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char **name, type_code *typeFound,
                           int32 *countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    int32 seen = 0;
    for (const auto &field : fFields) {
        if (type != B_ANY_TYPE && field->type != type)
            continue;
        // Only fields that match the type are counted. With fields int32 "a", string "b", int32
        // "c", asking for int32 and index 1 passes "a" as 0, skips "b" and returns "c".
        if (seen++ == index) {
            if (name != nullptr)
                *name = field->name.c_str();
            if (typeFound != nullptr)
                *typeFound = field->type;
            if (countFound != nullptr)
                *countFound = static_cast<int32>(field->items.size());
            return B_OK;
        }
    }
    // An empty message asked with B_ANY_TYPE gives B_BAD_INDEX, as there is no particular type to
    // be missing.
    return seen == 0 && type != B_ANY_TYPE ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char *name, type_code *typeFound, int32 *countFound) const
{
    MessageField *field = Field(name);
    // Field returns null both for a null name and for an unknown one, so the two cases are told
    // apart here.
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = static_cast<int32>(field->items.size());
    return B_OK;
}

// The third argument's type selects this overload; a call with two arguments gets the one that
// counts items.
status_t BMessage::GetInfo(const char *name, type_code *typeFound, bool *fixedSize) const
{
    MessageField *field = Field(name);
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (fixedSize != nullptr)
        *fixedSize = field->fixedSize;
    return B_OK;
}

bool BMessage::HasData(const char *name, type_code type, int32 index) const
{
    const void *data;
    size_t size;
    // Every failure becomes false, a null name or another type included. B_ANY_TYPE accepts the
    // field whatever its type.
    return FindItem(name, type, index, &data, &size) == B_OK;
}
