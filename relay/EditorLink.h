#pragma once
// EditorLink: the relay's way to the running editor, found by its application signature.
//
// The relay sends one message per key, so the link keeps one connection to the editor's
// listening socket open while the editor lives, instead of connecting for every key. When the
// editor is not found (not started yet, or gone), the link is invalid; Lookup looks for it again,
// so a relay started before the editor reaches it once it runs, and one whose editor restarted
// reaches the new one. A connection the editor closed while idle is made again before the next
// send, and a send that meets a connection closed under it is repeated once on a fresh one.
//
// Threads. Any thread may call every operation. The kept connection is used by one sender at a
// time, guarded by fConnection; the editor's address is guarded by fState (taken after
// fConnection when both are held, and never while waiting). A sender that finds it busy does not wait for the other's answer: it delivers its
// message on a connection of its own. Sends wait for the editor's answer without a time limit,
// but give up at once (B_CANCELED) when the wake descriptor they are given becomes readable.

#include <sys/types.h>

#include <mutex>
#include <string>

#include "kit/support/SupportDefs.h"

class BMessage;

class EditorLink {
public:
    // Looks the editor up once.
    explicit EditorLink(const char *signature);
    ~EditorLink();
    EditorLink(const EditorLink &) = delete;
    EditorLink &operator=(const EditorLink &) = delete;

    // Whether an editor was found and its process still runs. Never waits.
    bool IsValid();
    // Looks for the editor again (the most recently started one); answers IsValid.
    bool Lookup();
    // The editor's process, or -1.
    pid_t Pid();

    // Delivers the message and waits for the editor to take it: B_OK once it is in the editor's
    // queue; the editor's refusal (B_WOULD_BLOCK, B_TIMED_OUT, B_BAD_DATA); B_BAD_PORT_ID when
    // the editor went away (the link is then invalid); B_CANCELED when wake became readable.
    status_t Send(const BMessage &message, int wake = -1);

private:
    static status_t SendOn(int *fd, const std::string &wire, int wake);
    std::string Path();
    // Drops the editor's address when it is still path (a lookup may have found another since).
    void Forget(const std::string &path);

    const std::string fSignature;

    std::mutex fState;
    std::string fPath;  // the editor's socket; empty: not found
    pid_t fPid = -1;

    std::mutex fConnection;
    int fFd = -1;            // the kept connection, or -1
    std::string fFdPath;     // the socket it was made to
};
