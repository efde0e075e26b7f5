#pragma once
// Limits and open modes of the storage kit.

#include <fcntl.h>

#include "kit/support/SupportDefs.h"

const size_t B_PATH_NAME_LENGTH = 1024;  // the longest path, with its NUL
const size_t B_FILE_NAME_LENGTH = 256;   // the longest leaf name, with its NUL
const size_t B_ATTR_NAME_LENGTH = 256;   // the longest attribute name, with its NUL
const size_t B_MIME_TYPE_LENGTH = 256;   // the longest MIME type or signature, with its NUL

// BFile open modes: one access mode, or-ed with any of the flags below it.
enum : uint32 {
    B_READ_ONLY = O_RDONLY,
    B_WRITE_ONLY = O_WRONLY,
    B_READ_WRITE = O_RDWR,
    B_ACCESS_MODE_MASK = O_ACCMODE,

    B_CREATE_FILE = O_CREAT,       // create the file when it is missing
    B_ERASE_FILE = O_TRUNC,        // empty the file when it is opened
    B_FAIL_IF_EXISTS = O_EXCL,     // with B_CREATE_FILE: fail with B_FILE_EXISTS when it exists
    B_OPEN_AT_END = O_APPEND,      // every write goes to the end
};

// Kinds of node a BEntry or a BDirectory listing can ask for.
enum : uint32 {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
    B_ANY_NODE = 0x07,
};
