/*
 * Forks a child to run the body and turns its exit status into the answer.
 */
#include "tests/support/OtherUser.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

int RunAsUser(uid_t user, gid_t group, const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The group goes first: after setuid the process may no longer change it.
        if (getuid() == 0 && (setgid(group) != 0 || setuid(user) != 0))
            _exit(kCouldNotSwitchUser);
        _exit(body());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
