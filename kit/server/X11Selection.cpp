// The desktop's selections and bell over Xlib: a thread with its own X connection that owns what
// the program commits, serves it to other programs (incrementally when large), and fetches what
// other programs own.

#include "kit/server/X11Selection.h"
#include "kit/server/X11SelectionEngine.h"
#include "kit/server/DoneSignal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kit/kernel/OS.h"

namespace kit_private {

namespace {

// Xlib's own handler for protocol errors prints and ends the program. Another client can make
// such an error happen at any time: a program that asked for the selection and quit before the
// answer (BadWindow on the reply), a window that went away under a drop. None of them is the
// editor's fault or worth its unsaved work, so an error only prints one line (once per kind and
// request), and the request it belongs to simply had no effect.
int report_x_error(Display *display, XErrorEvent *error)
{
    // Xlib has one error handler for the whole process, so it can be called from any thread that
    // uses a display; the lock guards the set of errors already printed.
    static std::mutex lock;
    static std::set<std::pair<int, int>> told;
    std::lock_guard<std::mutex> hold(lock);
    if (told.insert({error->error_code, error->request_code}).second) {
        char text[128] = {};
        XGetErrorText(display, error->error_code, text, sizeof text - 1);
        fprintf(stderr, "%s: X error ignored: %s (request %d)\n", program_invocation_short_name,
                text, error->request_code);
    }
    return 0;
}

}  // namespace

void install_x_error_handler()
{
    // Applies to every X connection of the process, not just the one opened here.
    XSetErrorHandler(report_x_error);
}

Selections &Selections::Get()
{
    // Never deleted, because the detached thread goes on using it while the program's static
    // objects are destroyed.
    static Selections *instance = new Selections;  // serves until the program ends
    return *instance;
}

bool Selections::Available()
{
    // Open() takes the lock even when there is nothing left to do, so fDisplay can be read after
    // it without holding the lock.
    Open();
    return fDisplay != nullptr;
}

bool Selections::Own(x11_selection which, const std::string &text)
{
    // The text is copied once here, then shared with the selection thread without further copies.
    auto data = std::make_shared<const std::string>(text);
    bool ok = false;
    if (!Call([&] { ok = DoOwn(which, data); }))
        return false;
    return ok;
}

// Asks the X server itself, since a SelectionClear may still be waiting unread. A loss found here
// is counted at once and fOwned cleared, so the later SelectionClear does not count it again.
bool Selections::Owns(x11_selection which)
{
    bool owned = false;
    if (!Call([&] {
            owned = XGetSelectionOwner(fDisplay, fSelectionAtom[which]) == fWindow;
            std::lock_guard<std::mutex> lock(fMutex);
            if (fOwned[which] && !owned) {
                fOwned[which] = false;
                fCount[which]++;
            }
        }))
        return false;
    return owned;
}

// Starts the transfer on the selection thread and blocks until its callback reports. It must not
// be called on that thread, which would then be waiting for itself.
bool Selections::Read(x11_selection which, std::string *text, std::string *error)
{
    struct Result {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        bool ok = false;
        std::string text, error;
    };
    // Shared with the callback, so an answer that comes after the wait has ended still has
    // somewhere to go.
    auto result = std::make_shared<Result>();
    bool posted = Post([this, which, result] {
        StartRead(which, [result](bool ok, std::string text, std::string error) {
            std::lock_guard<std::mutex> lock(result->mutex);
            result->ok = ok;
            result->text = std::move(text);
            result->error = std::move(error);
            result->done = true;
            result->cv.notify_all();
        });
    });
    if (!posted) {
        *error = "no X display";
        return false;
    }
    std::unique_lock<std::mutex> lock(result->mutex);
    // The reading thread gives up on a stalled owner itself; this is only a backstop.
    if (!result->cv.wait_for(lock, std::chrono::seconds(60), [&] { return result->done; })) {
        *error = "the selection's owner did not answer";
        return false;
    }
    *text = std::move(result->text);
    *error = std::move(result->error);
    return result->ok;
}

// A change counter to compare with an earlier value. It goes up when the program commits text and
// when it is found to have lost the selection.
uint32 Selections::Count(x11_selection which)
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fCount[which];
}

void Selections::Bell()
{
    // Does not wait for the ring; without X the job is simply not queued.
    Post([this] {
        XBell(fDisplay, 0);
        XFlush(fDisplay);
        fBells++;
    });
}

void Selections::Open()
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fOpenTried)
        return;
    // Set before anything can fail, so a failed attempt is final and later calls do not try to
    // connect again.
    fOpenTried = true;
    const char *driver = getenv("SDL_VIDEODRIVER");
    // Only an unset or empty variable, or "x11", leads to a connection. With "dummy", for example,
    // the program keeps off the desktop's clipboard even if an X server is running.
    if (driver != nullptr && *driver != '\0' && strcmp(driver, "x11") != 0)
        return;
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    install_x_error_handler();
    // Both ends must be non-blocking: Loop() reads until the pipe is empty, and Post() must not
    // hang when it is full.
    if (pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        return;
    }
    fDisplay = display;
    // Property changes drive both ServerTime() and incremental reads, so the window must ask for
    // them. It is never mapped here; it only serves as owner and as a place for properties.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    fWindow = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0,
                            InputOnly, CopyFromParent, CWEventMask, &attributes);
    // The order matters: the assignments below pick the atoms by index. Asking for all of them in
    // one call saves a round trip for each.
    const char *names[] = {"CLIPBOARD", "PRIMARY", "TARGETS", "TIMESTAMP", "UTF8_STRING",
                           "TEXT", "text/plain", "text/plain;charset=utf-8", "INCR",
                           "MULTIPLE", "ONDLE_SELECTION", "ONDLE_TIME"};
    Atom atoms[12];
    XInternAtoms(display, const_cast<char **>(names), 12, False, atoms);
    fSelectionAtom[X11_CLIPBOARD] = atoms[0];
    fSelectionAtom[X11_PRIMARY] = atoms[1];
    fTargets = atoms[2];
    fTimestamp = atoms[3];
    fUtf8 = atoms[4];
    fText = atoms[5];
    fTextPlain = atoms[6];
    fTextPlainUtf8 = atoms[7];
    fIncr = atoms[8];
    fMultiple = atoms[9];
    fProperty = atoms[10];
    fTimeProperty = atoms[11];
    // Chunks of a quarter megabyte at most, and within what the server takes in one request.
    long maxRequest = XExtendedMaxRequestSize(display);
    // Zero means that the server lacks the big-requests extension. Sizes are in units of 4 bytes,
    // and 1024 bytes are left for the request itself: 65535 units give 262140 - 1024 = 261116
    // bytes, just under the quarter megabyte.
    if (maxRequest == 0)
        maxRequest = XMaxRequestSize(display);
    fChunk = std::min<size_t>(256 * 1024, (size_t)maxRequest * 4 - 1024);
    XFlush(display);
    // Post() accepts jobs only from here on, when the window and atoms exist. From now on the
    // connection is used on the new thread alone, and other threads reach it through jobs.
    fRunning = true;
    fThread = std::thread([this] { Loop(); });
    fThread.detach();
}

// True means that the job is queued, not that it has run. Jobs run in the order they were posted.
bool Selections::Post(std::function<void()> job)
{
    Open();
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fRunning)
            return false;
        fJobs.push_back(std::move(job));
    }
    // Written after the job is queued, so the woken thread finds it. If the pipe is full the write
    // fails harmlessly: the bytes already in it will wake the thread.
    char byte = 1;
    ssize_t written = write(fWake[1], &byte, 1);
    (void)written;
    return true;
}

// Runs job on the selection thread and waits for it, so it must not be called from that thread.
// The signal is shared so that a job finishing late can still set it.
bool Selections::Call(std::function<void()> job)
{
    auto done = std::make_shared<DoneSignal>();
    bool posted = Post([job = std::move(job), done] {
        job();
        done->Set();
    });
    return posted && done->Wait(10000000);
}

void Selections::Loop()
{
    pthread_setname_np(pthread_self(), "x selections");
    int fd = ConnectionNumber(fDisplay);
    for (;;) {
        while (XPending(fDisplay) > 0) {
            XEvent event;
            XNextEvent(fDisplay, &event);
            HandleEvent(event);
        }
        std::deque<std::function<void()>> jobs;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            // The jobs are taken out and run without the lock, because some of them, such as
            // DoOwn(), take it themselves.
            jobs.swap(fJobs);
        }
        for (auto &job : jobs)
            job();
        XFlush(fDisplay);
        // A job that waits for a reply can pull events into Xlib's own queue, where poll() on the
        // socket would not see them. So the loop goes round again before it sleeps.
        if (!jobs.empty())
            continue;
        CheckStalls();
        pollfd fds[2] = {{fd, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        bool busy = fIncoming.active || !fOutgoing.empty();
        if (XPending(fDisplay) > 0)
            continue;
        // While a transfer is under way the thread wakes at least every 250 ms to check for
        // stalls; otherwise it sleeps until X or Post() wakes it.
        poll(fds, 2, busy ? 250 : -1);
        if (fds[1].revents & POLLIN) {
            char buffer[64];
            while (read(fWake[0], buffer, sizeof buffer) > 0) {
            }
        }
    }
}

Time Selections::ServerTime()
{
    // A zero-length append to a property of our own window makes the server stamp it.
    unsigned char nothing = 0;
    XChangeProperty(fDisplay, fWindow, fTimeProperty, XA_STRING, 8, PropModeAppend, &nothing,
                    0);
    XEvent event;
    struct Match {
        Window window;
        Atom atom;
    } match{fWindow, fTimeProperty};
    // Blocks until the stamped event arrives and removes only that one; other events stay queued
    // for Loop(). The test is a plain C callback, so the window and atom travel through its
    // argument.
    XIfEvent(fDisplay, &event,
             [](Display *, XEvent *e, XPointer arg) -> Bool {
                 Match *m = reinterpret_cast<Match *>(arg);
                 return e->type == PropertyNotify && e->xproperty.window == m->window
                        && e->xproperty.atom == m->atom;
             },
             reinterpret_cast<XPointer>(&match));
    return event.xproperty.time;
}

bool Selections::DoOwn(x11_selection which, std::shared_ptr<const std::string> data)
{
    Time when = ServerTime();
    XSetSelectionOwner(fDisplay, fSelectionAtom[which], fWindow, when);
    // XSetSelectionOwner() reports no result, and the server ignores a request with an outdated
    // time, so the owner is asked for afterwards.
    bool owned = XGetSelectionOwner(fDisplay, fSelectionAtom[which]) == fWindow;
    // Locked only after the round trips, so other threads do not wait on the X server. A request
    // arriving meanwhile cannot be served with the old text, since this same thread handles it
    // later.
    std::lock_guard<std::mutex> lock(fMutex);
    fData[which] = std::move(data);
    fOwnedSince[which] = when;
    fOwned[which] = owned;
    fCount[which]++;
    return owned;
}

void Selections::HandleEvent(XEvent &event)
{
    switch (event.type) {
    case SelectionRequest:
        Serve(event.xselectionrequest);
        break;
    case SelectionClear:
        for (int which = 0; which < 2; which++) {
            if (event.xselectionclear.selection == fSelectionAtom[which]) {
                std::lock_guard<std::mutex> lock(fMutex);
                // Owns() may already have noticed and counted this loss.
                if (fOwned[which]) {
                    fOwned[which] = false;
                    fCount[which]++;
                }
            }
        }
        break;
    case SelectionNotify:
        Received(event.xselection);
        break;
    case PropertyNotify:
        if (event.xproperty.window == fWindow) {
            // During an incremental read, each new value of the property is the next piece from
            // the owner. Deletions on our own window need no action.
            if (event.xproperty.atom == fProperty && event.xproperty.state == PropertyNewValue
                && fIncoming.active && fIncoming.incremental)
                ReadChunk();
        } else if (event.xproperty.state == PropertyDelete) {
            // A requester deletes the property once it has taken a piece, which is the signal to
            // send the next.
            SendChunk(event.xproperty.window, event.xproperty.atom);
        }
        break;
    default:
        break;
    }
}

bool x11_available()
{
    return Selections::Get().Available();
}

bool x11_own(x11_selection which, const std::string &text)
{
    return Selections::Get().Own(which, text);
}

bool x11_owns(x11_selection which)
{
    return Selections::Get().Owns(which);
}

bool x11_read(x11_selection which, std::string *text, std::string *error)
{
    return Selections::Get().Read(which, text, error);
}

uint32 x11_count(x11_selection which)
{
    return Selections::Get().Count(which);
}

void x11_bell()
{
    Selections &selections = Selections::Get();
    // Without an X display this does nothing.
    if (selections.Available())
        selections.Bell();
}

int32 testing::x11_bells_rung()
{
    // x11_bell() only queues the ring, so a count read straight after it may not include that ring
    // yet.
    return Selections::Get().Bells();
}

}  // namespace kit_private
