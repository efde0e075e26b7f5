#pragma once
// BFlattenable: an object that can write itself into bytes and be rebuilt from them, so that it
// can travel in a message field (BMessage::AddFlat / FindFlat) or be stored.

#include <sys/types.h>

#include "kit/support/SupportDefs.h"

class BFlattenable {
public:
    virtual ~BFlattenable() = default;

    // True when every object of the class flattens to the same number of bytes.
    virtual bool IsFixedSize() const = 0;
    // The type code of the flattened bytes (the type of a message field holding them).
    virtual type_code TypeCode() const = 0;
    // The number of bytes Flatten writes.
    virtual ssize_t FlattenedSize() const = 0;
    // Writes FlattenedSize() bytes into buffer (size: its room). B_BAD_VALUE when it is too small.
    virtual status_t Flatten(void *buffer, ssize_t size) const = 0;
    // Whether Unflatten accepts bytes of that type code; by default only TypeCode().
    virtual bool AllowsTypeCode(type_code code) const { return code == TypeCode(); }
    // Rebuilds the object from size bytes of the given type. Must check every length against
    // size: the bytes may come from another program.
    virtual status_t Unflatten(type_code code, const void *buffer, ssize_t size) = 0;
};
