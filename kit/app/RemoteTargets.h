#pragma once
// The targets of messengers made by signature (internal).
//
// SocketTarget: one listening application (RemoteSocket.h). Each Send connects, writes one
// frame and waits for the receiver's answer. A timeout bounds the connect and the receiver's wait
// for room in its queue (0: no waiting, B_WOULD_BLOCK when the listener or its queue is full);
// the transfer and the answer may take kRemoteAnswerAllowance more. Without a timeout, connecting
// still gives up after kRemoteConnectLimit. The answer is the receiver's: B_OK means delivered.
// IsValid never waits. A SocketTarget holds no descriptor between sends and may be used from any
// thread.
//
// DesktopOpenerTarget: the file manager. MSG_TRACKER_OPEN ('_RRC') with "refs" opens each ref
// with the desktop's opener (xdg-open, the path as its one argument, no shell).

#include <sys/types.h>

#include <string>

#include "kit/app/Messenger.h"

namespace kit_private {

// The file manager's open request.
inline constexpr uint32 kTrackerOpen = '_RRC';

class SocketTarget : public RemoteTarget {
public:
    SocketTarget(const std::string &path, pid_t pid) : fPath(path), fPid(pid) {}
    bool IsValid() const override;
    status_t Send(const BMessage &message, bigtime_t timeout) override;
    pid_t Pid() const { return fPid; }

private:
    std::string fPath;
    pid_t fPid;
};

class DesktopOpenerTarget : public RemoteTarget {
public:
    bool IsValid() const override;
    // B_BAD_VALUE for another message or one without refs, B_ENTRY_NOT_FOUND for a ref that
    // names nothing (then nothing is opened), B_LAUNCH_FAILED without an opener.
    status_t Send(const BMessage &message, bigtime_t timeout) override;
};

}  // namespace kit_private
