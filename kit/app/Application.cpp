/*
 * Runs the program's main message loop and turns its life-cycle messages into virtual hook calls.
 * The constructor captures the command line, which Run packs into a message and queues around
 * whatever was already posted; the loop then hands each message to DispatchMessage, which unpacks
 * it for the matching hook or passes it to BLooper. The remote listener lives only for the
 * duration of the loop, and leftover windows are closed after it.
 */
#include "kit/app/Application.h"

#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/app/ApplicationHooks.h"
#include "kit/app/Message.h"
#include "kit/app/RemoteListener.h"

BApplication *be_app = nullptr;
BMessenger be_app_messenger;

namespace {

// The process's command line, as the OS keeps it (NUL-separated arguments).
std::vector<std::string> read_command_line()
{
    // Empty arguments survive: "a\0\0b\0" gives "a", "" and "b". If the file cannot be opened, the
    // list is empty and Run queues no B_ARGV_RECEIVED.
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace

BApplication::BApplication(const char *signature)
    : BLooper("application", B_NORMAL_PRIORITY), fSignature(signature != nullptr ? signature : "")
{
    // The length limit leaves room for the NUL in app_info::signature; the prefix is compared
    // without regard to case. A failure here also keeps Run from starting the listener.
    if (fSignature.size() >= B_MIME_TYPE_LENGTH || strncasecmp(fSignature.c_str(), "application/", 12) != 0)
        fInitStatus = B_BAD_VALUE;
    assert(be_app == nullptr && "only one BApplication at a time");
    be_app = this;
    be_app_messenger = BMessenger(nullptr, this);
    fArgs = read_command_line();
}

BApplication::~BApplication()
{
    be_app_messenger = BMessenger();
    if (be_app == this)
        be_app = nullptr;
}

void BApplication::SetCommandLine(int argc, const char *const *argv)
{
    fArgs.clear();
    // A null entry becomes an empty string, so later arguments keep their index.
    for (int i = 0; i < argc; i++)
        fArgs.push_back(argv[i] != nullptr ? argv[i] : "");
}

thread_id BApplication::Run()
{
    // The atomic exchange lets one caller through; a later call returns before it touches the
    // thread or queue.
    if (fRunning.exchange(true))
        return B_ALREADY_RUNNING;
    fThread = find_thread(nullptr);
    if (fArgs.size() > 1) {
        auto argv = std::make_unique<BMessage>(B_ARGV_RECEIVED);
        argv->AddInt32("argc", static_cast<int32>(fArgs.size()));
        for (const std::string &arg : fArgs)
            argv->AddString("argv", arg);
        // Goes to the front, ahead of messages posted before Run, while B_READY_TO_RUN joins the
        // back behind them.
        fQueue->AddMessageFirst(argv.release());
    }
    fQueue->AddMessage(new BMessage(B_READY_TO_RUN));
    if (fInitStatus == B_OK)
        fListener = kit_private::RemoteListener::Start(fSignature.c_str(), this);
    RunLoop();
    fListener.reset();
    // Windows still open end with the application's loop.
    kit_private::quit_all_windows();
    return fThread.load();
}

void BApplication::Quit()
{
    RequestLoopEnd();
    if (find_thread(nullptr) != fThread.load()) {
        // Locks nest, so one Unlock may not be enough to let the loop thread proceed.
        while (IsLocked())
            Unlock();
    }
}

bool BApplication::QuitRequested()
{
    return true;
}

void BApplication::DispatchMessage(BMessage *message, BHandler *handler)
{
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_ARGV_RECEIVED: {
        std::vector<std::string> args;
        const char *arg;
        for (int32 i = 0; message->FindString("argv", i, &arg) == B_OK; i++)
            args.push_back(arg);
        std::vector<char *> argv;
        // Pointers are taken only once args is complete, since growing that vector could move the
        // strings. The closing null is not counted: three arguments give argc 3 and four pointers.
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ArgvReceived(static_cast<int32>(args.size()), argv.data());
        break;
    }
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    case B_READY_TO_RUN:
        ReadyToRun();
        break;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
}

void BApplication::ArgvReceived(int32, char **) {}
void BApplication::RefsReceived(BMessage *) {}
void BApplication::ReadyToRun() {}
void BApplication::AboutRequested() {}

status_t BApplication::GetAppInfo(app_info *info) const
{
    if (info == nullptr)
        return B_BAD_VALUE;
    char path[PATH_MAX];
    // readlink writes no NUL, hence the byte held back for it.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0)
        return status_from_errno(errno);
    path[length] = '\0';
    char *slash = strrchr(path, '/');
    if (slash == nullptr)
        return B_ENTRY_NOT_FOUND;
    // For "/usr/bin/prog" the folder is the first 8 characters, "/usr/bin"; for "/prog" the slash
    // itself is kept, giving "/".
    std::string folder(path, slash == path ? 1 : slash - path);
    info->ref = entry_ref(folder.c_str(), slash + 1);
    info->thread = Thread();
    info->team = getpid();
    info->port = -1;
    info->flags = B_MULTIPLE_LAUNCH;
    strncpy(info->signature, fSignature.c_str(), B_MIME_TYPE_LENGTH - 1);
    info->signature[B_MIME_TYPE_LENGTH - 1] = '\0';
    return B_OK;
}
