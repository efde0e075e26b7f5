#pragma once
// Running a piece of a test as another user: in a child process that takes the user's and
// group's ids (which needs root) and reports through its exit status.

#include <sys/types.h>

#include <functional>

// The answer when the ids could not be taken.
inline constexpr int kCouldNotSwitchUser = 125;

// Runs body in a child process as user and group (when this process runs as root; otherwise as
// the current user) and answers body's result (0 to 124), kCouldNotSwitchUser, or -1 when the
// child could not be made or ended abnormally.
int RunAsUser(uid_t user, gid_t group, const std::function<int()> &body);
