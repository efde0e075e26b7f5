#pragma once
// The desktop's selections over Xlib (internal): CLIPBOARD and PRIMARY, both ways and of any size
// (the incremental transfer of large selections is done here, which SDL's clipboard lacks), and
// the bell.
//
// One thread of its own holds an X connection and an invisible window; it owns the selections
// the program commits and answers other programs' requests for as long as the program runs.
// Other threads hand it jobs and wait for the answer. Used only with the x11 backend (SDL's
// dummy driver keeps the clipboard inside the program).

#include <string>

#include "kit/support/SupportDefs.h"

namespace kit_private {

// Makes X protocol errors print one line instead of ending the program (Xlib's default). The
// handler is the process's own; the display server installs it again after SDL's start-up,
// which puts in one of its own.
void install_x_error_handler();


enum x11_selection { X11_CLIPBOARD, X11_PRIMARY };

// Installs the desktop stores for be_clipboard ("system": CLIPBOARD) and the clipboard named
// "primary" (PRIMARY). They connect to X on first use.
void install_x11_clipboards();
// The selection thread (false and empty answers without X). Own: the program owns the selection
// with text from now on; Read: the text of the selection's owner (false when it did not hand it
// over, with *error saying why; true and empty when nobody owns it); Count: changes of owner.
bool x11_available();
bool x11_own(x11_selection which, const std::string &text);
bool x11_owns(x11_selection which);
bool x11_read(x11_selection which, std::string *text, std::string *error);
uint32 x11_count(x11_selection which);

// Rings the desktop's bell (nothing without X). Any thread; does not wait.
void x11_bell();

namespace testing {
// Bells rung on the X display so far.
int32 x11_bells_rung();
// True once the selection engine has an X connection.
bool x11_selections_available();
}  // namespace testing

}  // namespace kit_private
