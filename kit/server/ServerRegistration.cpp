// Installs the display server into the kit when a program that links it starts: the window
// link, the cursor hook, the bell and the desktop clipboard. The build makes every program that
// links the server keep this file (it asks the linker for the anchor below).

#include "kit/app/Beep.h"
#include "kit/app/ClipboardStore.h"
#include "kit/server/DisplayServer.h"
#include "kit/server/X11Selection.h"

extern "C" {
int ondle_kit_server_anchor = 0;
}

namespace kit_private {
void install_cursor_hook();
}

namespace {

struct Install {
    Install()
    {
        kit_private::set_display_link(&kit_private::DisplayServer::Get());
        kit_private::install_cursor_hook();
        set_beep_hook(kit_private::x11_bell);
        kit_private::install_x11_clipboards();
    }
};

const Install sInstall;

}  // namespace
