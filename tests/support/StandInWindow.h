#pragma once
// A window stand-in for tests below the window layer: a plain looper that keeps every message
// it is sent. Running (Run), it records each message as it handles it, and the Wait calls wait
// for arrivals with a timeout; never run, its queue keeps the messages, and the readers below see
// those too (recorded ones first, then the queued ones in order).

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"

class StandInWindow : public BLooper {
public:
    StandInWindow();
    void MessageReceived(BMessage *message) override;

    // Copies of the messages received (recorded, then still queued).
    std::vector<BMessage> Received();
    // How many of them have the code.
    int Count(uint32 what);
    // The "Text" of every status text received, in order; the last one ("" for none).
    std::vector<std::string> Statuses();
    std::string LastStatus();
    // Forgets what was recorded.
    void Clear();

    // Wait until count messages with the code, one with the int32 "Seq" = seq, or a status text
    // starting with prefix have arrived; false on timeout.
    bool WaitFor(uint32 what, int count = 1, int timeoutMs = 60000);
    bool WaitForSeq(uint32 what, int32 seq, int timeoutMs = 60000);
    bool WaitForStatus(const std::string &prefix, int timeoutMs = 60000);

private:
    std::mutex fLock;
    std::condition_variable fArrived;
    std::vector<BMessage> fMessages;
};
