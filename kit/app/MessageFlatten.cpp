// BMessage flattening in the format of MessageFormat.md, with strict validation on the way in.

#include <cstring>
#include <string_view>
#include <unordered_set>

#include "kit/app/Message.h"
#include "kit/app/MessageField.h"

using kit_private::MessageField;

namespace {

// Turns a message into one flat byte buffer and back. Writing measures the message with
// FlattenedSize, refuses what the reader would not take, then emits a header followed by each
// field and its items. Reading goes through Reader, which checks the space left before each step,
// and builds the fields aside so that the message changes only once the whole buffer has passed.
// The size formula, the writer and the reader describe the same layout and must be changed
// together.
const char kMagic[4] = {'O', 'n', 'M', '1'};
// Magic, what code and field count, 4 bytes each.
const size_t kHeaderSize = 12;
const size_t kMaxMessageSize = size_t(64) << 20;
const uint32 kMaxFields = 4096;
// The same limit as in AddItem, so a name that could be added can also be read back.
const uint32 kMaxNameLength = 255;
const uint32 kFixedSizeFlag = 1;

// Writes the low byte first on any machine: 0x01020304 becomes 04 03 02 01. It moves out forward
// by 4 and checks no bounds, so the caller must have made sure of the room.
void put_u32(char *&out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        *out++ = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads from a buffer without ever passing its end.
class Reader {
public:
    Reader(const char *data, size_t size) : fData(data), fLeft(size) {}

    bool U32(uint32 *value)
    {
        if (fLeft < 4)
            return false;
        // Unsigned bytes keep a value such as 0xff from being sign-extended and spoiling the
        // higher bits.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(fData);
        *value = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
        fData += 4;
        fLeft -= 4;
        return true;
    }
    // Gives a pointer into the buffer, not a copy, so it is good only as long as the buffer is. A
    // failed call moves nothing.
    bool Bytes(size_t count, const char **bytes)
    {
        if (count > fLeft)
            return false;
        *bytes = fData;
        fData += count;
        fLeft -= count;
        return true;
    }
    size_t Left() const { return fLeft; }

private:
    const char *fData;
    size_t fLeft;
};

}  // namespace

ssize_t BMessage::FlattenedSize() const
{
    size_t size = kHeaderSize;
    for (const auto &field : fFields) {
        // The 12 covers type, flags and item count. A message with one int32 in field "a" takes 12
        // + (4 + 1 + 12) + (4 + 4) = 37 bytes.
        size += 4 + field->name.size() + 12;
        for (const auto &item : field->items)
            size += 4 + item.size();
    }
    return static_cast<ssize_t>(size);
}

// What Unflatten would refuse of this message, so that Flatten never writes it (the rules on names
// and items are kept by the adding and replacing operations already).
static status_t unflattenable(size_t flattenedSize, size_t fieldCount)
{
    // The limits themselves are allowed, as in Unflatten: exactly 64 MiB or 4096 fields still
    // pass.
    if (flattenedSize > kMaxMessageSize)
        return B_NO_MEMORY;
    if (fieldCount > kMaxFields)
        return B_BAD_VALUE;
    return B_OK;
}

status_t BMessage::Flatten(char *buffer, ssize_t size) const
{
    ssize_t needed = FlattenedSize();
    // The only room check for the writes below, so it relies on FlattenedSize matching them byte
    // for byte.
    if (buffer == nullptr || size < needed)
        return B_BAD_VALUE;
    status_t refused = unflattenable(static_cast<size_t>(needed), fFields.size());
    if (refused != B_OK)
        return refused;
    char *out = buffer;
    memcpy(out, kMagic, 4);
    out += 4;
    put_u32(out, what);
    put_u32(out, static_cast<uint32>(fFields.size()));
    for (const auto &field : fFields) {
        put_u32(out, static_cast<uint32>(field->name.size()));
        memcpy(out, field->name.data(), field->name.size());
        out += field->name.size();
        put_u32(out, field->type);
        put_u32(out, field->fixedSize ? kFixedSizeFlag : 0);
        put_u32(out, static_cast<uint32>(field->items.size()));
        for (const auto &item : field->items) {
            put_u32(out, static_cast<uint32>(item.size()));
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for 0 bytes.
            if (!item.empty())
                memcpy(out, item.data(), item.size());
            out += item.size();
        }
    }
    return B_OK;
}

status_t BMessage::Flatten(std::vector<char> *out) const
{
    if (out == nullptr)
        return B_BAD_VALUE;
    // A message the format cannot carry is refused before a buffer of its size is made.
    status_t refused = unflattenable(static_cast<size_t>(FlattenedSize()), fFields.size());
    if (refused != B_OK)
        return refused;
    out->resize(static_cast<size_t>(FlattenedSize()));
    return Flatten(out->data(), static_cast<ssize_t>(out->size()));
}

status_t BMessage::Unflatten(const char *buffer, ssize_t size)
{
    // The signed comparison also catches negative sizes before the cast to size_t.
    if (buffer == nullptr || size < static_cast<ssize_t>(kHeaderSize) ||
        static_cast<size_t>(size) > kMaxMessageSize)
        return B_BAD_DATA;
    Reader in(buffer, static_cast<size_t>(size));
    const char *magic;
    uint32 newWhat, fieldCount;
    if (!in.Bytes(4, &magic) || memcmp(magic, kMagic, 4) != 0 || !in.U32(&newWhat) ||
        !in.U32(&fieldCount))
        return B_BAD_DATA;
    // Each field takes at least 20 bytes, which bounds the count before anything is allocated.
    if (fieldCount > kMaxFields || fieldCount > in.Left() / 20)
        return B_BAD_DATA;

    // Filled separately from fFields, so each early return below leaves the message as it was.
    std::vector<std::unique_ptr<MessageField>> fields;
    fields.reserve(fieldCount);
    // The names seen so far, as views into the buffer: a repeated name is found in constant time.
    std::unordered_set<std::string_view> names;
    names.reserve(fieldCount);
    for (uint32 f = 0; f < fieldCount; f++) {
        uint32 nameLength, type, flags, itemCount;
        const char *name;
        // A NUL inside a name is refused because Field compares with C strings and could never
        // find such a field.
        if (!in.U32(&nameLength) || nameLength == 0 || nameLength > kMaxNameLength ||
            !in.Bytes(nameLength, &name) || memchr(name, '\0', nameLength) != nullptr)
            return B_BAD_DATA;
        // Each item needs at least its 4-byte size, so 40 bytes left allow at most 10 items. This
        // bounds the reserve below by the buffer's real length.
        if (!in.U32(&type) || type == B_ANY_TYPE || !in.U32(&flags) ||
            (flags & ~kFixedSizeFlag) != 0 || !in.U32(&itemCount) || itemCount == 0 ||
            itemCount > in.Left() / 4)
            return B_BAD_DATA;
        // Field returns the first match, so a second field of the same name would be unreachable.
        if (!names.emplace(name, nameLength).second)
            return B_BAD_DATA;
        auto field = std::make_unique<MessageField>();
        field->name.assign(name, nameLength);
        field->type = type;
        field->fixedSize = (flags & kFixedSizeFlag) != 0;
        field->items.reserve(itemCount);
        for (uint32 i = 0; i < itemCount; i++) {
            uint32 itemSize;
            const char *bytes;
            // Items meet the same rules as in AddItem, so the typed finds can trust their layout
            // here too.
            if (!in.U32(&itemSize) || !in.Bytes(itemSize, &bytes) ||
                !kit_private::valid_item(type, bytes, itemSize))
                return B_BAD_DATA;
            field->items.emplace_back(bytes, bytes + itemSize);
        }
        fields.push_back(std::move(field));
    }
    // Bytes after the last field make the buffer malformed.
    if (in.Left() != 0)
        return B_BAD_DATA;

    // Nothing below can fail, so the message is replaced as a whole; the old fields are freed on
    // return.
    what = newWhat;
    fFields.swap(fields);
    fTargetToken = -1;
    fDelivered = false;
    return B_OK;
}
