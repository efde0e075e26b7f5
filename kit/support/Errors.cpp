/*
 * Translates failure codes in two independent steps: system errno values become the kit's status
 * codes, and status codes become short English text. The result of the first can be handed to the
 * second: ENOSPC becomes B_DEVICE_FULL and then "No space left on device". Both are plain switches
 * without shared state, so threads may call them at the same time.
 */
#include "kit/support/SupportDefs.h"

#include <cerrno>

// Several errno values share a status, so the mapping can't be reversed: EACCES and EPERM both
// give B_PERMISSION_DENIED. Pass the positive errno value, saved before another call can overwrite
// it; a negated one such as -ENOENT matches no case and ends as B_ERROR.
status_t status_from_errno(int err)
{
    switch (err) {
    // Without this case 0 would reach the default, and success would be reported as B_ERROR.
    case 0: return B_OK;
    case ENOMEM: return B_NO_MEMORY;
    case EIO: return B_IO_ERROR;
    case EACCES: case EPERM: return B_PERMISSION_DENIED;
    case EINVAL: return B_BAD_VALUE;
    case ETIMEDOUT: return B_TIMED_OUT;
    case EINTR: return B_INTERRUPTED;
    case EAGAIN: return B_WOULD_BLOCK;
    case EBUSY: return B_BUSY;
    case ENOENT: return B_ENTRY_NOT_FOUND;
    case EEXIST: return B_FILE_EXISTS;
    case ENAMETOOLONG: return B_NAME_TOO_LONG;
    case ENOTDIR: return B_NOT_A_DIRECTORY;
    case ENOTEMPTY: return B_DIRECTORY_NOT_EMPTY;
    case ENOSPC: case EDQUOT: return B_DEVICE_FULL;
    case EROFS: return B_READ_ONLY_DEVICE;
    case EISDIR: return B_IS_A_DIRECTORY;
    case EMFILE: case ENFILE: return B_NO_MORE_FDS;
    case EXDEV: return B_CROSS_DEVICE_LINK;
    case ELOOP: return B_LINK_LIMIT;
    case EPIPE: return B_BUSTED_PIPE;
    case ENOTSUP: return B_UNSUPPORTED_ATTRIBUTES;
    case ENODATA: return B_NAME_NOT_FOUND;
    case ERANGE: return B_BAD_VALUE;
    // ESRCH, for example, has no case and comes out as B_ERROR, so the number itself is lost here.
    default: return B_ERROR;
    }
}

// The strings are literals: they last as long as the program and must not be freed or changed. Two
// labels of equal value would not compile, so the codes listed must stay distinct.
const char *status_text(status_t status)
{
    switch (status) {
    case B_OK: return "No error";
    case B_ERROR: return "General error";
    case B_NO_MEMORY: return "Out of memory";
    case B_IO_ERROR: return "I/O error";
    case B_PERMISSION_DENIED: return "Permission denied";
    case B_BAD_INDEX: return "Index out of range";
    case B_BAD_TYPE: return "Bad type";
    case B_BAD_VALUE: return "Bad value";
    case B_MISMATCHED_VALUES: return "Mismatched values";
    case B_NAME_NOT_FOUND: return "Name not found";
    case B_NAME_IN_USE: return "Name in use";
    case B_TIMED_OUT: return "Operation timed out";
    case B_INTERRUPTED: return "Interrupted";
    case B_WOULD_BLOCK: return "Operation would block";
    case B_CANCELED: return "Operation canceled";
    case B_NO_INIT: return "Not initialised";
    case B_BUSY: return "Device or resource busy";
    case B_NOT_ALLOWED: return "Operation not allowed";
    case B_BAD_DATA: return "Bad data";
    case B_UNSUPPORTED: return "Not supported";
    case B_BAD_THREAD_ID: return "Bad thread id";
    case B_BAD_THREAD_STATE: return "Bad thread state";
    case B_NO_MORE_THREADS: return "No more threads";
    case B_BAD_PORT_ID: return "Bad port id";
    case B_NO_MORE_PORTS: return "No more ports";
    case B_BAD_SEM_ID: return "Bad semaphore id";
    case B_NO_MORE_SEMS: return "No more semaphores";
    case B_BAD_TEAM_ID: return "Bad process id";
    case B_BAD_REPLY: return "Bad reply";
    case B_BAD_HANDLER: return "Bad handler";
    case B_DUPLICATE_REPLY: return "Duplicate reply";
    case B_MESSAGE_TO_SELF: return "Message to self";
    case B_ALREADY_RUNNING: return "Already running";
    case B_LAUNCH_FAILED: return "Launch failed";
    case B_AMBIGUOUS_APP_LAUNCH: return "Ambiguous launch";
    case B_UNKNOWN_MIME_TYPE: return "Unknown MIME type";
    case B_BAD_SCRIPT_SYNTAX: return "Bad script syntax";
    case B_FILE_ERROR: return "File error";
    case B_FILE_NOT_FOUND: return "File not found";
    case B_FILE_EXISTS: return "File exists";
    case B_ENTRY_NOT_FOUND: return "No such file or directory";
    case B_NAME_TOO_LONG: return "Name too long";
    case B_NOT_A_DIRECTORY: return "Not a directory";
    case B_DIRECTORY_NOT_EMPTY: return "Directory not empty";
    case B_DEVICE_FULL: return "No space left on device";
    case B_READ_ONLY_DEVICE: return "Read-only file system";
    case B_IS_A_DIRECTORY: return "Is a directory";
    case B_NO_MORE_FDS: return "Too many open files";
    case B_CROSS_DEVICE_LINK: return "Cross-device link";
    case B_LINK_LIMIT: return "Too many symbolic links";
    case B_BUSTED_PIPE: return "Broken pipe";
    case B_UNSUPPORTED_ATTRIBUTES: return "File system has no user attributes";
    // B_ERROR has its own text, so this one marks a number that no case names.
    default: return "Unknown error";
    }
}
