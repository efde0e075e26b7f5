#pragma once
// The state of one running shell command, shared by the document and the command's reader thread.
//
// Threads and ownership. The document's thread (or the application, under the document's lock)
// creates the run in MyExec and owns it: it frees it when the next command starts or when the
// document ends, after the reader thread has been waited for. The reader thread owns readFd and
// pidFd while it runs and closes them itself; it touches the document only under the document's
// lock. stopFd is an eventfd that becomes readable, for good, when the document asks the reader
// to give up (the document is being destroyed); the reader then stops inserting, makes sure the
// command's process group ends and collects the child, and never touches the document again.
// stopping is set before stopFd is signalled, so a reader that sees either leaves the document
// alone. ctlFd is an eventfd through which the document asks the reader to end every process of
// the run (a terminate, or an interrupt after the shell has gone); the reader does the waiting
// that takes, so the document's thread never does.

#include <sys/types.h>

#include <atomic>
#include <string>

#include "kit/app/Messenger.h"
#include "kit/support/SupportDefs.h"

class Buff;

struct ShellRun {
    Buff *doc = nullptr;
    int readFd = -1;               // the pipe's read end (the write end is closed after fork)
    int stopFd = -1;               // eventfd, see above; closed by the document
    int ctlFd = -1;                // eventfd, see above; closed by the document
    pid_t child = 0;               // the shell, leader of the command's own process group
    thread_id thread = -1;         // the reader thread, waited for by the document
    std::string mark;              // the run's mark in the environment (RunProcesses.h)
    BMessenger window;             // execwin: a report for a closed window is dropped
    std::atomic<bool> stopping{false};
    // What the document asked through ctlFd: kAskInterrupt, kAskTerminate (bits).
    static constexpr int kAskInterrupt = 1;
    static constexpr int kAskTerminate = 2;
    std::atomic<int> asked{0};
};
