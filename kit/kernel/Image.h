#pragma once
// Starting other programs as child processes.
//
// load_image starts the program at once (there is nothing to resume): the child gets the given
// arguments and environment, no shell, standard input, output and error shared with the caller,
// every other descriptor closed, every signal at its default action and none blocked, and a
// session of its own (so that a terminal's interrupt key in the caller's terminal does not reach
// the programs it launched). A child that cannot be executed never runs caller code: load_image
// answers the reason and the child is already collected.
//
// Each child must be collected once, by wait_for_image or, for a program nobody waits for (a
// terminal, the desktop opener), by release_image, which collects it in the background when it
// ends. All calls are safe from any thread.

#include <string>

#include "kit/base/BaseDefs.h"

// Starts argv[0] with the arguments argv[0..argc-1] and the environment envp (a NULL-ended list
// of "NAME=value" texts; NULL: the caller's own environment). A program name without a '/' is
// searched on the PATH of envp (else of the caller; empty and relative PATH elements are
// skipped, so nothing runs from the working directory by accident). Answers the child's process
// id (a thread_id that is also its team_id), or B_BAD_VALUE, B_ENTRY_NOT_FOUND (no such program),
// B_PERMISSION_DENIED, B_LAUNCH_FAILED (any other reason).
thread_id load_image(int32 argc, const char **argv, const char **envp);

// Waits until the child ends and stores its exit code (or 128 + the signal that ended it) in
// *exitStatus when given. B_TIMED_OUT when the timeout (microseconds) passes first, with the
// child left to a later wait; B_BAD_TEAM_ID for a process that is not a child to be collected.
status_t wait_for_image(team_id team, int32 *exitStatus, bigtime_t timeout = B_INFINITE_TIMEOUT);

// Collects the child in the background once it ends; nobody else may wait for it afterwards.
status_t release_image(team_id team);

// The absolute path of an executable program: a name with a '/' is taken as it is, any other is
// searched on path (NULL: the caller's PATH) as load_image does. "" when there is none.
std::string find_program(const char *name, const char *path = nullptr);
