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
// alone.

#include <sys/types.h>

#include <atomic>

#include "kit/app/Messenger.h"
#include "kit/support/SupportDefs.h"

class Buff;

struct ShellRun {
    Buff *doc = nullptr;
    int readFd = -1;               // the pipe's read end (the write end is closed after fork)
    int stopFd = -1;               // eventfd, see above; closed by the document
    pid_t child = 0;               // the shell, leader of the command's own process group
    thread_id thread = -1;         // the reader thread, waited for by the document
    BMessenger window;             // execwin: a report for a closed window is dropped
    std::atomic<bool> stopping{false};
};
