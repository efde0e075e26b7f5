#pragma once
// RemoteListener (internal): the socket on which an application with a signature receives
// messages from other processes (the rendezvous and the wire are described in RemoteSocket.h).
//
// Threads. Start binds the socket and spawns one thread ("remote listener") that accepts
// connections and gives each its own thread ("remote peer"), at most kMaxConnections at a time
// (more wait in the socket's backlog), so that a slow or idle peer holds up nobody else. A peer
// thread reads each frame within kRemoteFrameLimit of its first byte, waits as long for the next
// one, decodes it (RemoteFrame.h), posts the message to the target looper through a messenger,
// waiting for room at most the frame's wait limit (and never more than kRemoteFrameLimit), and
// answers the status. The destructor wakes every thread through a pipe (its byte is never read,
// so every poll sees it), waits for them all and removes the socket; it runs on the thread that
// started the listener, after the target's loop has ended or while it still runs. fMutex guards
// the list of peer threads and the stop flag.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

    // Connections served at the same time.
    static constexpr int kMaxConnections = 16;

private:
    struct Peer {
        RemoteListener *listener;
        int fd;
        thread_id thread = -1;
        bool done = false;  // guarded by the listener's fMutex
    };

    RemoteListener() = default;
    static status_t ThreadEntry(void *listener);
    static status_t PeerEntry(void *peer);
    void Loop();
    void Serve(int connection);
    // Waits for the threads of peers that have finished (all of them when `all`).
    void Reap(bool all);

    std::string fPath;
    int fSocket = -1;
    int fWake[2] = {-1, -1};
    thread_id fThread = -1;
    BMessenger fTarget;

    std::mutex fMutex;
    std::condition_variable fSlotFree;
    std::vector<std::unique_ptr<Peer>> fPeers;
    bool fStopping = false;
};

}  // namespace kit_private
