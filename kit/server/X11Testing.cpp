// Test support on a real X server: what a window manager and a file manager would do to a
// window (the close request; a drag-and-drop of files by the XDND protocol), done by a client
// connection of its own, as another program would.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "kit/kernel/OS.h"
#include "kit/server/ServerTesting.h"

namespace kit_private::testing {

namespace {

// Waits for the next event matching accept, at most until deadline.
bool next_event(Display *display, XEvent *event, bigtime_t deadline,
                bool (*accept)(const XEvent &, void *), void *arg)
{
    // Events that do not match are discarded, so a caller must accept every kind it still needs.
    // Queued events are looked at before the clock, so one that has already arrived counts even
    // after the deadline.
    for (;;) {
        // XPending also flushes our own requests and sees events Xlib has already read from the
        // socket, which poll alone would miss.
        while (XPending(display) > 0) {
            XNextEvent(display, event);
            if (accept(*event, arg))
                return true;
        }
        bigtime_t left = deadline - system_time();
        if (left <= 0)
            return false;
        pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        // Converts microseconds to milliseconds. The added 1 keeps a short rest from becoming a
        // zero timeout and a busy loop: 500 left gives 0 + 1 = 1 ms.
        poll(&fd, 1, (int)(left / 1000) + 1);
    }
}

std::string uri_list(const std::vector<std::string> &paths)
{
    std::string list;
    for (const std::string &path : paths) {
        list += "file://";
        // The bytes must be unsigned: isalnum is undefined for negative values, and a
        // sign-extended byte would print as more than two hex digits.
        for (unsigned char c : path) {
            if (isalnum(c) || strchr("/-._~", c) != nullptr) {
                list += (char)c;
            } else {
                // Room for the percent sign, two digits and the terminating zero.
                char hex[4];
                snprintf(hex, sizeof hex, "%%%02X", c);
                list += hex;
            }
        }
        list += "\r\n";
    }
    return list;
}

}  // namespace

// Sends the selection's owner a request whose requestor window no longer exists, so that its
// answer runs into an X error. B_OK means the request was sent, not that the owner has dealt with
// it.
status_t x11_request_for_gone_window(const char *selection, const char *target)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return B_ERROR;
    Atom selectionAtom = XInternAtom(display, selection, False);
    Window owner = XGetSelectionOwner(display, selectionAtom);
    if (owner == None) {
        XCloseDisplay(display);
        return B_NAME_NOT_FOUND;
    }
    // Creating the window first gives a genuine id. The server handles one connection's requests
    // in order, so the window is gone before the request below reaches the owner.
    Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xselectionrequest.type = SelectionRequest;
    event.xselectionrequest.owner = owner;
    event.xselectionrequest.requestor = gone;
    event.xselectionrequest.selection = selectionAtom;
    event.xselectionrequest.target = XInternAtom(display, target, False);
    event.xselectionrequest.property = XInternAtom(display, "ONDLE_GONE", False);
    event.xselectionrequest.time = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(display, owner, False, NoEventMask, &event);
    // Waits until the server has processed everything, before the connection is closed.
    XSync(display, False);
    XCloseDisplay(display);
    return B_OK;
}

// Asks the window to close as a window manager does, by a WM_PROTOCOLS message. The program may
// ignore it, so B_OK says only that it was sent.
status_t x11_send_close_request(unsigned long window)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return B_ERROR;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return B_OK;
}

// Plays the source's side of a drag: enter, position, wait for the status, drop, serve the file
// list, wait for the finish. Returns B_NOT_ALLOWED when the target does not take part or does not
// accept, and B_TIMED_OUT when it accepts but never finishes.
status_t x11_drop_files(unsigned long target, int x, int y, const std::vector<std::string> &paths)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return B_ERROR;
    Atom aware = XInternAtom(display, "XdndAware", False);
    Atom enter = XInternAtom(display, "XdndEnter", False);
    Atom position = XInternAtom(display, "XdndPosition", False);
    Atom status = XInternAtom(display, "XdndStatus", False);
    Atom drop = XInternAtom(display, "XdndDrop", False);
    Atom finished = XInternAtom(display, "XdndFinished", False);
    Atom leave = XInternAtom(display, "XdndLeave", False);
    Atom selection = XInternAtom(display, "XdndSelection", False);
    Atom copy = XInternAtom(display, "XdndActionCopy", False);
    Atom uris = XInternAtom(display, "text/uri-list", False);
    status_t result = B_ERROR;
    // One limit of 10 seconds for the whole exchange, not for each wait.
    bigtime_t deadline = system_time() + 10000000;

    // The target must take part in the protocol.
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long version = 5;
    if (XGetWindowProperty(display, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success && data != nullptr && count == 1) {
        // Both sides speak the lower version: a target announcing 4 gets 4, one announcing 6 gets
        // 5. Format 32 data comes as long.
        version = std::min(version, *reinterpret_cast<long *>(data));
        XFree(data);
    } else {
        if (data != nullptr)
            XFree(data);
        XCloseDisplay(display);
        return B_NOT_ALLOWED;
    }

    Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // The target fetches the file list by converting this selection, so it must be owned before
    // the drag is announced.
    XSetSelectionOwner(display, selection, source, CurrentTime);
    std::string list = uri_list(paths);

    // Every message names the source window first, which tells the target where to send its
    // replies.
    auto send = [&](Atom what, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = what;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)source;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    };

    // Where (x, y) of the target lies on the screen.
    int rootX = 0, rootY = 0;
    Window child;
    // The position message carries screen coordinates, while x and y are relative to the target.
    XTranslateCoordinates(display, target, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);

    // The version sits in the top byte, so 5 gives 0x05000000. The low bit stays clear because the
    // single type offered fits in the message itself.
    send(enter, version << 24, (long)uris, None, None);
    // x goes in the upper 16 bits and y in the lower: 300, 200 becomes 300 * 65536 + 200 =
    // 19661000.
    send(position, 0, ((long)rootX << 16) | rootY, CurrentTime, (long)copy);

    struct Wanted {
        Atom atom;
        Window source;
    };
    // Captures nothing, because next_event takes a plain function pointer; the atom to match comes
    // through arg.
    auto is_client = [](const XEvent &e, void *arg) {
        const Wanted *w = static_cast<const Wanted *>(arg);
        return e.type == ClientMessage && e.xclient.message_type == w->atom;
    };
    XEvent event;
    Wanted wantStatus{status, source};
    bool accepted = false;
    // Bit 0 says whether the target would take the drop. No answer before the deadline leaves
    // accepted false and counts as a refusal.
    if (next_event(display, &event, deadline, is_client, &wantStatus))
        accepted = (event.xclient.data.l[1] & 1) != 0;
    if (!accepted) {
        // Ends the drag on the target's side, so it does not go on waiting for a drop.
        send(leave, 0, 0, 0, 0);
        result = B_NOT_ALLOWED;
    } else {
        send(drop, 0, CurrentTime, 0, 0);
        // Serve the file list when asked, then wait for the end of the drop.
        for (;;) {
            // Both kinds go through one wait, because next_event would throw away a request that
            // came while only the finish was awaited.
            auto is_request_or_finished = [](const XEvent &e, void *arg) {
                const Wanted *w = static_cast<const Wanted *>(arg);
                return e.type == SelectionRequest
                       || (e.type == ClientMessage && e.xclient.message_type == w->atom);
            };
            Wanted wantFinished{finished, source};
            if (!next_event(display, &event, deadline, is_request_or_finished, &wantFinished)) {
                result = B_TIMED_OUT;
                break;
            }
            if (event.type == ClientMessage) {
                result = B_OK;
                break;
            }
            XSelectionRequestEvent &request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = None;
            // Only the URI list is on offer; other targets are answered with None, and the loop
            // goes on, so the target may ask again.
            if (request.target == uris && request.property != None) {
                XChangeProperty(display, request.requestor, request.property, uris, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char *>(list.data()),
                                (int)list.size());
                reply.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask,
                       reinterpret_cast<XEvent *>(&reply));
            XFlush(display);
        }
    }
    XDestroyWindow(display, source);
    XCloseDisplay(display);
    return result;
}

}  // namespace kit_private::testing
