// Status texts posted to a window.

#include "document/DoMsg.h"

#include <cstdio>

#include "messages/Messages.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"

void DoMsg(BLooper *win, const char *format, int32 value)
{
    if (win == nullptr || format == nullptr)
        return;
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    snprintf(text, sizeof(text), format, (int)value);
#pragma GCC diagnostic pop
    BMessage message(MSG_STATUS_TEXT);
    message.AddString(FIELD_TEXT, text);
    // Never waits for room: the poster usually holds a document's lock, which the window's thread
    // may be waiting for. A status text for a full queue is dropped.
    win->TryPostMessage(&message);
}
