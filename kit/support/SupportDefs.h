#pragma once
// Basic types, status codes and type codes of the platform layer (kit/base/BaseDefs.h), and the
// support layer's helpers for status codes.

#include "kit/base/BaseDefs.h"

// The status for an errno value (ENOENT gives B_ENTRY_NOT_FOUND, ...). Defined in Errors.cpp.
status_t status_from_errno(int err);
// A short English description of a status code.
const char *status_text(status_t status);
