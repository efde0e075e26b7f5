#pragma once
// BMessage: a 32-bit `what` code and named fields, each of one type and holding one or more items
// indexed from 0.
//
// A Find that fails (no such field: B_NAME_NOT_FOUND; another type: B_BAD_TYPE; no such item:
// B_BAD_INDEX) leaves the caller's variable untouched. Items of the fixed-size types (integers,
// bool, float, double, pointer) always have their type's exact size, strings always end with NUL
// inside their item, and refs hold the folder and the name as two NUL-ended strings; AddData
// refuses bytes that break those rules for such a type. Raw data of any other type code is kept
// as given. Pointers found in a message are meaningful only inside the program that added them.
//
// Flatten/Unflatten use the format described in MessageFormat.md. Unflatten accepts only a
// well-formed buffer and never reads outside it.
//
// A message is not thread-safe: it belongs to one thread at a time (the poster, then the loop).

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/app/AppDefs.h"
#include "kit/storage/EntryRef.h"
#include "kit/support/SupportDefs.h"

class BFlattenable;
class BHandler;
class BLooper;

namespace kit_private {
struct MessageField;
struct MessageAccess;
}

class BMessage {
public:
    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage &other);
    BMessage &operator=(const BMessage &other);
    virtual ~BMessage();

    uint32 what;

    // --- adding: a new field, or one more item of an existing field of the same type ----------
    status_t AddData(const char *name, type_code type, const void *data, ssize_t numBytes,
                     bool isFixedSize = true, int32 count = 1);
    status_t AddInt8(const char *name, int8 value);
    status_t AddInt16(const char *name, int16 value);
    status_t AddInt32(const char *name, int32 value);
    status_t AddUInt32(const char *name, uint32 value);
    status_t AddInt64(const char *name, int64 value);
    status_t AddBool(const char *name, bool value);
    status_t AddFloat(const char *name, float value);
    status_t AddDouble(const char *name, double value);
    status_t AddString(const char *name, const char *string);
    status_t AddString(const char *name, const std::string &string);
    status_t AddPointer(const char *name, const void *pointer);
    status_t AddRef(const char *name, const entry_ref *ref);
    status_t AddMessage(const char *name, const BMessage *message);
    status_t AddFlat(const char *name, const BFlattenable *object, int32 count = 1);

    // --- finding: item `index` (0 when not given) --------------------------------------------
    status_t FindData(const char *name, type_code type, const void **data, ssize_t *numBytes) const;
    status_t FindData(const char *name, type_code type, int32 index, const void **data,
                      ssize_t *numBytes) const;
    status_t FindInt8(const char *name, int8 *value) const;
    status_t FindInt8(const char *name, int32 index, int8 *value) const;
    status_t FindInt16(const char *name, int16 *value) const;
    status_t FindInt16(const char *name, int32 index, int16 *value) const;
    status_t FindInt32(const char *name, int32 *value) const;
    status_t FindInt32(const char *name, int32 index, int32 *value) const;
    status_t FindUInt32(const char *name, uint32 *value) const;
    status_t FindUInt32(const char *name, int32 index, uint32 *value) const;
    status_t FindInt64(const char *name, int64 *value) const;
    status_t FindInt64(const char *name, int32 index, int64 *value) const;
    status_t FindBool(const char *name, bool *value) const;
    status_t FindBool(const char *name, int32 index, bool *value) const;
    status_t FindFloat(const char *name, float *value) const;
    status_t FindFloat(const char *name, int32 index, float *value) const;
    status_t FindDouble(const char *name, double *value) const;
    status_t FindDouble(const char *name, int32 index, double *value) const;
    // The string stays valid until the message changes or is deleted.
    status_t FindString(const char *name, const char **string) const;
    status_t FindString(const char *name, int32 index, const char **string) const;
    status_t FindString(const char *name, std::string *string) const;
    status_t FindString(const char *name, int32 index, std::string *string) const;
    status_t FindPointer(const char *name, void **pointer) const;
    status_t FindPointer(const char *name, int32 index, void **pointer) const;
    status_t FindRef(const char *name, entry_ref *ref) const;
    status_t FindRef(const char *name, int32 index, entry_ref *ref) const;
    // Replaces *message with the stored one; on failure *message is untouched.
    status_t FindMessage(const char *name, BMessage *message) const;
    status_t FindMessage(const char *name, int32 index, BMessage *message) const;
    // The object must allow the field's type code (AllowsTypeCode).
    status_t FindFlat(const char *name, BFlattenable *object) const;
    status_t FindFlat(const char *name, int32 index, BFlattenable *object) const;

    // --- replacing an existing item (the field must exist with that type and index) -----------
    status_t ReplaceData(const char *name, type_code type, const void *data, ssize_t numBytes);
    status_t ReplaceData(const char *name, type_code type, int32 index, const void *data,
                         ssize_t numBytes);
    status_t ReplaceInt8(const char *name, int8 value);
    status_t ReplaceInt16(const char *name, int16 value);
    status_t ReplaceInt32(const char *name, int32 value);
    status_t ReplaceInt32(const char *name, int32 index, int32 value);
    status_t ReplaceInt64(const char *name, int64 value);
    status_t ReplaceBool(const char *name, bool value);
    status_t ReplaceFloat(const char *name, float value);
    status_t ReplaceDouble(const char *name, double value);
    status_t ReplaceString(const char *name, const char *string);
    status_t ReplaceString(const char *name, int32 index, const char *string);
    status_t ReplaceString(const char *name, const std::string &string);
    status_t ReplacePointer(const char *name, const void *pointer);
    status_t ReplaceRef(const char *name, const entry_ref *ref);
    status_t ReplaceMessage(const char *name, const BMessage *message);
    status_t ReplaceFlat(const char *name, const BFlattenable *object);

    // --- fields -------------------------------------------------------------------------------
    status_t RemoveName(const char *name);
    // Removes one item; the field goes with its last item.
    status_t RemoveData(const char *name, int32 index = 0);
    status_t MakeEmpty();
    bool IsEmpty() const;
    // Fields of that type (all fields for B_ANY_TYPE).
    int32 CountNames(type_code type = B_ANY_TYPE) const;
    // The index-th field of that type (B_ANY_TYPE: of any type), in the order of addition. The
    // name stays valid until the message changes. B_BAD_INDEX past the last, B_BAD_TYPE when no
    // field has that type.
    status_t GetInfo(type_code type, int32 index, const char **name, type_code *typeFound,
                     int32 *countFound = nullptr) const;
    status_t GetInfo(const char *name, type_code *typeFound, int32 *countFound = nullptr) const;
    status_t GetInfo(const char *name, type_code *typeFound, bool *fixedSize) const;
    bool HasData(const char *name, type_code type, int32 index = 0) const;
    bool HasInt32(const char *name, int32 index = 0) const { return HasData(name, B_INT32_TYPE, index); }
    bool HasString(const char *name, int32 index = 0) const { return HasData(name, B_STRING_TYPE, index); }
    bool HasPointer(const char *name, int32 index = 0) const { return HasData(name, B_POINTER_TYPE, index); }
    bool HasRef(const char *name, int32 index = 0) const { return HasData(name, B_REF_TYPE, index); }

    // Writes a readable dump of the code and every field to standard output.
    void PrintToStream() const;
    // The same dump as text.
    std::string ToString() const;

    // --- flattening (format: MessageFormat.md) ------------------------------------------------
    ssize_t FlattenedSize() const;
    // B_BAD_VALUE when size is smaller than FlattenedSize(). A message that Unflatten would
    // refuse is never written: B_NO_MEMORY when it is larger than the format's limit,
    // B_BAD_VALUE when it has more fields than the format allows.
    status_t Flatten(char *buffer, ssize_t size) const;
    status_t Flatten(std::vector<char> *out) const;
    // Replaces this message with the one in buffer. A malformed, truncated or oversized buffer
    // gives B_BAD_DATA and leaves this message unchanged.
    status_t Unflatten(const char *buffer, ssize_t size);

    // --- delivery (set by the loop that delivers the message) ---------------------------------
    bool WasDelivered() const { return fDelivered; }

private:
    friend class BLooper;
    friend class BMessageQueue;
    friend struct kit_private::MessageAccess;

    kit_private::MessageField *Field(const char *name) const;
    status_t AddItem(const char *name, type_code type, const void *data, size_t size,
                     bool fixedSize);
    status_t FindItem(const char *name, type_code type, int32 index, const void **data,
                      size_t *size) const;
    status_t ReplaceItem(const char *name, type_code type, int32 index, const void *data,
                         size_t size);

    std::vector<std::unique_ptr<kit_private::MessageField>> fFields;
    // Delivery: the handler token the message was posted to (-1: the looper's preferred handler).
    int32 fTargetToken = -1;
    bool fDelivered = false;
};
