// Handing the document's folder or file to other programs: the file manager (Browse, Launch)
// and a terminal started in the document's folder (TermHire). Paths always travel as single
// arguments or entry_refs, never through a shell line.

#include "document/UBuffer.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "messages/Messages.h"
#include "document/ShellEnv.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/app/Messenger.h"
#include "kit/app/Roster.h"
#include "kit/kernel/Image.h"
#include "kit/storage/Directory.h"
#include "kit/storage/Path.h"

extern char **environ;

namespace {

status_t OpenWithFileManager(const entry_ref &target)
{
    BMessenger tracker(TRACKER_SIGNATURE);
    if (!tracker.IsValid())
        return B_ERROR;
    BMessage open(MSG_TRACKER_OPEN);
    open.AddRef(FIELD_REFS, &target);
    return tracker.SendMessage(&open);
}

status_t HireTerminal(const entry_ref *folder)
{
    std::string program;
    entry_ref app;
    if (be_roster != nullptr && be_roster->FindApp(TERMINAL_SIGNATURE, &app) == B_OK) {
        BPath path(&app);
        if (path.InitCheck() == B_OK && path.Path() != nullptr)
            program = path.Path();
    }
    if (program.empty()) {
        printf("Strange, can't find Terminal..\n");
        program = "/boot/apps/Terminal";
    }
    std::string folderPath;
    if (folder != nullptr) {
        BPath path(folder);
        if (path.InitCheck() == B_OK && path.Path() != nullptr)
            folderPath = path.Path();
    }
    std::vector<std::string> env =
        TermHireEnvironment(environ, folderPath.empty() ? nullptr : folderPath.c_str());
    std::vector<const char *> envp;
    for (const std::string &entry : env)
        envp.push_back(entry.c_str());
    envp.push_back(nullptr);
    const char *argv[] = {program.c_str(), nullptr};
    const thread_id started = load_image(1, argv, envp.data());
    if (started < 0)
        return B_ERROR;
    release_image(started);  // the terminal lives on its own; it is collected when it ends
    return B_OK;
}

}  // namespace

int32 Buff::Browse(BLooper *win, OAction what)
{
    status_t s = B_OK;
    const bool hasFile = !ref.IsEmpty();
    // The document's folder: its file's folder under the name ".".
    entry_ref folder(ref.directory.c_str(), ".");
    if (what == CMD_BROWSE || what == CMD_TERMHIRE) {
        if (hasFile) {
            BDirectory dir(&folder);
            s = dir.InitCheck();
        } else {
            s = B_ENTRY_NOT_FOUND;
        }
    } else if (!hasFile) {
        s = B_ENTRY_NOT_FOUND;  // nothing to launch
    }

    if (what == CMD_BROWSE || what == CMD_LAUNCH) {
        if (s != B_OK) {
            beep();
            return 0;
        }
        s = OpenWithFileManager(what == CMD_BROWSE ? folder : ref);
    } else if (what == CMD_TERMHIRE) {
        // A document without a file still gets a terminal, only without FOLDER_PATH.
        s = HireTerminal(s == B_OK ? &folder : nullptr);
    }

    if (s != B_OK) {
        beep();
        return 0;
    }
    ShowStatus(win, what == CMD_BROWSE ? "Browsed" : what == CMD_LAUNCH ? "Launched" : "Termhire");
    return 0;
}
