// Keystroke-to-screen latency through the X server, for any editor: a key is sent with XTest
// and the time taken until the screen first changes inside the editor's window (XDamage on the
// root window, raw rectangles) is recorded, key after key. Also the time from starting a
// program until its window first shows and until its drawing settles.
//
//   keylatency keys WINDOW [COUNT] [KEY]
//       focuses the window (an X window id, decimal or 0x hex), sends COUNT presses of KEY (a
//       keysym name, "a" unless given) and prints the latency figures in milliseconds.
//   keylatency start QUIET_MS -- PROGRAM ARGS...
//       starts the program and prints the times from its start to its first top-level window's
//       first drawing and to the last drawing before QUIET_MS of stillness.
//
// Between two keys the helper waits until the window has been still for 30 ms, so that the
// editor is idle when each key arrives; with the caret's blinking restarted by each key, only
// the first keys can meet a blink, and the first ten keys are not counted.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// Whether the event is damage meeting the rectangle.
bool DamageIn(const Screen &s, const XEvent &event, const Rect &where)
{
    if (event.type != s.damageEvent + XDamageNotify)
        return false;
    const auto *d = reinterpret_cast<const XDamageNotifyEvent *>(&event);
    return where.Meets(d->area);
}

// Waits until nothing has been drawn in the rectangle for quiet (a second at most).
void Settle(Screen &s, const Rect &where, Clock::duration quiet)
{
    Clock::time_point end = Clock::now() + std::chrono::seconds(1);
    Clock::time_point still = Clock::now() + quiet;
    XEvent event;
    while (Clock::now() < end && Clock::now() < still) {
        if (NextEvent(s.display, event, still - Clock::now()) && DamageIn(s, event, where))
            still = Clock::now() + quiet;
    }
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

int Keys(Window window, int count, const char *keyName)
{
    Screen s;
    if (!Open(s))
        return 1;
    KeyCode key = XKeysymToKeycode(s.display, XStringToKeysym(keyName));
    if (key == 0) {
        fprintf(stderr, "keylatency: no key %s\n", keyName);
        return 1;
    }
    XRaiseWindow(s.display, window);
    XSetInputFocus(s.display, window, RevertToParent, CurrentTime);
    XSync(s.display, False);
    Rect where = Frame(s.display, window);
    Settle(s, where, std::chrono::milliseconds(200));
    std::vector<double> samples;
    int lost = 0;
    const int warmUp = 10;
    for (int i = 0; i < count + warmUp; i++) {
        Settle(s, where, std::chrono::milliseconds(30));
        Clock::time_point sent = Clock::now();
        XTestFakeKeyEvent(s.display, key, True, CurrentTime);
        XTestFakeKeyEvent(s.display, key, False, CurrentTime);
        XFlush(s.display);
        Clock::time_point end = sent + std::chrono::seconds(2);
        bool seen = false;
        XEvent event;
        while (!seen && Clock::now() < end)
            if (NextEvent(s.display, event, end - Clock::now()) && DamageIn(s, event, where))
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
    Clock::time_point started = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    Window shown = 0;
    Rect where;
    double mapped = -1, first = -1, last = -1;
    Clock::time_point end = started + std::chrono::seconds(300);
    Clock::time_point still = end;
    XEvent event;
    while (Clock::now() < end && Clock::now() < still) {
        if (!NextEvent(s.display, event, std::min(end, still) - Clock::now()))
            continue;
        if (shown == 0 && event.type == MapNotify && !event.xmap.override_redirect) {
            Rect r = Frame(s.display, event.xmap.window);
            if (r.width >= 200 && r.height >= 100) {
                shown = event.xmap.window;
                where = r;
                mapped = Ms(Clock::now() - started);
            }
        } else if (shown != 0 && DamageIn(s, event, where)) {
            double t = Ms(Clock::now() - started);
            if (first < 0)
                first = t;
            last = t;
            still = Clock::now() + std::chrono::milliseconds(quietMs);
        }
    }
    printf("window %.1f first drawing %.1f settled %.1f ms\n", mapped, first, last);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(s.display);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "keys") == 0) {
        Window window = strtoul(argv[2], nullptr, 0);
        int count = argc > 3 ? atoi(argv[3]) : 300;
        return Keys(window, count, argc > 4 ? argv[4] : "a");
    }
    if (argc >= 5 && strcmp(argv[1], "start") == 0 && strcmp(argv[3], "--") == 0)
        return Start(atoi(argv[2]), argv + 4);
    fprintf(stderr, "usage: keylatency keys WINDOW [COUNT] [KEY]\n"
                    "       keylatency start QUIET_MS -- PROGRAM ARGS...\n");
    return 2;
}
