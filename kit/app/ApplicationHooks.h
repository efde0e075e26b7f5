#pragma once
// Application hooks (internal): what the window code and the display server give the application
// object, which sits below them and cannot call them directly.
//
// Windows register themselves from construction to deletion (the window list). The display
// server installs the cursor hook when it starts.

#include "kit/support/SupportDefs.h"

class BLooper;
class BWindow;

namespace kit_private {

enum cursor_request { CURSOR_SET_DATA, CURSOR_SET_OBJECT, CURSOR_HIDE, CURSOR_SHOW, CURSOR_OBSCURE };

// Called on the caller's thread; `cursor` is the 68-byte data or the BCursor, per request.
using cursor_hook = void (*)(cursor_request request, const void *cursor, bool sync);
void set_cursor_hook(cursor_hook hook);

// The window list. `looper` is the same object as `window`, as a looper (the application cannot
// convert the pointer itself).
void register_window(BWindow *window, BLooper *looper);
void unregister_window(BWindow *window);
// Locks and quits every window still open (the application does this when its loop has ended).
void quit_all_windows();

}  // namespace kit_private
