#pragma once
// Basic types, status codes and type codes of the platform layer: definitions only, shared by the
// kernel and support layers (which build on each other's headers otherwise), and through
// kit/support/SupportDefs.h by everything else.
//
// Status codes are negative int32 values; B_OK is 0. Type codes are four-character constants
// naming the kind of data in a message field, a resource or an attribute.

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef int32 thread_id;
typedef int32 port_id;
typedef int32 sem_id;
typedef int32 team_id;
typedef int64 off_t_b;  // file offsets, where a 64-bit position is needed

const bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// --- status codes ---------------------------------------------------------------------------
enum : status_t {
    B_OK = 0,
    B_ERROR = -1,

    B_GENERAL_ERROR_BASE = INT32_MIN,
    B_NO_MEMORY = B_GENERAL_ERROR_BASE,
    B_IO_ERROR,
    B_PERMISSION_DENIED,
    B_BAD_INDEX,
    B_BAD_TYPE,
    B_BAD_VALUE,
    B_MISMATCHED_VALUES,
    B_NAME_NOT_FOUND,
    B_NAME_IN_USE,
    B_TIMED_OUT,
    B_INTERRUPTED,
    B_WOULD_BLOCK,
    B_CANCELED,
    B_NO_INIT,
    B_BUSY,
    B_NOT_ALLOWED,
    B_BAD_DATA,
    B_UNSUPPORTED,
    B_NOT_SUPPORTED = B_UNSUPPORTED,

    B_KERNEL_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x1000,
    B_BAD_THREAD_ID = B_KERNEL_ERROR_BASE,
    B_BAD_THREAD_STATE,
    B_NO_MORE_THREADS,
    B_BAD_PORT_ID,
    B_NO_MORE_PORTS,
    B_BAD_SEM_ID,
    B_NO_MORE_SEMS,
    B_BAD_TEAM_ID,

    B_APP_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x2000,
    B_BAD_REPLY = B_APP_ERROR_BASE,
    B_BAD_HANDLER,
    B_DUPLICATE_REPLY,
    B_MESSAGE_TO_SELF,
    B_ALREADY_RUNNING,
    B_LAUNCH_FAILED,
    B_AMBIGUOUS_APP_LAUNCH,
    B_UNKNOWN_MIME_TYPE,
    B_BAD_SCRIPT_SYNTAX,

    B_STORAGE_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x6000,
    B_FILE_ERROR = B_STORAGE_ERROR_BASE,
    B_FILE_NOT_FOUND,
    B_FILE_EXISTS,
    B_ENTRY_NOT_FOUND,
    B_NAME_TOO_LONG,
    B_NOT_A_DIRECTORY,
    B_DIRECTORY_NOT_EMPTY,
    B_DEVICE_FULL,
    B_READ_ONLY_DEVICE,
    B_IS_A_DIRECTORY,
    B_NO_MORE_FDS,
    B_CROSS_DEVICE_LINK,
    B_LINK_LIMIT,
    B_BUSTED_PIPE,
    B_UNSUPPORTED_ATTRIBUTES,  // the file system keeps no user attributes
};

// --- type codes -----------------------------------------------------------------------------
enum : type_code {
    B_ANY_TYPE = 'ANYT',
    B_BOOL_TYPE = 'BOOL',
    B_CHAR_TYPE = 'CHAR',
    B_DOUBLE_TYPE = 'DBLE',
    B_FLOAT_TYPE = 'FLOT',
    B_INT8_TYPE = 'BYTE',
    B_INT16_TYPE = 'SHRT',
    B_INT32_TYPE = 'LONG',
    B_INT64_TYPE = 'LLNG',
    B_UINT8_TYPE = 'UBYT',
    B_UINT16_TYPE = 'USHT',
    B_UINT32_TYPE = 'ULNG',
    B_UINT64_TYPE = 'ULLG',
    B_STRING_TYPE = 'CSTR',
    B_POINTER_TYPE = 'PNTR',
    B_MIME_TYPE = 'MIME',
    B_REF_TYPE = 'RREF',
    B_RAW_TYPE = 'RAWT',
    B_MESSAGE_TYPE = 'MSGG',
    B_MESSENGER_TYPE = 'MSNG',
    B_POINT_TYPE = 'BPNT',
    B_RECT_TYPE = 'RECT',
    B_RGB_COLOR_TYPE = 'RGBC',
    B_TIME_TYPE = 'TIME',
    B_SIZE_T_TYPE = 'SIZT',
    B_SSIZE_T_TYPE = 'SSZT',
    B_OFF_T_TYPE = 'OFFT',
};

#ifndef B_UTF8_ELLIPSIS
#define B_UTF8_ELLIPSIS "\xE2\x80\xA6"
#endif

template <typename T>
inline T min_c(T a, T b) { return a < b ? a : b; }
template <typename T>
inline T max_c(T a, T b) { return a > b ? a : b; }
