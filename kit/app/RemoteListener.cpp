#include "kit/app/RemoteListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/RemoteSocket.h"
#include "kit/kernel/OS.h"

namespace kit_private {

namespace {

uint32 get_le32(const unsigned char *b)
{
    return uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
}

void put_le32(unsigned char *b, uint32 value)
{
    for (int i = 0; i < 4; i++)
        b[i] = static_cast<unsigned char>(value >> (8 * i));
}

status_t answer(int connection, status_t status)
{
    unsigned char bytes[4];
    put_le32(bytes, static_cast<uint32>(status));
    return remote_write_all(connection, bytes, sizeof bytes);
}

}  // namespace

std::unique_ptr<RemoteListener> RemoteListener::Start(const char *signature, BLooper *target,
                                                      status_t *status)
{
    status_t ignored;
    status_t &result = status != nullptr ? *status : ignored;
    if (signature == nullptr || signature[0] == '\0' || target == nullptr) {
        result = B_BAD_VALUE;
        return nullptr;
    }
    std::string folder;
    result = remote_runtime_folder(&folder);
    if (result != B_OK)
        return nullptr;
    // Clears the leftovers of dead instances of this signature.
    find_remote_listeners(signature);

    std::unique_ptr<RemoteListener> listener(new RemoteListener());
    std::string base = folder + "/" + remote_socket_stem(signature) + "." + std::to_string(getpid());
    std::string temporary = base + ".tmp";
    listener->fPath = base + ".sock";
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (listener->fPath.size() >= sizeof address.sun_path) {
        listener->fPath.clear();
        result = B_NAME_TOO_LONG;
        return nullptr;
    }
    memcpy(address.sun_path, temporary.c_str(), temporary.size() + 1);

    listener->fSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener->fSocket < 0 || pipe2(listener->fWake, O_CLOEXEC) != 0) {
        result = status_from_errno(errno);
        listener->fPath.clear();
        return nullptr;
    }
    unlink(temporary.c_str());  // ours: the pid is this process's
    // Bound under a temporary name and renamed once listening: a socket found under its final
    // name that refuses connections is always stale.
    if (bind(listener->fSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener->fSocket, 16) != 0 || rename(temporary.c_str(), listener->fPath.c_str()) != 0) {
        result = status_from_errno(errno);
        unlink(temporary.c_str());
        listener->fPath.clear();
        return nullptr;
    }
    listener->fTarget = BMessenger(nullptr, target);
    listener->fThread = spawn_thread(ThreadEntry, "remote listener", B_NORMAL_PRIORITY, listener.get());
    if (listener->fThread < 0 || resume_thread(listener->fThread) != B_OK) {
        result = B_NO_MORE_THREADS;
        listener->fThread = -1;
        return nullptr;
    }
    result = B_OK;
    return listener;
}

RemoteListener::~RemoteListener()
{
    if (fThread >= 0) {
        char wake = 1;
        ssize_t put;
        do {
            put = write(fWake[1], &wake, 1);
        } while (put < 0 && errno == EINTR);
        status_t exitValue;
        wait_for_thread(fThread, &exitValue);
    }
    if (!fPath.empty())
        unlink(fPath.c_str());
    for (int fd : {fSocket, fWake[0], fWake[1]}) {
        if (fd >= 0)
            close(fd);
    }
}

status_t RemoteListener::ThreadEntry(void *listener)
{
    static_cast<RemoteListener *>(listener)->Loop();
    return B_OK;
}

void RemoteListener::Loop()
{
    for (;;) {
        struct pollfd items[2] = {{fSocket, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        int ready = poll(items, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (items[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            return;
        if ((items[0].revents & POLLIN) == 0)
            continue;
        int connection = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Serve(connection);
        close(connection);
    }
}

void RemoteListener::Serve(int connection)
{
    if (!remote_peer_is_same_user(connection))
        return;  // another user's process: not a word
    struct timeval timeout = {kFrameTimeoutSeconds, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    for (;;) {
        // Between frames the peer may wait as long as it likes, but the listener is wanted
        // elsewhere: a frame must begin within the timeout too.
        unsigned char head[4];
        if (remote_read_all(connection, head, sizeof head) != B_OK)
            return;
        uint32 length = get_le32(head);
        if (length == 0 || length > kMaxRemoteFrame) {
            answer(connection, B_BAD_DATA);
            return;  // the rest of the stream cannot be trusted
        }
        std::vector<char> body(length);
        if (remote_read_all(connection, body.data(), body.size()) != B_OK)
            return;
        BMessage message;
        status_t status = message.Unflatten(body.data(), static_cast<ssize_t>(body.size()));
        if (status == B_OK && !strip_pointer_fields(&message))
            status = B_BAD_DATA;
        if (status == B_OK)
            status = fTarget.SendMessage(&message);
        if (answer(connection, status) != B_OK)
            return;
    }
}

}  // namespace kit_private
