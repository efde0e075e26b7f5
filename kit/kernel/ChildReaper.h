// The child reaper: collects ended children that nobody waits for.
//
// A process that is a child subreaper inherits the orphans of its descendants; those that nobody
// owns would stay zombies for good. Code that starts a child and waits for it owns that child:
// it calls child_forking() before fork, child_owned() after it (in the parent), and
// child_collected() once it has waited for it. The reaper never collects an owned child, nor any
// child while a fork is between child_forking() and child_owned(), so an owner's exit status is
// never taken from it.

#pragma once

#include <sys/types.h>

namespace kit_private {

void child_forking();
// pid < 0 (the fork failed) only ends the fork.
void child_owned(pid_t pid);
void child_collected(pid_t pid);

// Starts the reaper's thread once; later calls do nothing, unless no thread could be made.
void start_child_reaper();

}  // namespace kit_private
