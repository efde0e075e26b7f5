#pragma once
// app_info: what a running program tells about itself (BApplication::GetAppInfo).

#include "kit/storage/EntryRef.h"
#include "kit/storage/StorageDefs.h"  // B_MIME_TYPE_LENGTH
#include "kit/support/SupportDefs.h"

// Launch flags of app_info::flags.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
    B_BACKGROUND_APP = 0x4,
    B_ARGV_ONLY = 0x8,
};

struct app_info {
    thread_id thread = -1;   // the application's loop thread
    team_id team = -1;       // the process id
    port_id port = -1;       // no kernel port stands for the application here
    uint32 flags = B_MULTIPLE_LAUNCH;
    entry_ref ref;           // the program's own file
    char signature[B_MIME_TYPE_LENGTH] = {};
};
