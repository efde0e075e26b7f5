#pragma once
// The processes of shell runs: which processes belong to a run, signalling all of them, and
// collecting those that the editor inherits.
//
// The editor makes itself the reaper of its commands' descendants (PR_SET_CHILD_SUBREAPER), so a
// process whose parent ends is handed to the editor rather than to the system: a background job
// of an ended shell, or a grandchild that left the command's session with setsid, stays within
// reach. A run's processes are the shell, every process in its process group, every process
// below the shell, and every process below the editor whose environment carries the run's mark
// (kRunMark=<mark>), which the shell and all it starts inherit; so a process that changed its
// group and session and lost its parent is still found.
//
// Threads: every function may be called from any thread; the list of inherited processes waiting
// to be collected is guarded by its own mutex, which nothing else is held under.

#include <sys/types.h>

#include <string>
#include <vector>

// The name of the environment entry that marks a run's processes.
inline constexpr char kRunMark[] = "ONDLE_RUN";

// Makes the editor the reaper of its descendants; done once per process, later calls do nothing.
void BecomeSubreaper();

// A mark no other run of this process has had: "<editor pid>-<serial>".
std::string NewRunMark();

// The run's processes that exist now (the shell included while it has not been collected);
// living leaves out ended ones that another process is to collect.
std::vector<pid_t> RunMembers(pid_t shell, const std::string &mark, bool living = false);

// Sends the signal to the run's group and to every process of the run; answers how many of its
// processes (apart from the shell) there were. SIGCONT follows a SIGTERM or SIGINT, so that a
// stopped process takes it.
int SignalRun(pid_t shell, const std::string &mark, int sig);

// Ends every process of the run other than the shell: SIGTERM, then after graceMs SIGKILL to what
// is left, until none is left. Processes the editor inherited are collected. The shell itself is
// signalled but left to its waiter.
void EndRun(pid_t shell, const std::string &mark, int graceMs);

// Notes the run's processes that the editor inherited, to be collected when they end; and
// collects those noted earlier that have ended.
void KeepOrphans(pid_t shell, const std::string &mark);
void CollectOrphans();
