/*
 * Finds, names and reaches the sockets on which applications listen, and moves bytes over them. A
 * signature becomes a file name stem inside a folder private to the user, and
 * find_remote_listeners scans that folder, probes candidates with remote_connect and deletes stale
 * entries. Senders and listeners must derive the same folder and stem, since nothing else brings
 * them together. The transfer functions come in two kinds: the "all" pair follows the descriptor's
 * own blocking mode, while the "until" pair never blocks in the call itself and waits through
 * wait_for, against an absolute deadline and an optional wake descriptor.
 */
#include "kit/app/RemoteSocket.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/kernel/OS.h"

namespace kit_private {

namespace {

// Waits for fd (events) or wake until deadline: B_OK when fd is ready.
status_t wait_for(int fd, short events, bigtime_t deadline, int wake)
{
    for (;;) {
        int ms = -1;
        if (deadline != B_INFINITE_TIMEOUT) {
            // The deadline is an absolute system_time() value, so a retry after a signal waits
            // only for what is left.
            bigtime_t left = deadline - system_time();
            if (left <= 0)
                return B_TIMED_OUT;
            // Rounded up to whole milliseconds: 1500 microseconds become 2 ms. Rounding down would
            // give 0 for the last fraction and spin until the deadline. The cap keeps the value
            // within an int; a longer wait goes round the loop again.
            ms = static_cast<int>(std::min<bigtime_t>((left + 999) / 1000, 1000000));
        }
        struct pollfd items[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int ready = poll(items, wake >= 0 ? 2 : 1, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return status_from_errno(errno);
        // Checked before fd, so a stop request wins even when data is ready.
        if (wake >= 0 && (items[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            return B_CANCELED;
        // Hang-up and error count as ready too; the send or recv that follows reports what
        // happened.
        if (items[0].revents != 0)
            return B_OK;
    }
}

// Creates (when missing) and checks one candidate folder; the folder must be a real folder of
// this user with no access for others. A folder of ours with looser permissions is tightened
// through a descriptor, so that a symbolic link swapped in meanwhile is never followed.
status_t private_folder(const std::string &path)
{
    // An existing entry is no failure here; what it is and whose it is gets checked below.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return status_from_errno(errno);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A symbolic link in its place (refused as ELOOP, or ENOTDIR with O_DIRECTORY) is
        // somebody's attempt to redirect us.
        int err = errno;
        // errno was saved above because lstat may overwrite it.
        struct stat link;
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return B_PERMISSION_DENIED;
        return status_from_errno(err);
    }
    // Checked through the open descriptor, so the folder examined is the very one fchmod changes.
    // Mode 0755 has 055 left under the mask 077 and is tightened to 0700.
    struct stat st;
    status_t status = B_OK;
    if (fstat(fd, &st) != 0)
        status = status_from_errno(errno);
    else if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        status = B_PERMISSION_DENIED;
    else if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0)
        status = status_from_errno(errno);
    close(fd);
    return status;
}

// Accepts an absolute path to a folder of this user that is closed to group and others. Unlike
// private_folder it only looks and changes nothing.
bool usable_base(const char *base)
{
    if (base == nullptr || base[0] != '/')
        return false;
    struct stat st;
    return stat(base, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// Xors in each byte, then multiplies, wrapping modulo 2^64. The result ends up in socket names, so
// changing either constant would stop processes built before and after from finding each other
// under long signatures.
uint64 fnv1a(const std::string &text)
{
    uint64 hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool fill_address(const std::string &path, sockaddr_un *address)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // A path as long as sun_path is refused as well, since the terminating NUL needs a byte.
    if (path.size() >= sizeof address->sun_path)
        return false;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

status_t remote_runtime_folder(std::string *folder)
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (usable_base(runtime)) {
        std::string path = std::string(runtime) + "/ondle";
        // A failure here is not returned: the folder under the temporary directory is tried
        // instead.
        if (private_folder(path) == B_OK) {
            *folder = path;
            return B_OK;
        }
    }
    const char *tmp = getenv("TMPDIR");
    // A relative TMPDIR is ignored, as it would lead to different folders depending on the working
    // directory.
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    // The temporary directory may be shared, so the user id keeps users apart: uid 1000 gets
    // "/tmp/ondle-1000". private_folder refuses it if another user owns it.
    std::string path = base + "/ondle-" + std::to_string(geteuid());
    status_t status = private_folder(path);
    if (status == B_OK)
        *folder = path;
    return status;
}

std::string remote_socket_stem(const char *signature)
{
    std::string stem;
    for (const char *p = signature; *p != '\0'; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Lowercased by hand, so signatures differing only in ASCII case share a stem whatever the
        // locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
            stem += static_cast<char>(c);
        } else {
            // Room for "%", two hex digits and the NUL: "/" becomes "%2f". "%" and "~" are escaped
            // as well, so a "~" in a stem appears only in the shortened form below.
            char escaped[4];
            snprintf(escaped, sizeof escaped, "%%%02x", c);
            stem += escaped;
        }
    }
    // Socket paths are short (108 bytes): a long signature keeps its start and a hash.
    if (stem.size() > 48) {
        char hash[17];
        snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(stem)));
        // 30 + 1 + 16 = 47 characters. The hash covers the whole escaped stem, so long signatures
        // with the same start still get different names, barring a collision.
        stem = stem.substr(0, 30) + "~" + hash;
    }
    return stem;
}

// Lists the live listeners of a signature, newest first, and removes stale sockets on the way.
// Empty when the signature is null, the folder is unusable or nothing is listening.
std::vector<RemoteEndpoint> find_remote_listeners(const char *signature)
{
    std::vector<RemoteEndpoint> found;
    std::string folder;
    if (signature == nullptr || remote_runtime_folder(&folder) != B_OK)
        return found;
    const std::string prefix = remote_socket_stem(signature) + ".";
    struct Candidate {
        RemoteEndpoint endpoint;
        struct timespec made;
    };
    std::vector<Candidate> live;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    while (struct dirent *item = readdir(dir)) {
        std::string name = item->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string rest = name.substr(prefix.size());
        // Only digits may stand between the prefix and the next dot. For the prefix "foo.",
        // "foo.12.sock" leaves "12.sock" and passes, while "foo.bar.12.sock" leaves "bar.12.sock",
        // belongs to the signature "foo.bar" and is skipped.
        size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 ||
            rest.find_first_not_of("0123456789") != dot)
            continue;
        std::string suffix = rest.substr(dot);
        if (suffix != ".sock" && suffix != ".tmp")
            continue;
        pid_t pid = static_cast<pid_t>(strtol(rest.substr(0, dot).c_str(), nullptr, 10));
        std::string path = folder + "/" + name;
        // Signal 0 only tests for existence. Failures other than ESRCH, such as EPERM, mean the
        // process exists. The pid <= 0 test comes first because kill would take such values as
        // process groups.
        bool dead = pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH);
        if (suffix == ".tmp") {
            // A listener between bind and rename; only a dead one's leftovers go.
            if (dead)
                unlink(path.c_str());
            continue;
        }
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        if (!dead) {
            status_t status;
            int fd = remote_connect(path, &status);
            // A full backlog also proves that somebody listens. The probe connection is closed
            // without sending a frame, which the listener takes as a peer that left.
            if (fd >= 0 || status == B_WOULD_BLOCK) {
                if (fd >= 0)
                    close(fd);
                live.push_back({{path, pid}, st.st_mtim});
                continue;
            }
            // A live process that is not listening there reused a dead listener's pid.
            dead = status == B_ENTRY_NOT_FOUND || status == B_ERROR;
        }
        if (dead)
            unlink(path.c_str());
    }
    closedir(dir);
    // Newest modification time first, down to the nanosecond; the higher pid breaks a tie, so the
    // order is the same on each call.
    std::sort(live.begin(), live.end(), [](const Candidate &a, const Candidate &b) {
        if (a.made.tv_sec != b.made.tv_sec)
            return a.made.tv_sec > b.made.tv_sec;
        if (a.made.tv_nsec != b.made.tv_nsec)
            return a.made.tv_nsec > b.made.tv_nsec;
        return a.endpoint.pid > b.endpoint.pid;
    });
    for (Candidate &candidate : live)
        found.push_back(candidate.endpoint);
    return found;
}

// Returns a connected, blocking descriptor that the caller must close, or -1 with the reason in
// *status. The limit, in microseconds, bounds only the connecting.
int remote_connect(const std::string &path, status_t *status, bigtime_t limit)
{
    sockaddr_un address;
    if (!fill_address(path, &address)) {
        *status = B_NAME_TOO_LONG;
        return -1;
    }
    // Without a limit the connect fails at once on a full backlog; with one, the kernel waits at
    // most the send timeout for room in it.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (limit <= 0 ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) {
        *status = status_from_errno(errno);
        return -1;
    }
    if (limit > 0) {
        // Splits microseconds into seconds and the rest: 2500000 becomes 2 s and 500000 us.
        struct timeval tv = {static_cast<time_t>(limit / 1000000),
                             static_cast<suseconds_t>(limit % 1000000)};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    bigtime_t deadline = limit > 0 ? system_time() + limit : 0;
    int result;
    for (;;) {
        result = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        if (result == 0 || errno != EINTR)
            break;
        // Interrupted: go on waiting for what is left of the limit.
        bigtime_t left = deadline - system_time();
        // Also keeps a zero timeval from being set below, which would mean no timeout at all.
        // EAGAIN makes the mapping after the loop report B_TIMED_OUT.
        if (limit > 0 && left <= 0) {
            errno = EAGAIN;
            break;
        }
        if (limit > 0) {
            struct timeval tv = {static_cast<time_t>(left / 1000000),
                                 static_cast<suseconds_t>(left % 1000000)};
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        }
    }
    if (result != 0) {
        // ECONNREFUSED: nobody listens; the caller treats the socket as stale. EAGAIN: the
        // listener's backlog is full (it lives, but is busy).
        int err = errno;
        *status = err == ECONNREFUSED ? B_ERROR
                  : err == EAGAIN     ? (limit > 0 ? B_TIMED_OUT : B_WOULD_BLOCK)
                                      : status_from_errno(err);
        close(fd);
        return -1;
    }
    // The descriptor blocks from now on, and without a timeout of its own.
    struct timeval none = {0, 0};
    // A zero timeval switches the send timeout off again; otherwise it would go on to apply to the
    // caller's later sends.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    if (limit <= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Checked before the caller can send anything, so no message goes to a process of another
    // user.
    if (!remote_peer_is_same_user(fd)) {
        *status = B_PERMISSION_DENIED;
        close(fd);
        return -1;
    }
    *status = B_OK;
    return fd;
}

// Asks the kernel for the other end's credentials instead of relying on anything the peer sends. A
// failed query counts as a different user.
bool remote_peer_is_same_user(int fd)
{
    struct ucred peer;
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == geteuid();
}

// Sends everything or fails, with no deadline of its own. After an error part of the data may
// already have gone out, so the stream cannot be resumed at a frame boundary.
status_t remote_write_all(int fd, const void *buffer, size_t size)
{
    const char *bytes = static_cast<const char *>(buffer);
    while (size > 0) {
        ssize_t put = send(fd, bytes, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno == EPIPE || errno == ECONNRESET ? B_BUSTED_PIPE : status_from_errno(errno);
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return B_OK;
}

status_t remote_read_all(int fd, void *buffer, size_t size)
{
    char *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        ssize_t got = recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // On a blocking descriptor this means that a receive timeout set on it ran out.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return B_TIMED_OUT;
            return errno == ECONNRESET ? B_BUSTED_PIPE : status_from_errno(errno);
        }
        // The peer closed before all bytes came; even a close exactly between frames ends up here
        // when more is asked for.
        if (got == 0)
            return B_BUSTED_PIPE;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return B_OK;
}

}  // namespace kit_private

namespace kit_private {

// Consumes nothing. A closed connection also counts as readable, and the next read then reports
// it.
status_t remote_wait_readable(int fd, bigtime_t deadline, int wake)
{
    return wait_for(fd, POLLIN, deadline, wake);
}

// Tries to send first and waits only when the socket has no room, so a deadline already past does
// not fail a write that fits at once. Partial sends advance the pointer, and the waits share the
// one deadline.
status_t remote_write_until(int fd, const void *buffer, size_t size, bigtime_t deadline, int wake)
{
    const char *bytes = static_cast<const char *>(buffer);
    while (size > 0) {
        // MSG_DONTWAIT makes this call non-blocking even on the blocking descriptors
        // remote_connect returns, so the waiting happens in wait_for, where the wake descriptor is
        // seen.
        ssize_t put = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            status_t status = wait_for(fd, POLLOUT, deadline, wake);
            if (status != B_OK)
                return status;
            continue;
        }
        if (put < 0)
            return errno == EPIPE || errno == ECONNRESET ? B_BUSTED_PIPE : status_from_errno(errno);
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return B_OK;
}

// The reading counterpart of remote_write_until: it takes what has arrived and waits only for the
// rest. On failure the buffer may be partly filled, and the bytes taken are gone from the stream.
status_t remote_read_until(int fd, void *buffer, size_t size, bigtime_t deadline, int wake)
{
    char *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        ssize_t got = recv(fd, bytes, size, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            status_t status = wait_for(fd, POLLIN, deadline, wake);
            if (status != B_OK)
                return status;
            continue;
        }
        if (got < 0)
            return errno == ECONNRESET ? B_BUSTED_PIPE : status_from_errno(errno);
        // End of stream before size bytes; without this test the loop would spin, as recv keeps
        // returning 0.
        if (got == 0)
            return B_BUSTED_PIPE;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return B_OK;
}

}  // namespace kit_private
