#pragma once
// PortCourier: delivers the drawing-port notifications of every document without ever making a
// document wait.
//
// A view's drawing thread may be blocked on its window's and then its document's lock while its
// port is full; a document that waited for room while holding its lock would deadlock with it. So
// a notification that a port cannot take at once waits here, and one courier thread (shared by
// all documents, started on first use and never ended) writes it as soon as the port has room.
// Notifications for one port keep their order: while any wait, later ones queue behind them. A
// port that is deleted drops what waits for it. When more than kMaxWaiting wait for one port, the
// newest is merged into the last one waiting (the range widened, the stronger code kept), so a
// port whose reader is gone cannot make the queue grow without bound.
//
// Threads and locks: Send is called by any document thread (holding its document's lock); the
// waiting notes are guarded by the courier's mutex, which is never held while the courier itself
// blocks in a port write. Lock order: a document's lock, then the courier's mutex, then a port's.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "kit/support/SupportDefs.h"

class PortCourier {
public:
    // At least 2, so that a merge never touches the note the courier is writing.
    static constexpr size_t kMaxWaiting = 64;

    static PortCourier &Get();

    // Writes code with the body (three int32: first, last, cursor) to the port, now when it has
    // room and nothing waits for it, else as soon as it has. Never blocks on the port.
    void Send(int32 port, int32 code, const int32 body[3]);

    // Waits until nothing waits for any port; false when that did not happen within timeout
    // microseconds. For tests.
    bool WaitIdle(bigtime_t timeout);

private:
    struct Note {
        int32 code;
        int32 body[3];
    };

    PortCourier() = default;
    void Run();
    static void Merge(Note &into, const Note &note);

    std::mutex fLock;
    std::condition_variable fWake;   // notes arrived
    std::condition_variable fIdle;   // nothing waits any more
    std::map<int32, std::deque<Note>> fWaiting;
    bool fStarted = false;
};
