#include "kit/app/RemoteTargets.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/RemoteFrame.h"
#include "kit/app/RemoteSocket.h"
#include "kit/kernel/Image.h"
#include "kit/kernel/OS.h"
#include "kit/storage/Entry.h"
#include "kit/storage/Path.h"

namespace kit_private {

bool SocketTarget::IsValid() const
{
    if (kill(fPid, 0) != 0 && errno == ESRCH)
        return false;
    // Never waits: a listener whose backlog is full is alive, only busy.
    status_t status;
    int fd = remote_connect(fPath, &status, 0);
    if (fd < 0)
        return status == B_WOULD_BLOCK;
    close(fd);
    return true;
}

status_t SocketTarget::Send(const BMessage &message, bigtime_t timeout)
{
    bool limited = timeout != B_INFINITE_TIMEOUT;
    if (limited && timeout < 0)
        timeout = 0;
    bigtime_t start = system_time();
    std::vector<char> body;
    status_t status = encode_remote_body(message, limited ? timeout : -1, &body);
    if (status != B_OK)
        return status;
    size_t length = body.size();
    if (length > kMaxRemoteFrame)
        return B_BAD_VALUE;
    std::vector<char> wire(4 + length);
    for (int i = 0; i < 4; i++)
        wire[i] = static_cast<char>(length >> (8 * i));
    std::copy(body.begin(), body.end(), wire.begin() + 4);

    bigtime_t connectLimit = limited ? max_c<bigtime_t>(timeout - (system_time() - start), 0)
                                     : kRemoteConnectLimit;
    int fd = remote_connect(fPath, &status, connectLimit);
    if (fd < 0) {
        // Nobody listens there any more (refused, or the socket is gone).
        if (status == B_ERROR || status == B_ENTRY_NOT_FOUND)
            return B_BAD_PORT_ID;
        if (status == B_TIMED_OUT && limited && timeout == 0)
            return B_WOULD_BLOCK;
        return status;
    }
    // The receiver waits for room at most the timeout (told in the frame); the transfer and its
    // answer get an allowance beyond it. Without a timeout the answer may take as long as the
    // receiver's wait.
    bigtime_t deadline = limited ? start + timeout + kRemoteAnswerAllowance : B_INFINITE_TIMEOUT;
    status = remote_write_until(fd, wire.data(), wire.size(), deadline);
    unsigned char answer[4];
    if (status == B_OK)
        status = remote_read_until(fd, answer, sizeof answer, deadline);
    close(fd);
    if (status == B_BUSTED_PIPE)
        return B_BAD_PORT_ID;  // the receiver went away before accepting
    if (status != B_OK)
        return status;
    return static_cast<status_t>(uint32(answer[0]) | uint32(answer[1]) << 8 |
                                 uint32(answer[2]) << 16 | uint32(answer[3]) << 24);
}

bool DesktopOpenerTarget::IsValid() const
{
    return !find_program("xdg-open").empty();
}

status_t DesktopOpenerTarget::Send(const BMessage &message, bigtime_t)
{
    if (message.what != kTrackerOpen)
        return B_BAD_VALUE;
    std::vector<std::string> paths;
    entry_ref ref;
    for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++) {
        BEntry entry(&ref);
        if (entry.InitCheck() != B_OK || !entry.Exists())
            return B_ENTRY_NOT_FOUND;
        BPath path(&ref);
        if (path.InitCheck() != B_OK)
            return path.InitCheck();
        paths.push_back(path.Path());
    }
    if (paths.empty())
        return B_BAD_VALUE;
    std::string opener = find_program("xdg-open");
    if (opener.empty())
        return B_LAUNCH_FAILED;
    for (const std::string &path : paths) {
        // An absolute path always begins with '/', so it can never be taken for an option.
        const char *argv[] = {opener.c_str(), path.c_str(), nullptr};
        thread_id child = load_image(2, argv, nullptr);
        if (child < 0)
            return child;
        release_image(child);
    }
    return B_OK;
}

}  // namespace kit_private
