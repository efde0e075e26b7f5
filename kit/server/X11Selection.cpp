// The desktop's selections and bell over Xlib: a thread with its own X connection that owns what
// the program commits, serves it to other programs (incrementally when large), and fetches what
// other programs own.

#include "kit/server/X11Selection.h"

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
#include <thread>
#include <vector>

#include "kit/kernel/OS.h"

namespace kit_private {

namespace {

// How long a transfer may stall before it is given up.
const bigtime_t kStall = 3000000;

struct Outgoing {
    Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<const std::string> data;
    size_t offset;
    bigtime_t lastActivity;
};

class Selections {
public:
    static Selections &Get()
    {
        static Selections *instance = new Selections;  // serves until the program ends
        return *instance;
    }

    bool Available()
    {
        Open();
        return fDisplay != nullptr;
    }

    // Makes the program the owner of the selection with text. False without X.
    bool Own(x11_selection which, const std::string &text)
    {
        auto data = std::make_shared<const std::string>(text);
        bool ok = false;
        if (!Call([&] { ok = DoOwn(which, data); }))
            return false;
        return ok;
    }

    // Asks the X server, not the last notice: another program may have taken the selection a
    // moment ago and its SelectionClear still be on its way.
    bool Owns(x11_selection which)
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

    // Fetches the selection's text from its owner. False (with *error set) when the owner did not
    // hand it over; true and empty when nobody owns it.
    bool Read(x11_selection which, std::string *text, std::string *error)
    {
        struct Result {
            std::mutex mutex;
            std::condition_variable cv;
            bool done = false;
            bool ok = false;
            std::string text, error;
        };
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

    uint32 Count(x11_selection which)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fCount[which];
    }

    void Bell()
    {
        Post([this] {
            XBell(fDisplay, 0);
            XFlush(fDisplay);
            fBells++;
        });
    }

    int32 Bells() const { return fBells.load(); }

private:
    Selections() = default;

    using Finish = std::function<void(bool, std::string, std::string)>;
    struct Incoming {
        bool active = false;
        x11_selection which;
        bool incremental = false;
        bool triedString = false;
        std::string data;
        bigtime_t lastActivity = 0;
        Finish finish;
    };

    void Open()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fOpenTried)
            return;
        fOpenTried = true;
        const char *driver = getenv("SDL_VIDEODRIVER");
        if (driver != nullptr && *driver != '\0' && strcmp(driver, "x11") != 0)
            return;
        Display *display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        if (pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0) {
            XCloseDisplay(display);
            return;
        }
        fDisplay = display;
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        fWindow = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0,
                                InputOnly, CopyFromParent, CWEventMask, &attributes);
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
        if (maxRequest == 0)
            maxRequest = XMaxRequestSize(display);
        fChunk = std::min<size_t>(256 * 1024, (size_t)maxRequest * 4 - 1024);
        XFlush(display);
        fRunning = true;
        fThread = std::thread([this] { Loop(); });
        fThread.detach();
    }

    bool Post(std::function<void()> job)
    {
        Open();
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (!fRunning)
                return false;
            fJobs.push_back(std::move(job));
        }
        char byte = 1;
        ssize_t written = write(fWake[1], &byte, 1);
        (void)written;
        return true;
    }

    bool Call(std::function<void()> job)
    {
        struct Done {
            std::mutex mutex;
            std::condition_variable cv;
            bool done = false;
        };
        auto done = std::make_shared<Done>();
        bool posted = Post([job = std::move(job), done] {
            job();
            std::lock_guard<std::mutex> lock(done->mutex);
            done->done = true;
            done->cv.notify_all();
        });
        if (!posted)
            return false;
        std::unique_lock<std::mutex> lock(done->mutex);
        return done->cv.wait_for(lock, std::chrono::seconds(10), [&] { return done->done; });
    }

    void Loop()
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
                jobs.swap(fJobs);
            }
            for (auto &job : jobs)
                job();
            XFlush(fDisplay);
            if (!jobs.empty())
                continue;
            CheckStalls();
            pollfd fds[2] = {{fd, POLLIN, 0}, {fWake[0], POLLIN, 0}};
            bool busy = fIncoming.active || !fOutgoing.empty();
            if (XPending(fDisplay) > 0)
                continue;
            poll(fds, 2, busy ? 250 : -1);
            if (fds[1].revents & POLLIN) {
                char buffer[64];
                while (read(fWake[0], buffer, sizeof buffer) > 0) {
                }
            }
        }
    }

    Time ServerTime()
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
        XIfEvent(fDisplay, &event,
                 [](Display *, XEvent *e, XPointer arg) -> Bool {
                     Match *m = reinterpret_cast<Match *>(arg);
                     return e->type == PropertyNotify && e->xproperty.window == m->window
                            && e->xproperty.atom == m->atom;
                 },
                 reinterpret_cast<XPointer>(&match));
        return event.xproperty.time;
    }

    bool DoOwn(x11_selection which, std::shared_ptr<const std::string> data)
    {
        Time when = ServerTime();
        XSetSelectionOwner(fDisplay, fSelectionAtom[which], fWindow, when);
        bool owned = XGetSelectionOwner(fDisplay, fSelectionAtom[which]) == fWindow;
        std::lock_guard<std::mutex> lock(fMutex);
        fData[which] = std::move(data);
        fOwnedSince[which] = when;
        fOwned[which] = owned;
        fCount[which]++;
        return owned;
    }

    // --- serving other programs -----------------------------------------------------------------

    void HandleEvent(XEvent &event)
    {
        switch (event.type) {
        case SelectionRequest:
            Serve(event.xselectionrequest);
            break;
        case SelectionClear:
            for (int which = 0; which < 2; which++) {
                if (event.xselectionclear.selection == fSelectionAtom[which]) {
                    std::lock_guard<std::mutex> lock(fMutex);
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
                if (event.xproperty.atom == fProperty && event.xproperty.state == PropertyNewValue
                    && fIncoming.active && fIncoming.incremental)
                    ReadChunk();
            } else if (event.xproperty.state == PropertyDelete) {
                SendChunk(event.xproperty.window, event.xproperty.atom);
            }
            break;
        default:
            break;
        }
    }

    bool IsTextTarget(Atom target) const
    {
        return target == fUtf8 || target == XA_STRING || target == fText || target == fTextPlain
               || target == fTextPlainUtf8;
    }

    void Serve(const XSelectionRequestEvent &request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        Atom property = request.property != None ? request.property : request.target;

        int which = request.selection == fSelectionAtom[X11_CLIPBOARD] ? X11_CLIPBOARD
                    : request.selection == fSelectionAtom[X11_PRIMARY]  ? X11_PRIMARY
                                                                        : -1;
        std::shared_ptr<const std::string> data;
        Time since = 0;
        bool owned = false;
        if (which >= 0) {
            std::lock_guard<std::mutex> lock(fMutex);
            owned = fOwned[which];
            data = fData[which];
            since = fOwnedSince[which];
        }
        if (which < 0 || !owned || !data) {
            // Not ours (any more): refuse.
        } else if (request.target == fTargets) {
            Atom targets[] = {fTargets, fTimestamp, fUtf8, XA_STRING, fText, fTextPlain,
                              fTextPlainUtf8};
            XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(targets), 7);
            reply.property = property;
        } else if (request.target == fTimestamp) {
            long stamp = (long)since;
            XChangeProperty(fDisplay, request.requestor, property, XA_INTEGER, 32,
                            PropModeReplace, reinterpret_cast<unsigned char *>(&stamp), 1);
            reply.property = property;
        } else if (IsTextTarget(request.target)) {
            Atom type = request.target == XA_STRING ? XA_STRING : fUtf8;
            if (request.target == fTextPlain || request.target == fTextPlainUtf8)
                type = request.target;
            if (data->size() <= fChunk) {
                XChangeProperty(fDisplay, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(data->data()),
                                (int)data->size());
            } else {
                // Too large for one request: announce the size, then hand the text over a chunk
                // at a time, each time the requestor deletes the property.
                long size = (long)data->size();
                XSelectInput(fDisplay, request.requestor, PropertyChangeMask);
                XChangeProperty(fDisplay, request.requestor, property, fIncr, 32,
                                PropModeReplace, reinterpret_cast<unsigned char *>(&size), 1);
                fOutgoing.push_back(
                    Outgoing{request.requestor, property, type, data, 0, system_time()});
            }
            reply.property = property;
        }
        XSendEvent(fDisplay, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent *>(&reply));
        XFlush(fDisplay);
    }

    void SendChunk(Window requestor, Atom property)
    {
        auto it = std::find_if(fOutgoing.begin(), fOutgoing.end(), [&](const Outgoing &o) {
            return o.requestor == requestor && o.property == property;
        });
        if (it == fOutgoing.end())
            return;
        size_t left = it->data->size() - std::min(it->offset, it->data->size());
        size_t size = std::min(left, fChunk);
        XChangeProperty(fDisplay, requestor, property, it->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(it->data->data() + it->offset),
                        (int)size);
        it->lastActivity = system_time();
        if (size == 0) {
            // The empty chunk ends the transfer.
            bool watchedElsewhere = false;
            for (const Outgoing &o : fOutgoing)
                watchedElsewhere |= &o != &*it && o.requestor == requestor;
            if (!watchedElsewhere)
                XSelectInput(fDisplay, requestor, NoEventMask);
            fOutgoing.erase(it);
        } else {
            it->offset += size;
        }
        XFlush(fDisplay);
    }

    // --- fetching from other programs ---------------------------------------------------------

    void StartRead(x11_selection which, Finish finish)
    {
        if (fIncoming.active) {
            // One transfer at a time: the later request waits for the earlier one.
            fQueuedReads.push_back({which, std::move(finish)});
            return;
        }
        std::shared_ptr<const std::string> own;
        bool ours = XGetSelectionOwner(fDisplay, fSelectionAtom[which]) == fWindow;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (fOwned[which] && ours)
                own = fData[which];
        }
        if (own) {
            finish(true, *own, "");
            return;
        }
        if (XGetSelectionOwner(fDisplay, fSelectionAtom[which]) == None) {
            finish(true, "", "");
            return;
        }
        fIncoming = Incoming{};
        fIncoming.active = true;
        fIncoming.which = which;
        fIncoming.finish = std::move(finish);
        fIncoming.lastActivity = system_time();
        XDeleteProperty(fDisplay, fWindow, fProperty);
        XConvertSelection(fDisplay, fSelectionAtom[which], fUtf8, fProperty, fWindow,
                          CurrentTime);
        XFlush(fDisplay);
    }

    void FinishRead(bool ok, std::string error)
    {
        Incoming done = std::move(fIncoming);
        fIncoming = Incoming{};
        XDeleteProperty(fDisplay, fWindow, fProperty);
        done.finish(ok, ok ? std::move(done.data) : std::string(), std::move(error));
        if (!fQueuedReads.empty()) {
            auto next = std::move(fQueuedReads.front());
            fQueuedReads.pop_front();
            StartRead(next.first, std::move(next.second));
        }
    }

    // Reads the whole property (deleting it); answers its type, or None when there is none.
    Atom TakeProperty(std::string *out, bool *failed)
    {
        *failed = false;
        Atom type = None;
        long offset = 0;
        for (;;) {
            Atom actualType;
            int format;
            unsigned long count, after;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(fDisplay, fWindow, fProperty, offset, 1 << 20, False,
                                   AnyPropertyType, &actualType, &format, &count, &after, &data)
                != Success) {
                *failed = true;
                return None;
            }
            type = actualType;
            if (data != nullptr) {
                size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
                if (actualType == fIncr) {
                    XFree(data);
                    break;
                }
                out->append(reinterpret_cast<char *>(data), count * unit);
                offset += format == 8 ? (long)count / 4 : format == 16 ? (long)count / 2 : (long)count;
                XFree(data);
            }
            if (after == 0 || actualType == None)
                break;
        }
        XDeleteProperty(fDisplay, fWindow, fProperty);
        return type;
    }

    void Received(const XSelectionEvent &event)
    {
        if (!fIncoming.active || event.requestor != fWindow
            || event.selection != fSelectionAtom[fIncoming.which])
            return;
        fIncoming.lastActivity = system_time();
        if (event.property == None) {
            if (!fIncoming.triedString) {
                // An owner that has no UTF-8 may still have Latin-1 text.
                fIncoming.triedString = true;
                XConvertSelection(fDisplay, event.selection, XA_STRING, fProperty, fWindow,
                                  CurrentTime);
                XFlush(fDisplay);
                return;
            }
            FinishRead(false, "the selection's owner has no text");
            return;
        }
        std::string data;
        bool failed;
        // An INCR announcement is read but not appended; deleting it starts the transfer.
        Atom type;
        {
            Atom actualType;
            int format;
            unsigned long count, after;
            unsigned char *peek = nullptr;
            XGetWindowProperty(fDisplay, fWindow, fProperty, 0, 0, False, AnyPropertyType,
                               &actualType, &format, &count, &after, &peek);
            if (peek != nullptr)
                XFree(peek);
            type = actualType;
        }
        if (type == fIncr) {
            fIncoming.incremental = true;
            XDeleteProperty(fDisplay, fWindow, fProperty);
            XFlush(fDisplay);
            return;
        }
        TakeProperty(&data, &failed);
        if (failed) {
            FinishRead(false, "the selection could not be read");
            return;
        }
        fIncoming.data = std::move(data);
        FinishRead(true, "");
    }

    void ReadChunk()
    {
        std::string chunk;
        bool failed;
        TakeProperty(&chunk, &failed);
        fIncoming.lastActivity = system_time();
        if (failed) {
            FinishRead(false, "the selection could not be read");
            return;
        }
        if (chunk.empty()) {
            FinishRead(true, "");
            return;
        }
        fIncoming.data += chunk;
        XFlush(fDisplay);
    }

    void CheckStalls()
    {
        bigtime_t now = system_time();
        if (fIncoming.active && now - fIncoming.lastActivity > kStall)
            FinishRead(false, "the selection's owner stopped sending");
        fOutgoing.erase(std::remove_if(fOutgoing.begin(), fOutgoing.end(),
                                       [&](const Outgoing &o) {
                                           return now - o.lastActivity > kStall;
                                       }),
                        fOutgoing.end());
    }

    std::mutex fMutex;
    bool fOpenTried = false;
    bool fRunning = false;
    std::deque<std::function<void()>> fJobs;
    bool fOwned[2] = {false, false};
    Time fOwnedSince[2] = {0, 0};
    std::shared_ptr<const std::string> fData[2];
    uint32 fCount[2] = {0, 0};

    Display *fDisplay = nullptr;
    Window fWindow = 0;
    int fWake[2] = {-1, -1};
    std::thread fThread;
    std::atomic<int32> fBells{0};
    size_t fChunk = 65536;
    Atom fSelectionAtom[2] = {0, 0};
    Atom fTargets = 0, fTimestamp = 0, fUtf8 = 0, fText = 0, fTextPlain = 0, fTextPlainUtf8 = 0;
    Atom fIncr = 0, fMultiple = 0, fProperty = 0, fTimeProperty = 0;

    // The selection thread's own.
    std::vector<Outgoing> fOutgoing;
    Incoming fIncoming;
    std::deque<std::pair<x11_selection, Finish>> fQueuedReads;
};

}  // namespace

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
    if (selections.Available())
        selections.Bell();
}

int32 testing::x11_bells_rung()
{
    return Selections::Get().Bells();
}

}  // namespace kit_private
