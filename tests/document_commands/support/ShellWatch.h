#pragma once
// Watching shell runs from the tests: waiting for text to arrive, the command's processes and
// whether they have ended and been collected. Every wait has a generous timeout.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/DocHarness.h"

namespace shellwatch {

inline constexpr char kDone[] = "  Execution Complete.\n";
// Commands that are to be signalled print "ready" first: a signal that reaches the shell while
// it is still setting itself up may be taken by the shell's own handler and lost.
inline constexpr char kReady[] = "ready\n";

// Runs the "$" line the cursor stands on and waits for its report.
std::string RunLine(DocHarness &h, const std::string &reportPrefix = "  ");
// Waits, on the view's notifications, until the text holds what; false after 30 s without any.
bool WaitForText(DocHarness &h, const std::string &what);
// The running command's shell (the document's pid), 0 when none runs.
int32 RunningPid(DocHarness &h);
// The live (not yet ended) processes of a process group, from /proc.
std::vector<pid_t> LiveMembers(int32 pgid);
// Whether every process of the group has ended within the timeout.
bool GroupGone(int32 pgid, int timeoutMs = 60000);
// Whether the process has ended within the timeout (waited for on its pidfd).
bool Ended(pid_t pid, int timeoutMs = 60000);
// Whether the process has been collected by its parent (no longer exists at all).
bool Gone(pid_t pid);
// Whether this process has no child of that id left to collect.
bool Reaped(int32 pid);
// The number after "<key>=" at the start of a line of the text, 0 when there is none.
pid_t NumberAfter(const std::string &text, const std::string &key);

}  // namespace shellwatch
