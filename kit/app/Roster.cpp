/*
 * Maps an application signature to a program path, then either turns that path into an entry_ref
 * or starts it as a child process. FindApp and Launch share one lookup, program_for, whose empty
 * result means that no program stands for the signature and becomes B_LAUNCH_FAILED. IsRunning
 * takes another route: it makes a messenger for the signature and asks whether that has a valid
 * target.
 */
#include "kit/app/Roster.h"

#include <strings.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/app/Application.h"
#include "kit/app/Messenger.h"
#include "kit/kernel/Image.h"
#include "kit/storage/Entry.h"

namespace {

const BRoster gRoster;

// The terminal: $TERMINAL (a program name or path, never a command line), else the Debian
// alternative, else xterm.
std::string find_terminal()
{
    const char *chosen = getenv("TERMINAL");
    if (chosen != nullptr && chosen[0] != '\0') {
        // A $TERMINAL that names no program to be found is passed over, not reported as an error.
        std::string path = find_program(chosen);
        if (!path.empty())
            return path;
    }
    for (const char *name : {"x-terminal-emulator", "xterm"}) {
        std::string path = find_program(name);
        if (!path.empty())
            return path;
    }
    return "";
}

std::string program_for(const char *signature)
{
    if (strcasecmp(signature, B_FILE_MANAGER_SIGNATURE) == 0)
        return find_program("xdg-open");
    if (strcasecmp(signature, B_TERMINAL_SIGNATURE) == 0)
        return find_terminal();
    // be_app is null while there is no application object, and the program's own signature is then
    // unknown.
    if (be_app != nullptr && strcasecmp(signature, be_app->Signature()) == 0) {
        app_info info;
        if (be_app->GetAppInfo(&info) == B_OK)
            return info.ref.Path();
    }
    return "";
}

}  // namespace

const BRoster *be_roster = &gRoster;

BRoster::BRoster() = default;
BRoster::~BRoster() = default;

status_t BRoster::FindApp(const char *signature, entry_ref *app) const
{
    if (signature == nullptr || app == nullptr)
        return B_BAD_VALUE;
    std::string path = program_for(signature);
    if (path.empty())
        return B_LAUNCH_FAILED;
    return get_ref_for_path(path.c_str(), app);
}

status_t BRoster::Launch(const char *signature, int32 argc, const char *const *args, team_id *team,
                         const char *const *env) const
{
    if (signature == nullptr || argc < 0 || (argc > 0 && args == nullptr))
        return B_BAD_VALUE;
    std::string path = program_for(signature);
    if (path.empty())
        return B_LAUNCH_FAILED;
    std::vector<const char *> argv{path.c_str()};
    for (int32 i = 0; i < argc; i++)
        argv.push_back(args[i]);
    argv.push_back(nullptr);
    // The count leaves out the closing null: two arguments make four entries in argv and a count
    // of 3.
    thread_id child = load_image(static_cast<int32>(argv.size() - 1), argv.data(),
                                 const_cast<const char **>(env));
    if (child < 0)
        return child;
    release_image(child);
    // Written only on success; a failed launch leaves *team as it was.
    if (team != nullptr)
        *team = child;
    return B_OK;
}

bool BRoster::IsRunning(const char *signature) const
{
    return signature != nullptr && BMessenger(signature).IsValid();
}
