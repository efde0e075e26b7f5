#pragma once
// Cross-process messaging (internal): where programs listen, and how a message travels.
//
// Rendezvous. Each running application with a signature listens on a Unix stream socket in a
// per-user runtime folder: $XDG_RUNTIME_DIR/ondle when $XDG_RUNTIME_DIR is an absolute folder
// owned by the user with no access for others, else <tmp>/ondle-<uid> with <tmp> $TMPDIR (when
// absolute) or /tmp. The folder is created with mode 0700 and used only when it is a real folder
// (not a symbolic link) owned by the user with no access for group or others. The socket is
// named <signature>.<pid>.sock, the signature lower-cased with every byte outside [a-z0-9.-]
// written as %XX (a long signature is cut and followed by a hash). A listener binds a temporary
// name and renames it once it listens, so a socket that refuses connections belongs to a dead
// listener and is removed by whoever finds it. Among live listeners of one signature the most
// recently started one (the newest socket) is the target.
//
// Wire. The sender connects, checks that the peer runs as the same user, and writes frames:
// a 32-bit little-endian length N (kMinRemoteFrame to kMaxRemoteFrame) followed by N bytes: the
// wait limit and the flattened message (RemoteFrame.h, MessageFormat.md). For every frame the
// receiver answers a 32-bit little-endian status: B_OK once the message is in its application's
// queue, B_WOULD_BLOCK or B_TIMED_OUT when the queue stayed full for the wait limit (nothing is
// delivered then), B_BAD_DATA for a frame it refuses. The receiver refuses peers of another user,
// closes the connection after an oversized frame, unflattens strictly and removes every pointer
// field, nested messages included, before posting; a message nested more than 16 deep is refused.
//
// Time limits. Connecting waits at most for the sender's timeout (none for 0, kRemoteConnectLimit
// without a timeout): a listener whose backlog stays full is stopped or hung. The transfer and the
// receiver's answer may take kRemoteAnswerAllowance beyond the timeout. The receiver serves each
// connection on a thread of its own and gives each frame kRemoteFrameLimit from its first byte
// to its last, and an idle connection as long between frames.

#include <sys/types.h>

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

class BMessage;

namespace kit_private {

inline constexpr uint32 kMaxRemoteFrame = 16u << 20;
// The wait limit and the smallest message.
inline constexpr uint32 kMinRemoteFrame = 8 + 12;
inline constexpr bigtime_t kRemoteConnectLimit = 10 * 1000000;
inline constexpr bigtime_t kRemoteAnswerAllowance = 2 * 1000000;
inline constexpr bigtime_t kRemoteFrameLimit = 10 * 1000000;

// The runtime folder, created and checked as described above.
status_t remote_runtime_folder(std::string *folder);
// The socket name's stem for a signature ("application%2fx-vnd.mivo-ondle").
std::string remote_socket_stem(const char *signature);

struct RemoteEndpoint {
    std::string path;
    pid_t pid;
};
// The live listeners of a signature, the most recently started first. Sockets of dead
// processes, and sockets that refuse connections, are removed on the way.
std::vector<RemoteEndpoint> find_remote_listeners(const char *signature);

// A connection to a listening socket whose peer runs as this user; -1 and *status on failure:
// B_ERROR when nobody listens, B_WOULD_BLOCK (limit 0) or B_TIMED_OUT when the listener's backlog
// stayed full for `limit` microseconds. The descriptor returned blocks.
int remote_connect(const std::string &path, status_t *status, bigtime_t limit = 0);
// Whether the socket's peer runs as this process's effective user.
bool remote_peer_is_same_user(int fd);

// Whole transfers through EINTR and short writes (writes never raise SIGPIPE).
status_t remote_write_all(int fd, const void *buffer, size_t size);
// B_OK, or B_BUSTED_PIPE when the peer closed first, B_TIMED_OUT, or another error.
status_t remote_read_all(int fd, void *buffer, size_t size);
// As above, giving up at `deadline` (a system_time(); B_INFINITE_TIMEOUT: never) with
// B_TIMED_OUT, or with B_CANCELED as soon as `wake` (a descriptor, or -1) becomes readable.
status_t remote_write_until(int fd, const void *buffer, size_t size, bigtime_t deadline,
                            int wake = -1);
status_t remote_read_until(int fd, void *buffer, size_t size, bigtime_t deadline, int wake = -1);
// Waits until fd has something to read (or has closed): B_OK, B_TIMED_OUT or B_CANCELED.
status_t remote_wait_readable(int fd, bigtime_t deadline, int wake = -1);

// Removes every pointer field of the message and of the messages nested in it, in time linear in
// the message. False when a nested message is malformed or messages nest more than 16 deep (the
// caller then refuses the whole message). Defined in RemoteFrame.cpp.
bool strip_pointer_fields(BMessage *message);

}  // namespace kit_private
