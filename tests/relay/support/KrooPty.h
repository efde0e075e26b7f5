#pragma once
// The relay program run by a test in a pseudo-terminal of its own: the test types into the
// terminal's master side, reads what the relay prints there, looks at the terminal's settings
// through the slave side (which it keeps open) and sees how the program ends.
//
// Every wait has a generous deadline and answers false (or -1) when it runs out, so that a test
// fails loudly instead of hanging.

#include <sys/types.h>
#include <termios.h>

#include <string>

inline constexpr int kKrooTimeoutMs = 30000;

class KrooPty {
public:
    struct Options {
        // The terminal is the relay's controlling terminal (Ctrl-C raises SIGINT, closing the
        // terminal raises SIGHUP); without, closing it is only the end of input.
        bool controlling = true;
        // Standard output and error go to a pipe instead of the terminal (to read what the
        // relay prints after its terminal has gone).
        bool outputToPipe = false;
        // The terminal's settings at start: the system's defaults for a new terminal with
        // these input flags cleared (ICRNL: the Enter key arrives as CR, as from a terminal
        // that sends CR LF).
        tcflag_t clearInput = ICRNL;
    };

    // Starts the relay (KROO_BINARY) with the test's environment.
    KrooPty() : KrooPty(Options{}) {}
    explicit KrooPty(const Options &options);
    // Kills a relay still running.
    ~KrooPty();
    KrooPty(const KrooPty &) = delete;
    KrooPty &operator=(const KrooPty &) = delete;

    bool Started() const { return fPid > 0; }
    pid_t Pid() const { return fPid; }

    // Writes bytes into the terminal, as typed (all of them, waiting while the terminal is full).
    void Type(const std::string &bytes);
    // Waits until what the relay printed (CR LF read as LF) holds text after position from;
    // answers whether it did.
    bool WaitFor(const std::string &text, size_t from = 0, int timeoutMs = kKrooTimeoutMs);
    // Waits for the start-up lines (the terminal is raw from then on) and answers whether they came.
    bool WaitReady() { return WaitFor("Press <Esc> <q> to Quit, <Esc> <?> for Help\n"); }
    // Waits until the relay's application listens under its signature (its message loop runs;
    // the start-up lines may come before) and answers whether it does.
    bool WaitListening(int timeoutMs = kKrooTimeoutMs);
    // Everything printed so far (CR LF read as LF).
    std::string Output();

    // The terminal's settings now, and as they were before the relay started.
    termios Settings() const;
    const termios &Before() const { return fBefore; }

    // Waits for the program to end: its exit status, 128 + the signal that ended it, or -1.
    int WaitForExit(int timeoutMs = kKrooTimeoutMs);
    // Whether it still runs.
    bool Running();
    void Signal(int signal);
    // Closes the terminal's master side: the relay's input ends (and, when the terminal is its
    // controlling terminal, it gets SIGHUP).
    void CloseTerminal();
    // Closes the reading end of the output pipe: what the relay prints from then on goes nowhere.
    void CloseOutput();

private:
    void Drain(int timeoutMs);

    pid_t fPid = -1;
    int fPidFd = -1;
    int fMaster = -1;
    int fSlave = -1;
    int fPipe = -1;  // reading end of the output pipe, or -1
    bool fEnded = false;
    int fStatus = -1;
    termios fBefore{};
    std::string fOutput;
};
