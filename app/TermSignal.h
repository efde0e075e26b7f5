#pragma once
// TermSignal: SIGTERM (what a desktop's logout or `kill` sends) becomes a quit request to the
// application, so the editor asks about unsaved work as when its last window closes, instead of
// ending at once and losing it.
//
// Threads. The signal handler only writes one byte to a pipe (safe in a handler); a thread of
// its own reads the pipe and posts B_QUIT_REQUESTED to the application. The handler is the
// process's, set once; programs the editor starts get the default back when they exec.

class BLooper;

// Starts watching for SIGTERM on behalf of target (normally be_app). False when the pipe or
// the thread could not be made (SIGTERM then keeps its default).
bool WatchTermSignal(BLooper *target);
