/*
 * Receives messages from other processes on a Unix socket and hands them to a looper in this one.
 * Start publishes the socket and launches Loop, which accepts connections and gives each a thread
 * running Serve; Serve turns frames into messages, sends them to fTarget and writes back the
 * status. A finished peer only marks its record done; Loop or the destructor later waits for its
 * thread and drops the record through Reap. The descriptors and fTarget are set before the first
 * thread runs, and the descriptors are closed after the threads were waited for, so threads read
 * them without fMutex.
 */
#include "kit/app/RemoteListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/RemoteFrame.h"
#include "kit/app/RemoteSocket.h"
#include "kit/kernel/OS.h"

namespace kit_private {

namespace {

uint32 get_le32(const unsigned char *b)
{
    return uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
}

// Low byte first, whatever the host's order: 0x210 is written as 10 02 00 00. A negative status
// cast to uint32 keeps its bit pattern.
void put_le32(unsigned char *b, uint32 value)
{
    for (int i = 0; i < 4; i++)
        b[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A refusal that ends the connection: written without waiting (the peer may not be reading).
void answer(int connection, status_t status)
{
    unsigned char bytes[4];
    put_le32(bytes, static_cast<uint32>(status));
    // The result is ignored because the connection ends either way; MSG_NOSIGNAL keeps a peer that
    // has already gone from raising SIGPIPE here.
    send(connection, bytes, sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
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

    // From here on the destructor does the cleanup of each early return: descriptors still at -1
    // are skipped, and an empty fPath means there is no socket file to remove.
    std::unique_ptr<RemoteListener> listener(new RemoteListener());
    // The signature "application/x-vnd.foo" in process 4321 gives
    // "application%2fx-vnd.foo.4321.sock". find_remote_listeners parses this form, so the two must
    // change together.
    std::string base = folder + "/" + remote_socket_stem(signature) + "." + std::to_string(getpid());
    std::string temporary = base + ".tmp";
    listener->fPath = base + ".sock";
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The temporary path is one character shorter than the final one, so this check covers both;
    // >= leaves room for the terminating NUL.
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
    // Must be set before the thread is resumed, since peer threads send through it without a lock.
    listener->fTarget = BMessenger(nullptr, target);
    listener->fThread = spawn_thread(ThreadEntry, "remote listener", B_NORMAL_PRIORITY, listener.get());
    if (listener->fThread < 0 || resume_thread(listener->fThread) != B_OK) {
        result = B_NO_MORE_THREADS;
        // A negative fThread makes the destructor skip the stopping steps. fPath stays set,
        // because the socket already has its final name and has to be removed.
        listener->fThread = -1;
        return nullptr;
    }
    result = B_OK;
    return listener;
}

RemoteListener::~RemoteListener()
{
    if (fThread >= 0) {
        {
            // Set under the lock so that Loop cannot test the flag, miss the change and then sleep
            // through the notification.
            std::lock_guard<std::mutex> hold(fMutex);
            fStopping = true;
        }
        fSlotFree.notify_all();
        char wake = 1;
        ssize_t put;
        do {
            put = write(fWake[1], &wake, 1);
        } while (put < 0 && errno == EINTR);
        status_t exitValue;
        // The accepting thread is waited for first: after it ends no peer can be added, so
        // Reap(true) sees the complete list.
        wait_for_thread(fThread, &exitValue);
        Reap(true);
    }
    if (!fPath.empty())
        unlink(fPath.c_str());
    // Closed last, as the threads poll these descriptors until they end.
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

status_t RemoteListener::PeerEntry(void *raw)
{
    Peer *peer = static_cast<Peer *>(raw);
    RemoteListener *listener = peer->listener;
    listener->Serve(peer->fd);
    // Closed before the record is marked done, so a slot counted as free no longer holds a
    // descriptor.
    close(peer->fd);
    {
        std::lock_guard<std::mutex> hold(listener->fMutex);
        peer->done = true;
    }
    listener->fSlotFree.notify_all();
    return B_OK;
}

// Collects the thread ids under fMutex but waits without it: a peer needs the lock to mark itself
// done, so waiting with it held would deadlock.
void RemoteListener::Reap(bool all)
{
    std::vector<thread_id> finished;
    {
        std::lock_guard<std::mutex> hold(fMutex);
        for (const auto &peer : fPeers) {
            if (peer->done || all)
                finished.push_back(peer->thread);
        }
    }
    if (finished.empty())
        return;
    // Peers still serving (when `all`) see the wake pipe and end; their records go after.
    for (thread_id thread : finished) {
        status_t exitValue;
        wait_for_thread(thread, &exitValue);
    }
    std::lock_guard<std::mutex> hold(fMutex);
    // Matched by thread id and not by done, because another peer may have finished since the ids
    // were collected; its thread has not been waited for, so its record stays for the next call.
    fPeers.erase(std::remove_if(fPeers.begin(), fPeers.end(),
                                [&](const auto &peer) {
                                    return std::find(finished.begin(), finished.end(),
                                                     peer->thread) != finished.end();
                                }),
                 fPeers.end());
}

void RemoteListener::Loop()
{
    for (;;) {
        Reap(false);
        {
            std::unique_lock<std::mutex> lock(fMutex);
            // Blocks while kMaxConnections peers are being served. Records marked done but not yet
            // reaped do not count, so 16 records with one done let a further connection in.
            fSlotFree.wait(lock, [&] {
                if (fStopping)
                    return true;
                int serving = 0;
                for (const auto &peer : fPeers)
                    serving += peer->done ? 0 : 1;
                return serving < kMaxConnections;
            });
            if (fStopping)
                return;
        }
        struct pollfd items[2] = {{fSocket, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        int ready = poll(items, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The wake pipe is looked at before the socket, so stopping wins over a connection that is
        // ready at the same moment.
        if (ready < 0 || (items[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            return;
        if ((items[0].revents & POLLIN) == 0)
            continue;
        int connection = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        auto peer = std::make_unique<Peer>();
        peer->listener = this;
        peer->fd = connection;
        // Held from before the thread starts until its record is in fPeers. A peer that finishes
        // at once blocks in PeerEntry until then, so Reap never misses it.
        std::lock_guard<std::mutex> hold(fMutex);
        peer->thread = spawn_thread(PeerEntry, "remote peer", B_NORMAL_PRIORITY, peer.get());
        if (peer->thread < 0 || resume_thread(peer->thread) != B_OK) {
            close(connection);  // no thread for it: the sender sees the connection close
            continue;
        }
        fPeers.push_back(std::move(peer));
    }
}

// Serves one connection until the peer closes it, a limit passes, the wake pipe fires or the frame
// length is out of range. A message that fails to decode or to be delivered does not end it: the
// whole frame was consumed, so the next header is still in step.
void RemoteListener::Serve(int connection)
{
    if (!remote_peer_is_same_user(connection))
        return;  // another user's process: not a word
    const int wake = fWake[0];
    for (;;) {
        // An idle peer may wait as long between frames as a frame may take, then it is let go.
        if (remote_wait_readable(connection, system_time() + kRemoteFrameLimit, wake) != B_OK)
            return;
        // One deadline covers header and body together, so a peer sending a byte now and then
        // cannot stretch it.
        bigtime_t deadline = system_time() + kRemoteFrameLimit;
        unsigned char head[4];
        if (remote_read_until(connection, head, sizeof head, deadline, wake) != B_OK)
            return;
        uint32 length = get_le32(head);
        if (length < kMinRemoteFrame || length > kMaxRemoteFrame) {
            answer(connection, B_BAD_DATA);
            return;  // the rest of the stream cannot be trusted
        }
        // The body grows as its bytes arrive, so that a header alone does not claim the memory.
        std::vector<char> body;
        size_t got = 0;
        while (got < length) {
            // At most 1 MiB at a time: a body of 2.5 MiB is read in steps of 1, 1 and 0.5 MiB.
            size_t step = std::min<size_t>(length - got, size_t(1) << 20);
            body.resize(got + step);
            if (remote_read_until(connection, body.data() + got, step, deadline, wake) != B_OK)
                return;
            got += step;
        }
        // Reads the first kRemoteWaitBytes of the body and subtracts them from length below, so
        // kMinRemoteFrame must not be less than that.
        uint64 word = 0;
        for (size_t i = 0; i < kRemoteWaitBytes; i++)
            word |= uint64(static_cast<unsigned char>(body[i])) << (8 * i);
        bigtime_t wait = static_cast<bigtime_t>(word);
        // A negative wait, which asks for as long as allowed, gets the same ceiling as one that is
        // too long.
        if (wait < 0 || wait > kRemoteFrameLimit)
            wait = kRemoteFrameLimit;
        BMessage message;
        status_t status = decode_remote_message(body.data() + kRemoteWaitBytes,
                                                length - kRemoteWaitBytes, &message);
        // Frees the raw bytes before a wait that may be long; clear() would keep the capacity.
        body = std::vector<char>();
        if (status == B_OK)
            status = fTarget.SendMessage(&message, nullptr, wait);
        unsigned char bytes[4];
        put_le32(bytes, static_cast<uint32>(status));
        if (remote_write_until(connection, bytes, sizeof bytes, system_time() + kRemoteFrameLimit,
                               wake) != B_OK)
            return;
    }
}

}  // namespace kit_private
