// BApplication: the window list and the cursor calls, which the window code and the display
// server feed through the hooks of ApplicationHooks.h.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "kit/app/Application.h"
#include "kit/app/ApplicationHooks.h"
#include "kit/kernel/OS.h"

namespace {

struct WindowEntry {
    BWindow *window;
    BLooper *looper;
};

struct WindowList {
    std::mutex mutex;
    std::vector<WindowEntry> entries;
};

WindowList &window_list()
{
    static WindowList *list = new WindowList;  // windows may outlive static destruction
    return *list;
}

std::atomic<kit_private::cursor_hook> sCursorHook{nullptr};
std::atomic<bool> sCursorHidden{false};

void request_cursor(kit_private::cursor_request request, const void *cursor, bool sync)
{
    if (kit_private::cursor_hook hook = sCursorHook.load())
        hook(request, cursor, sync);
}

}  // namespace

void kit_private::set_cursor_hook(cursor_hook hook)
{
    sCursorHook.store(hook);
}

void kit_private::register_window(BWindow *window, BLooper *looper)
{
    WindowList &list = window_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.entries.push_back(WindowEntry{window, looper});
}

void kit_private::unregister_window(BWindow *window)
{
    WindowList &list = window_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                      [&](const WindowEntry &e) { return e.window == window; }),
                       list.entries.end());
}

void kit_private::quit_all_windows()
{
    // One at a time, through their messengers, so that a window deleting itself meanwhile is
    // never touched. A window already on its way out is waited for (it unregisters itself when
    // it is deleted), but not for ever.
    bigtime_t giveUp = system_time() + 10000000;
    while (system_time() < giveUp) {
        BMessenger target;
        {
            WindowList &list = window_list();
            std::lock_guard<std::mutex> lock(list.mutex);
            if (list.entries.empty())
                return;
            target = BMessenger(nullptr, list.entries.front().looper);
        }
        BLooper *looper = nullptr;
        if (target.LockTarget() && target.Target(&looper) != nullptr && looper != nullptr)
            looper->Quit();
        else
            snooze(1000);
    }
}

int32 BApplication::CountWindows() const
{
    WindowList &list = window_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    return static_cast<int32>(list.entries.size());
}

BWindow *BApplication::WindowAt(int32 index) const
{
    WindowList &list = window_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (index < 0 || index >= static_cast<int32>(list.entries.size()))
        return nullptr;
    return list.entries[index].window;
}

void BApplication::SetCursor(const void *cursor)
{
    request_cursor(kit_private::CURSOR_SET_DATA, cursor, false);
}

void BApplication::SetCursor(const BCursor *cursor, bool sync)
{
    request_cursor(kit_private::CURSOR_SET_OBJECT, cursor, sync);
}

void BApplication::HideCursor()
{
    sCursorHidden = true;
    request_cursor(kit_private::CURSOR_HIDE, nullptr, false);
}

void BApplication::ShowCursor()
{
    sCursorHidden = false;
    request_cursor(kit_private::CURSOR_SHOW, nullptr, false);
}

void BApplication::ObscureCursor()
{
    request_cursor(kit_private::CURSOR_OBSCURE, nullptr, false);
}

bool BApplication::IsCursorHidden() const
{
    return sCursorHidden.load();
}
