#pragma once
// BRoster: finding and starting other programs by application signature.
//
// Two signatures stand for programs of the desktop: the file manager
// ("application/x-vnd.Be-TRAK") is the desktop's opener, xdg-open; the terminal
// ("application/x-vnd.Be-SHEL") is $TERMINAL, else x-terminal-emulator, else xterm, the first
// that exists on PATH. The running application's own signature is its own program file. Any
// other signature is unknown here (B_LAUNCH_FAILED). Signatures compare without regard to case.
//
// be_roster is one process-wide object without state; its calls are safe from any thread.

#include "kit/storage/EntryRef.h"
#include "kit/support/SupportDefs.h"

inline constexpr const char *B_FILE_MANAGER_SIGNATURE = "application/x-vnd.Be-TRAK";
inline constexpr const char *B_TERMINAL_SIGNATURE = "application/x-vnd.Be-SHEL";

class BRoster {
public:
    BRoster();
    ~BRoster();

    // The program file for the signature in *app. B_BAD_VALUE for a null argument,
    // B_LAUNCH_FAILED when no program stands for the signature.
    status_t FindApp(const char *signature, entry_ref *app) const;

    // Starts the program for the signature with the arguments args[0..argc-1] (not counting the
    // program itself) and the environment env (NULL: the caller's). The child is collected in
    // the background. Answers B_OK and the child's process id in *team (when given).
    status_t Launch(const char *signature, int32 argc, const char *const *args,
                    team_id *team = nullptr, const char *const *env = nullptr) const;

    // Whether a program with the signature listens for messages (see BMessenger).
    bool IsRunning(const char *signature) const;
};

extern const BRoster *be_roster;
