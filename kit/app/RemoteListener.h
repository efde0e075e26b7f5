#pragma once
// RemoteListener (internal): the socket on which an application with a signature receives
// messages from other processes (the rendezvous and the wire are described in RemoteSocket.h).
//
// Threads. Start binds the socket and spawns one thread ("remote listener") that accepts
// connections and handles them one at a time: it reads each frame (waiting at most
// kFrameTimeout for a stalled peer), checks and unflattens it, posts the message to the target
// looper through a messenger (waiting for room in a full queue like any poster) and answers the
// status. The destructor wakes the thread through a pipe, waits for it and removes the socket;
// it runs on the thread that started the listener. Nothing else is shared with the thread.

#include <memory>
#include <string>

#include "kit/app/Messenger.h"
#include "kit/support/SupportDefs.h"

class BLooper;

namespace kit_private {

class RemoteListener {
public:
    // Listens for the signature, posting to target. NULL and *status on failure (no runtime
    // folder, a path too long, no socket).
    static std::unique_ptr<RemoteListener> Start(const char *signature, BLooper *target,
                                                 status_t *status = nullptr);
    ~RemoteListener();
    RemoteListener(const RemoteListener &) = delete;
    RemoteListener &operator=(const RemoteListener &) = delete;

    const std::string &SocketPath() const { return fPath; }

    // How long the listener waits for the rest of a frame a peer has begun.
    static constexpr int kFrameTimeoutSeconds = 10;

private:
    RemoteListener() = default;
    static status_t ThreadEntry(void *listener);
    void Loop();
    void Serve(int connection);

    std::string fPath;
    int fSocket = -1;
    int fWake[2] = {-1, -1};
    thread_id fThread = -1;
    BMessenger fTarget;
};

}  // namespace kit_private
