// OndleWindow::KeyDown: keys relayed by the keyboard relay program.

#include "window/OndleWindow.h"

#include <cstring>

#include "kit/app/Message.h"
#include "messages/Messages.h"
#include "render/BMapView.h"

namespace {

// The relay's command codes and what the window posts to itself for each; the posted command is
// then routed as if chosen from a menu.
struct RelayRoute {
    int32 rawChar;
    uint32 command;
};

const RelayRoute kRelayRoutes[] = {
    {RELAY_CUT, B_CUT},
    {RELAY_COPY, B_COPY},
    {RELAY_PASTE, B_PASTE},
    {RELAY_KILL, CMD_KILL},
    {RELAY_FIND_AGAIN, CMD_FIND_FORWARD},
    {RELAY_FIND_SELECTION, CMD_FIND_SELECTION},
    {RELAY_SAVE, CMD_SAVE},
    {RELAY_PREV_DOC, MSG_PREV_DOC},
    {RELAY_NEXT_DOC, MSG_NEXT_DOC},
    {RELAY_ACTIVATE, MSG_ACTIVATE_WINDOW},
    {RELAY_MAKE, CMD_MAKE},
    {RELAY_MAKE_RUN, CMD_MAKE_RUN},
};

}  // namespace

void OndleWindow::KeyDown(BMessage *message)
{
    int32 rawChar = 0;
    message->FindInt32(FIELD_RAW_CHAR, &rawChar);
    for (const RelayRoute &route : kRelayRoutes) {
        if (route.rawChar == rawChar) {
            PostMessage(route.command);
            return;
        }
    }
    // Any other value is a typed key: the editing view reads "key" and "modifiers" from the
    // message being handled, which the relay message is.
    const void *bytes = nullptr;
    ssize_t size = 0;
    if (message->FindData(FIELD_BYTES, B_STRING_TYPE, &bytes, &size) != B_OK || bytes == nullptr)
        return;
    const int32 length = static_cast<int32>(strnlen(static_cast<const char *>(bytes), size));
    if (length > 0)
        editView->KeyDown(static_cast<const char *>(bytes), length);
}
