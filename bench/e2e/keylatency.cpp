// Keystroke-to-screen latency through the X server, for any editor: a key is sent with XTest
// and the time taken until the screen first changes inside the editor's window (XDamage on the
// root window, raw rectangles) is recorded, key after key. Also the time from starting a
// program until its window first shows and until its drawing settles.
//
//   keylatency keys [--gap MS] WINDOW [COUNT] [KEY]
//       focuses the window (an X window id, decimal or 0x hex), sends COUNT presses of KEY (a
//       keysym name, "a" unless given; several comma-separated ones are sent in turn) and
//       prints the latency figures in milliseconds.
//   keylatency start QUIET_MS -- PROGRAM ARGS...
//       starts the program and prints the times from its start to its first top-level window's
//       first drawing, to its first drawing after a key (Down) sent 0.1 s after that (when the
//       editor answers the user; one still loading answers late), and to the last drawing
//       before QUIET_MS of stillness.
//   keylatency watch WINDOW MS
//       prints every damage rectangle inside the window for MS milliseconds (relative to the
//       window, with its time), to see what an editor draws when left alone.
//
// Between two keys the helper waits until the window has been still for 30 ms (or GAP ms when
// given, then still for 30 ms), so that the editor is idle when each key arrives; with the
// caret's blinking restarted by each key, only the first keys can meet a blink, and the first
// ten keys are not counted. Before all that, one key is sent and the helper waits (up to five
// minutes) until the window draws, so that an editor still loading a large file has finished.
//
// What an editor draws on its own is not taken for a key's drawing: a clock in a status bar,
// a blinking caret. Before the keys, the window is watched for 2.5 s with no input, and every
// rectangle drawn then is "ambient"; a damage rectangle that lies wholly inside an ambient one
// is ignored afterwards. The start timing cannot watch first, so there a rectangle that is
// drawn again and again, at least 0.5 s apart, by itself, becomes ambient once seen three times,
// and the settled time is the last drawing outside the ambient rectangles.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Screen {
    Display *display = nullptr;
    int damageEvent = 0;
    Damage damage = 0;
};

// A window that went away while it was looked at is no reason to stop.
int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

bool Open(Screen &s)
{
    XSetErrorHandler(IgnoreErrors);
    s.display = XOpenDisplay(nullptr);
    if (s.display == nullptr) {
        fprintf(stderr, "keylatency: no X display\n");
        return false;
    }
    int error = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(s.display, &s.damageEvent, &error) ||
        !XTestQueryExtension(s.display, &error, &error, &major, &minor)) {
        fprintf(stderr, "keylatency: the X server lacks XDamage or XTest\n");
        return false;
    }
    s.damage = XDamageCreate(s.display, DefaultRootWindow(s.display), XDamageReportRawRectangles);
    XSelectInput(s.display, DefaultRootWindow(s.display), SubstructureNotifyMask);
    XSync(s.display, False);
    return true;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Meets(const XRectangle &r) const
    {
        return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
    }
    bool Holds(const XRectangle &r) const
    {
        return x <= r.x && r.x + r.width <= x + width && y <= r.y && r.y + r.height <= y + height;
    }
};

Rect Of(const XRectangle &r)
{
    return Rect{r.x, r.y, r.width, r.height};
}

bool Same(const Rect &a, const Rect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Rectangles an editor draws by itself (see the top of this file).
struct Ambient {
    std::vector<Rect> rects;
    bool Holds(const XRectangle &r) const
    {
        return std::any_of(rects.begin(), rects.end(), [&](const Rect &a) { return a.Holds(r); });
    }
    void Add(const XRectangle &r)
    {
        if (!Holds(r))
            rects.push_back(Of(r));
    }
};

// Rectangles drawn again and again while an editor starts; they become ambient once each has
// been seen three times, at least 0.5 s apart.
struct Recurring {
    struct Seen {
        Rect rect;
        Clock::time_point last;
        int times = 0;
    };
    std::vector<Seen> seen;
    Ambient ambient;
    void Note(const XRectangle &r, Clock::time_point now)
    {
        Rect rect = Of(r);
        for (Seen &s : seen) {
            if (!Same(s.rect, rect))
                continue;
            if (now - s.last >= std::chrono::milliseconds(500)) {
                s.last = now;
                if (++s.times >= 3)
                    ambient.Add(r);
            }
            return;
        }
        seen.push_back({rect, now, 1});
    }
};

Rect Frame(Display *display, Window window)
{
    XWindowAttributes a;
    Rect r;
    if (!XGetWindowAttributes(display, window, &a))
        return r;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &r.x, &r.y, &child);
    r.width = a.width;
    r.height = a.height;
    return r;
}

// Waits up to timeout for one X event; answers false when none came.
bool NextEvent(Display *display, XEvent &event, Clock::duration timeout)
{
    if (XPending(display) == 0) {
        pollfd p = {ConnectionNumber(display), POLLIN, 0};
        int ms = static_cast<int>(std::max<double>(0, Ms(timeout)));
        if (poll(&p, 1, ms) <= 0)
            return false;
        if (XPending(display) == 0)
            return false;
    }
    XNextEvent(display, &event);
    return true;
}

// Whether the event is damage meeting the rectangle (and not only ambient drawing).
bool DamageIn(const Screen &s, const XEvent &event, const Rect &where, const Ambient *ambient = nullptr)
{
    if (event.type != s.damageEvent + XDamageNotify)
        return false;
    const auto *d = reinterpret_cast<const XDamageNotifyEvent *>(&event);
    return where.Meets(d->area) && (ambient == nullptr || !ambient->Holds(d->area));
}

const XRectangle &AreaOf(const XEvent &event)
{
    return reinterpret_cast<const XDamageNotifyEvent *>(&event)->area;
}

// Waits until nothing but ambient drawing has been seen in the rectangle for quiet (at most
// quiet plus a second).
void Settle(Screen &s, const Rect &where, Clock::duration quiet, const Ambient &ambient)
{
    Clock::time_point end = Clock::now() + quiet + std::chrono::seconds(1);
    Clock::time_point still = Clock::now() + quiet;
    XEvent event;
    while (Clock::now() < end && Clock::now() < still) {
        if (NextEvent(s.display, event, still - Clock::now()) && DamageIn(s, event, where, &ambient))
            still = Clock::now() + quiet;
    }
}

// Watches the window with no input for a while: whatever is drawn is ambient, unless it is a
// large part of the window (a late redraw of everything is no clock).
Ambient Learn(Screen &s, const Rect &where, Clock::duration span)
{
    Ambient ambient;
    Clock::time_point end = Clock::now() + span;
    XEvent event;
    while (Clock::now() < end) {
        if (NextEvent(s.display, event, end - Clock::now()) && DamageIn(s, event, where)) {
            const XRectangle &r = AreaOf(event);
            if (4 * r.width * r.height < where.width * where.height)
                ambient.Add(r);
        }
    }
    return ambient;
}

// Sends one press of key and waits until the window draws something (an editor still loading
// a large file answers late), then until it is still; answers the wait in ms, -1 when nothing
// was drawn within the limit.
double Probe(Screen &s, const Rect &where, KeyCode key, Clock::duration limit)
{
    Clock::time_point sent = Clock::now();
    XTestFakeKeyEvent(s.display, key, True, CurrentTime);
    XTestFakeKeyEvent(s.display, key, False, CurrentTime);
    XFlush(s.display);
    Clock::time_point end = sent + limit;
    XEvent event;
    while (Clock::now() < end) {
        if (NextEvent(s.display, event, end - Clock::now()) && DamageIn(s, event, where)) {
            double waited = Ms(Clock::now() - sent);
            Settle(s, where, std::chrono::milliseconds(500), Ambient());
            return waited;
        }
    }
    return -1;
}

void Report(std::vector<double> samples, int lost)
{
    if (samples.empty()) {
        printf("no samples (%d keys drew nothing)\n", lost);
        return;
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))]; };
    printf("keys %zu median %.3f p90 %.3f p99 %.3f max %.3f ms (%d drew nothing)\n", samples.size(), at(0.5),
           at(0.9), at(0.99), samples.back(), lost);
}

int Keys(Window window, int count, const char *keyName, int gapMs)
{
    Screen s;
    if (!Open(s))
        return 1;
    // KEY may name several keys, comma-separated, sent in turn ("a,BackSpace" types and takes
    // back, so that the line never grows past the window and no key scrolls it).
    std::vector<KeyCode> cycle;
    {
        std::string names(keyName);
        for (size_t at = 0; at <= names.size();) {
            size_t comma = names.find(',', at);
            if (comma == std::string::npos)
                comma = names.size();
            std::string name = names.substr(at, comma - at);
            KeyCode code = name.empty() ? 0 : XKeysymToKeycode(s.display, XStringToKeysym(name.c_str()));
            if (code == 0) {
                fprintf(stderr, "keylatency: no key %s\n", name.c_str());
                return 1;
            }
            cycle.push_back(code);
            at = comma + 1;
        }
    }
    KeyCode key = cycle[0];
    XRaiseWindow(s.display, window);
    XSetInputFocus(s.display, window, RevertToParent, CurrentTime);
    XSync(s.display, False);
    Rect where = Frame(s.display, window);
    Settle(s, where, std::chrono::milliseconds(200), Ambient());
    printf("ready after %.1f ms\n", Probe(s, where, key, std::chrono::seconds(300)));
    const Ambient ambient = Learn(s, where, std::chrono::milliseconds(2500));
    printf("ambient rectangles:");
    for (const Rect &r : ambient.rects)
        printf(" %dx%d+%d+%d", r.width, r.height, r.x - where.x, r.y - where.y);
    printf("%s\n", ambient.rects.empty() ? " none" : "");
    std::vector<double> samples;
    int lost = 0;
    const int warmUp = 10;
    for (int i = 0; i < count + warmUp; i++) {
        if (gapMs > 0)
            Settle(s, where, std::chrono::milliseconds(gapMs), ambient);
        Settle(s, where, std::chrono::milliseconds(30), ambient);
        key = cycle[static_cast<size_t>(i) % cycle.size()];
        Clock::time_point sent = Clock::now();
        XTestFakeKeyEvent(s.display, key, True, CurrentTime);
        XTestFakeKeyEvent(s.display, key, False, CurrentTime);
        XFlush(s.display);
        Clock::time_point end = sent + std::chrono::seconds(2);
        bool seen = false;
        XEvent event;
        while (!seen && Clock::now() < end)
            if (NextEvent(s.display, event, end - Clock::now()) && DamageIn(s, event, where, &ambient))
                seen = true;
        if (i < warmUp)
            continue;
        if (seen)
            samples.push_back(Ms(Clock::now() - sent));
        else
            lost++;
    }
    Report(samples, lost);
    XDamageDestroy(s.display, s.damage);
    XCloseDisplay(s.display);
    return 0;
}

int Start(int quietMs, char **argv)
{
    Screen s;
    if (!Open(s))
        return 1;
    const KeyCode down = XKeysymToKeycode(s.display, XK_Down);
    Clock::time_point started = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    Window shown = 0;
    Rect where;
    double mapped = -1, first = -1, answered = -1;
    Clock::time_point keyAt{};  // when the key was sent; zero until then
    Clock::time_point end = started + std::chrono::seconds(300);
    Clock::time_point still = end;
    // Every drawing, so that the settled time can leave out what turned out to be ambient.
    std::vector<std::pair<double, XRectangle>> drawn;
    Recurring recurring;
    XEvent event;
    while (Clock::now() < end && (Clock::now() < still || answered < 0)) {
        Clock::time_point wake = std::min(end, still);
        if (first >= 0 && keyAt == Clock::time_point{})
            wake = std::min(wake, started + std::chrono::microseconds((long)(first * 1000) + 100000));
        if (answered < 0 && Clock::now() >= still)
            wake = end;  // still waiting for the key's answer
        const bool got = NextEvent(s.display, event, wake - Clock::now());
        // A tenth of a second after the first drawing, one key (Down): the time until the
        // editor draws after it says when it answers the user, which an editor that goes on
        // loading after its first frame does late.
        if (first >= 0 && keyAt == Clock::time_point{} &&
            Clock::now() >= started + std::chrono::microseconds((long)(first * 1000) + 100000)) {
            XSetInputFocus(s.display, shown, RevertToParent, CurrentTime);
            XTestFakeKeyEvent(s.display, down, True, CurrentTime);
            XTestFakeKeyEvent(s.display, down, False, CurrentTime);
            XFlush(s.display);
            keyAt = Clock::now();
        }
        if (!got)
            continue;
        if (shown == 0 && event.type == MapNotify && !event.xmap.override_redirect) {
            Rect r = Frame(s.display, event.xmap.window);
            if (r.width >= 200 && r.height >= 100) {
                shown = event.xmap.window;
                where = r;
                mapped = Ms(Clock::now() - started);
            }
        } else if (shown != 0 && DamageIn(s, event, where)) {
            Clock::time_point now = Clock::now();
            double t = Ms(now - started);
            if (first < 0)
                first = t;
            drawn.push_back({t, AreaOf(event)});
            recurring.Note(AreaOf(event), now);
            if (!recurring.ambient.Holds(AreaOf(event))) {
                still = now + std::chrono::milliseconds(quietMs);
                if (keyAt != Clock::time_point{} && answered < 0)
                    answered = t;
            }
        }
    }
    double last = -1;
    for (const auto &[t, area] : drawn)
        if (!recurring.ambient.Holds(area))
            last = t;
    printf("window %.1f first drawing %.1f answers a key %.1f settled %.1f ms (%zu ambient rectangles)\n",
           mapped, first, answered, last, recurring.ambient.rects.size());
    // An editor that asks before it ends (or is still loading) gets a few seconds, then no more.
    kill(child, SIGTERM);
    for (int i = 0; i < 50 && waitpid(child, nullptr, WNOHANG) == 0; i++)
        usleep(100000);
    if (kill(child, 0) == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(s.display);
    return 0;
}

int Watch(Window window, int ms)
{
    Screen s;
    if (!Open(s))
        return 1;
    Rect where = Frame(s.display, window);
    Clock::time_point start = Clock::now();
    Clock::time_point end = start + std::chrono::milliseconds(ms);
    XEvent event;
    while (Clock::now() < end) {
        if (NextEvent(s.display, event, end - Clock::now()) && DamageIn(s, event, where)) {
            const XRectangle &r = AreaOf(event);
            printf("%9.1f ms  %dx%d+%d+%d\n", Ms(Clock::now() - start), r.width, r.height, r.x - where.x,
                   r.y - where.y);
        }
    }
    XCloseDisplay(s.display);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "keys") == 0) {
        int at = 2, gapMs = 0;
        if (strcmp(argv[at], "--gap") == 0 && argc >= at + 3) {
            gapMs = atoi(argv[at + 1]);
            at += 2;
        }
        Window window = strtoul(argv[at], nullptr, 0);
        int count = argc > at + 1 ? atoi(argv[at + 1]) : 300;
        return Keys(window, count, argc > at + 2 ? argv[at + 2] : "a", gapMs);
    }
    if (argc == 4 && strcmp(argv[1], "watch") == 0)
        return Watch(strtoul(argv[2], nullptr, 0), atoi(argv[3]));
    if (argc >= 5 && strcmp(argv[1], "start") == 0 && strcmp(argv[3], "--") == 0)
        return Start(atoi(argv[2]), argv + 4);
    fprintf(stderr, "usage: keylatency keys [--gap MS] WINDOW [COUNT] [KEY]\n"
                    "       keylatency start QUIET_MS -- PROGRAM ARGS...\n"
                    "       keylatency watch WINDOW MS\n");
    return 2;
}
