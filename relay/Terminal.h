#pragma once
// The relay's terminal and its ways out: the saved settings, the wake-up pipe and the signals.
//
// The terminal is the process's standard input. Its settings as found at start are saved once
// (SaveTIO) and put back by RestoreTIO, which main registers to run at exit and which every way
// out reaches: the quit command, a quit request, the end of input, Ctrl-C, SIGTERM and SIGHUP.
//
// Signals. The handlers of SIGINT, SIGTERM and SIGHUP only note the signal and write a byte into
// the wake-up pipe; printing, restoring and exiting happen later in ordinary code. The same pipe
// wakes the terminal watcher for a quit request. Its byte is never read, so once written every
// later wait sees it at once: the relay never needs to block again after it was asked to end.
// SIGPIPE is ignored, so that neither a vanished editor nor a closed standard output ends the
// program with the terminal left raw.

#include <termios.h>

// Creates the wake-up pipe and installs the handlers. Call once, from main, before any thread.
void InstallRelaySignals();
// The reading end of the wake-up pipe (-1 before InstallRelaySignals).
int RelayWakeFd();
// Makes every wait on RelayWakeFd return. Any thread, and signal handlers.
void WakeRelay();
// The signal that asked the relay to end, or 0.
int CaughtSignal();

// Saves the terminal's settings, as found, for RestoreTIO. False when standard input has none.
bool SaveTIO(termios *copy);
// Puts the saved settings back (once pending output is written, discarding pending input) and
// forgets them. Does nothing when none were saved.
void RestoreTIO();
