#include "relay/EditorLink.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/RemoteFrame.h"
#include "kit/app/RemoteSocket.h"

using namespace kit_private;

namespace {

// Whether a kept connection is still usable: the editor writes nothing between answers, so
// anything readable means it closed the connection (idle, or on its way out).
bool StillOpen(int fd)
{
    pollfd p = {fd, POLLIN | POLLRDHUP, 0};
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n == 0;
}

bool Alive(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

// Connects to the editor's socket; B_BAD_PORT_ID when nobody listens there any more.
int Connect(const std::string &path, status_t *status)
{
    int fd = remote_connect(path, status, kRemoteConnectLimit);
    if (fd < 0 && (*status == B_ERROR || *status == B_ENTRY_NOT_FOUND))
        *status = B_BAD_PORT_ID;
    return fd;
}

}  // namespace

EditorLink::EditorLink(const char *signature) : fSignature(signature != nullptr ? signature : "")
{
    Lookup();
}

EditorLink::~EditorLink()
{
    if (fFd >= 0)
        close(fFd);
}

bool EditorLink::IsValid()
{
    std::lock_guard<std::mutex> lock(fState);
    if (!fPath.empty() && !Alive(fPid)) {
        fPath.clear();
        fPid = -1;
    }
    return !fPath.empty();
}

bool EditorLink::Lookup()
{
    if (IsValid())
        return true;
    std::vector<RemoteEndpoint> found = find_remote_listeners(fSignature.c_str());
    std::lock_guard<std::mutex> lock(fState);
    if (fPath.empty() && !found.empty()) {
        fPath = found.front().path;
        fPid = found.front().pid;
    }
    return !fPath.empty();
}

pid_t EditorLink::Pid()
{
    std::lock_guard<std::mutex> lock(fState);
    return fPath.empty() ? -1 : fPid;
}

std::string EditorLink::Path()
{
    std::lock_guard<std::mutex> lock(fState);
    return fPath;
}

void EditorLink::Forget(const std::string &path)
{
    std::lock_guard<std::mutex> lock(fState);
    if (fPath == path) {
        fPath.clear();
        fPid = -1;
    }
}

status_t EditorLink::Send(const BMessage &message, int wake)
{
    std::vector<char> body;
    status_t status = encode_remote_body(message, -1, &body);
    if (status != B_OK)
        return status;
    if (body.size() > kMaxRemoteFrame)
        return B_BAD_VALUE;
    std::string wire(4, '\0');
    for (int i = 0; i < 4; i++)
        wire[i] = static_cast<char>(body.size() >> (8 * i));
    wire.append(body.data(), body.size());

    std::unique_lock<std::mutex> connection(fConnection, std::try_to_lock);
    const std::string path = Path();
    if (path.empty())
        return B_BAD_PORT_ID;

    if (!connection.owns_lock()) {
        // Another sender waits for its answer on the kept connection: go on a connection of our own.
        int fd = Connect(path, &status);
        if (fd < 0) {
            if (status == B_BAD_PORT_ID)
                Forget(path);
            return status;
        }
        status = SendOn(&fd, wire, wake);
        if (fd >= 0)
            close(fd);
        if (status == B_BUSTED_PIPE) {
            Forget(path);
            return B_BAD_PORT_ID;
        }
        return status;
    }

    if (fFd >= 0 && (fFdPath != path || !StillOpen(fFd))) {
        close(fFd);
        fFd = -1;
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        bool fresh = false;
        if (fFd < 0) {
            fFd = Connect(path, &status);
            if (fFd < 0) {
                if (status == B_BAD_PORT_ID)
                    Forget(path);
                return status;
            }
            fFdPath = path;
            fresh = true;
        }
        status = SendOn(&fFd, wire, wake);
        if (status != B_BUSTED_PIPE)
            return status;
        // Closed under us. The editor only lets a connection go between frames (an idle one,
        // or when it ends), never with half a frame read, so one try on a fresh connection
        // delivers the message at most once.
        if (fresh)
            break;
    }
    Forget(path);
    return B_BAD_PORT_ID;
}

// Writes the frame and reads the answer on *fd. On failure the connection is closed (*fd = -1):
// B_BUSTED_PIPE when the editor closed it, B_CANCELED when woken.
status_t EditorLink::SendOn(int *fd, const std::string &wire, int wake)
{
    status_t status = remote_write_until(*fd, wire.data(), wire.size(), B_INFINITE_TIMEOUT, wake);
    unsigned char answer[4];
    if (status == B_OK)
        status = remote_read_until(*fd, answer, sizeof answer, B_INFINITE_TIMEOUT, wake);
    if (status != B_OK) {
        close(*fd);
        *fd = -1;
        return status;
    }
    return static_cast<status_t>(uint32(answer[0]) | uint32(answer[1]) << 8 |
                                 uint32(answer[2]) << 16 | uint32(answer[3]) << 24);
}
