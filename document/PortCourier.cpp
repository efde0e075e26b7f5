// PortCourier: notifications that a full drawing port could not take at once.

#include "document/PortCourier.h"

#include <chrono>
#include <thread>
#include <vector>

#include "messages/PortCodes.h"
#include "kit/kernel/OS.h"

namespace {

// How long one write attempt may wait for room before the courier looks at the other ports.
const bigtime_t kAttempt = 20000;

int32 Rank(int32 code)
{
    switch (code) {
    case PORT_RELAYOUT:
        return 3;
    case PORT_CHANGED:
        return 2;
    case PORT_MOVED:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

PortCourier &PortCourier::Get()
{
    // Never destroyed: the courier thread may still be waiting when the program ends.
    static PortCourier *courier = new PortCourier();
    return *courier;
}

void PortCourier::Merge(Note &into, const Note &note)
{
    if (Rank(note.code) > Rank(into.code))
        into.code = note.code;
    if (note.body[0] < into.body[0])
        into.body[0] = note.body[0];
    if (note.body[1] > into.body[1])
        into.body[1] = note.body[1];
    into.body[2] = note.body[2];
}

void PortCourier::Send(int32 port, int32 code, const int32 body[3])
{
    Note note = {code, {body[0], body[1], body[2]}};
    std::lock_guard<std::mutex> hold(fLock);
    auto waiting = fWaiting.find(port);
    if (waiting == fWaiting.end()) {
        status_t status = write_port_etc(port, code, note.body, sizeof(note.body),
                                         B_RELATIVE_TIMEOUT, 0);
        if (status != B_WOULD_BLOCK && status != B_TIMED_OUT)
            return;  // written, or a port that is gone
        waiting = fWaiting.emplace(port, std::deque<Note>()).first;
    }
    if (waiting->second.size() >= kMaxWaiting)
        Merge(waiting->second.back(), note);
    else
        waiting->second.push_back(note);
    if (!fStarted) {
        fStarted = true;
        std::thread([this] { Run(); }).detach();
    }
    fWake.notify_one();
}

void PortCourier::Run()
{
    std::unique_lock<std::mutex> hold(fLock);
    for (;;) {
        fWake.wait(hold, [this] { return !fWaiting.empty(); });
        std::vector<int32> ports;
        for (auto &entry : fWaiting)
            ports.push_back(entry.first);
        for (int32 port : ports) {
            auto waiting = fWaiting.find(port);
            if (waiting == fWaiting.end() || waiting->second.empty())
                continue;
            Note note = waiting->second.front();
            hold.unlock();
            status_t status = write_port_etc(port, note.code, note.body, sizeof(note.body),
                                             B_RELATIVE_TIMEOUT, kAttempt);
            hold.lock();
            waiting = fWaiting.find(port);
            if (waiting == fWaiting.end())
                continue;
            if (status == B_WOULD_BLOCK || status == B_TIMED_OUT)
                continue;  // still full: try the others, then this one again
            if (status != B_OK) {
                fWaiting.erase(waiting);  // the port is gone
                continue;
            }
            // Only Run removes notes, and merging touches only the newest of at least
            // kMaxWaiting, so the front is still the note just written.
            waiting->second.pop_front();
            if (waiting->second.empty())
                fWaiting.erase(waiting);
        }
        if (fWaiting.empty())
            fIdle.notify_all();
    }
}

bool PortCourier::WaitIdle(bigtime_t timeout)
{
    std::unique_lock<std::mutex> hold(fLock);
    return fIdle.wait_for(hold, std::chrono::microseconds(timeout),
                          [this] { return fWaiting.empty(); });
}
