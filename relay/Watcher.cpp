// TApp::Watcher: the terminal set-up and the loop that relays every byte typed.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kit/app/Message.h"
#include "messages/Messages.h"
#include "relay/EditorLink.h"
#include "relay/KeyParser.h"
#include "relay/TApp.h"
#include "relay/Terminal.h"

namespace {

// The next byte of standard input (0 to 255); -1 at the end of input (or when the terminal has
// gone), -2 when woken (a quit request or a signal).
int ReadByte()
{
    for (;;) {
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {RelayWakeFd(), POLLIN, 0}};
        int n = poll(p, RelayWakeFd() >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (p[1].revents & POLLIN)
            return -2;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            unsigned char byte;
            ssize_t got = read(STDIN_FILENO, &byte, 1);
            if (got == 1)
                return byte;
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return -1;
        }
    }
}

// Sends one key. An editor not found at start, or gone since, is looked for again first, so a
// relay started before the editor reaches it once it runs. An editor that turns out to have gone
// during the send is looked for once more (it may have been restarted); when there is none, the
// key is reported lost like any key typed while the editor is not running. Any other failure
// (the editor refused the message) is not reported.
void Relay(EditorLink &editor, const BMessage &message)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        if (!editor.IsValid() && !editor.Lookup())
            break;
        if (editor.Send(message, RelayWakeFd()) != B_BAD_PORT_ID)
            return;
    }
    if (CaughtSignal() == 0)
        printf("Couldn't connect, Load ONDLE first\n");
}

}  // namespace

int32 TApp::Watcher()
{
    const char *device = ttyname(STDIN_FILENO);
    printf("Vantikor on '%s'\n", device != nullptr ? device : "");

    termios raw;
    if (SaveTIO(&raw)) {
        // Signals stay on (Ctrl-C), and so do the input flags such as CR to LF.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    }

    EditorLink editor(ONDLE_SIGNATURE);
    BMessage message(MSG_RELAY_KEY);
    message.AddString(FIELD_BYTES, "HAHA");
    message.AddInt32(FIELD_RAW_CHAR, 0);
    message.AddInt32(FIELD_KEY, 0);
    message.AddInt32(FIELD_KROO_WINDOW, 0);
    KeyParser parser;
    bool trace = false;

    printf("Press <Esc> <q> to Quit, <Esc> <?> for Help\n");
    fflush(stdout);

    bool ended = false;  // the end of input, or a signal
    while (stop.load() == 0) {
        int b = ReadByte();
        if (b == -2) {
            if (CaughtSignal() != 0)
                break;
            continue;  // stop is set
        }
        if (b < 0) {
            ended = true;
            break;
        }
        if (trace)
            printf("chr(%d,%x)[%d]\n", b, b, parser.State());
        KeyStep step = parser.Feed(b);
        switch (step.action) {
        case KeyStep::kHelp:
            ShowHelp();
            break;
        case KeyStep::kToggleTrace:
            trace = !trace;
            printf("ASCII output %sabled\n", trace ? "en" : "dis");
            break;
        case KeyStep::kQuit:
            be_app->PostMessage(B_QUIT_REQUESTED);
            stop.store(1);
            break;
        case KeyStep::kNone:
            break;
        }
        if (step.value > 0) {
            char bytes[2] = {static_cast<char>(step.value & 0xFF), '\0'};
            message.ReplaceString(FIELD_BYTES, bytes);
            message.ReplaceInt32(FIELD_RAW_CHAR, step.value);
            message.ReplaceInt32(FIELD_KEY, step.key);
            message.ReplaceInt32(FIELD_KROO_WINDOW, parser.Window());
            Relay(editor, message);
        }
        fflush(stdout);
        if (CaughtSignal() != 0)
            break;
    }

    if (CaughtSignal() == 0) {
        printf("KROO: watcher() terminated okay\n");
        fflush(stdout);
    }
    // The end of input or a signal ends the program too; a quit command has asked already.
    if ((ended || CaughtSignal() != 0) && stop.load() == 0)
        be_app->PostMessage(B_QUIT_REQUESTED);
    return 0;
}
