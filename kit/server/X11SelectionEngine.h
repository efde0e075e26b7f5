#pragma once
// The selection thread (internal to X11Selection*.cpp): an X connection of its own with an
// invisible window that owns what the program commits and serves it (X11SelectionTransfer.cpp
// holds the transfers both ways), and the jobs other threads hand it.
//
// Threads. Public calls come from any thread and hand jobs to the selection thread; everything
// touching Xlib runs on that thread. fMutex guards the ownership record and the job queue.

#include <X11/Xlib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/kernel/OS.h"
#include "kit/server/X11Selection.h"

namespace kit_private {

// How long a transfer may stall before it is given up.
inline constexpr bigtime_t kStall = 3000000;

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
    static Selections &Get();

    bool Available();

    // Makes the program the owner of the selection with text. False without X.
    bool Own(x11_selection which, const std::string &text);

    // Asks the X server, not the last notice: another program may have taken the selection a
    // moment ago and its SelectionClear still be on its way.
    bool Owns(x11_selection which);

    // Fetches the selection's text from its owner. False (with *error set) when the owner did not
    // hand it over; true and empty when nobody owns it.
    bool Read(x11_selection which, std::string *text, std::string *error);

    uint32 Count(x11_selection which);

    void Bell();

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

    void Open();

    bool Post(std::function<void()> job);

    bool Call(std::function<void()> job);

    void Loop();

    Time ServerTime();

    bool DoOwn(x11_selection which, std::shared_ptr<const std::string> data);

    // --- serving other programs -----------------------------------------------------------------

    void HandleEvent(XEvent &event);

    bool IsTextTarget(Atom target) const;

    void Serve(const XSelectionRequestEvent &request);

    void SendChunk(Window requestor, Atom property);

    // --- fetching from other programs ---------------------------------------------------------

    void StartRead(x11_selection which, Finish finish);

    void FinishRead(bool ok, std::string error);

    // Reads the whole property (deleting it); answers its type, or None when there is none.
    Atom TakeProperty(std::string *out, bool *failed);

    void Received(const XSelectionEvent &event);

    void ReadChunk();

    void CheckStalls();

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

}  // namespace kit_private
