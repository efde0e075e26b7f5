#pragma once
// Watching files for changes made by anyone (this program included): one process-wide thread
// reads the kernel's file notifications (inotify) and calls a hook per watched file.
//
// A file is watched through its folder, so that a file replaced by a rename (the way careful
// programs save, this one included), deleted, or written in place is seen alike, and a file
// that comes back under its name is seen again. The watched name is resolved once, when the
// watch starts (symbolic links followed), so that a link's target is what is watched.
//
// A burst of notifications for one file (a writer writing in pieces) is folded into one call
// once the file has been quiet for kFileWatchQuiet, or at the latest kFileWatchLongest after
// the first of them. The hook is told whether the file exists at that moment.
//
// Threads. watch_file and stop_watching_file may be called from any thread. Hooks run on the
// watcher's thread, one at a time, outside every lock of this file; a hook must not wait for a
// thread that may be inside stop_watching_file. When stop_watching_file returns, the watch's
// hook is not running and will not run again (unless the caller is that hook itself). A hook
// that answers false ends its watch (its target has gone).

#include <functional>

#include "kit/support/SupportDefs.h"

enum file_watch_opcode : int32 {
    B_FILE_WATCH_CHANGED = 1,  // the file exists (written, replaced or created)
    B_FILE_WATCH_GONE = 2,     // the file (or its folder) is no longer there
};

inline constexpr bigtime_t kFileWatchQuiet = 30000;
inline constexpr bigtime_t kFileWatchLongest = 300000;

using file_watch_hook = std::function<bool(int32 opcode)>;

// Starts watching path; answers the watch's id (above 0), or B_BAD_VALUE for an empty path or a
// missing hook, B_ENTRY_NOT_FOUND when the folder does not exist, or another error of the
// kernel's (too many watches).
int32 watch_file(const char *path, file_watch_hook hook);
// Ends a watch. B_BAD_VALUE for an id that is not watching.
status_t stop_watching_file(int32 id);
