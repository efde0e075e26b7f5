#pragma once
// Test support of the display server (no SDL in this header): input injected at the server, so
// that it takes the same road as real input (SDL's queue, then the key and pointer translation),
// and the pixels the server has presented, read back.
//
// Injection works with every backend; on the headless one it is the only input there is. Every
// call returns once SDL's queue holds the events (not once the window has handled them).

#include <string>
#include <vector>

#include "kit/interface/Rect.h"
#include "kit/support/SupportDefs.h"

class BWindow;

namespace kit_private::testing {

bool headless();

// A key press and release. combo: modifier names joined by '+' before the key's SDL name, e.g.
// "B", "Shift+F3", "Ctrl+B", "Keypad +", "AltGr+Q", "Super+Left". Modifiers: Shift, Ctrl, Alt
// (the left one), AltGr (the right Alt), Super, RShift, RCtrl. text: what the layout types with
// the key (NULL: nothing), as SDL would report it; numLock: Num Lock is on. press/release: which
// halves to send. B_BAD_VALUE for a name SDL does not know.
// pushedAt (when given) receives the system_time() at which the events entered SDL's queue.
status_t inject_key(BWindow *window, const char *combo, const char *text = nullptr,
                    bool numLock = false, bool press = true, bool release = true,
                    bigtime_t *pushedAt = nullptr);
// Typing a string as a US keyboard would: letters, digits, space, Enter ('\n'), Tab ('\t') and the
// unshifted punctuation as key presses with their text (Shift for capitals); anything else as
// text without a key (as composed characters arrive).
status_t inject_typing(BWindow *window, const char *text);
// Text without a key press (a composed character).
status_t inject_text(BWindow *window, const char *text);
// Pointer motion to where (window coordinates) with the buttons held (kit button bits).
status_t inject_mouse_move(BWindow *window, BPoint where, uint32 buttons);
// A press or release of one button (B_PRIMARY_MOUSE_BUTTON, ...) with SDL's click count.
status_t inject_mouse_button(BWindow *window, BPoint where, uint32 button, bool down,
                             int32 clicks = 1);
// The wheel: dy > 0 turned away from the user (SDL's sense).
status_t inject_wheel(BWindow *window, float dx, float dy);
// The pointer left the window.
status_t inject_leave(BWindow *window);
// The desktop minimised (true) or restored (false) the window.
status_t inject_minimized(BWindow *window, bool minimized);
// The window manager's close button.
status_t inject_close(BWindow *window);
// Files dropped on the window at the pointer's last position.
status_t inject_drop(BWindow *window, const std::vector<std::string> &paths);

// Waits until the server has handled everything queued so far (requests and SDL events).
void wait_idle();
// The presented pixels of rect (window coordinates) as 0x00RRGGBB, row by row; false when the
// window has nothing on screen or rect reaches outside it.
bool read_screen_pixels(BWindow *window, BRect rect, std::vector<uint32> *pixels);
// The X window of the window (0 on other backends).
unsigned long x11_window(BWindow *window);
// On a real X server, as another client (B_ERROR without one): the window manager's close request
// (WM_DELETE_WINDOW) to an X window; files dragged in and dropped at (x, y) of it by the XDND
// protocol (B_NOT_ALLOWED when the window refuses them).
status_t x11_send_close_request(unsigned long window);
// Asks the owner of the X selection `selection` ("CLIPBOARD", "PRIMARY") for `target` on
// behalf of a window that no longer exists, as a client that quit before the answer would.
status_t x11_request_for_gone_window(const char *selection, const char *target);
status_t x11_drop_files(unsigned long window, int x, int y, const std::vector<std::string> &paths);
// The cursor last set: a BCursorID, or 0 for one made from data.
int32 current_cursor();

}  // namespace kit_private::testing
