#pragma once
// BMessageRunner: sends a copy of a message to a target at a fixed interval (periodic pulses,
// animation frames, delayed requests).
//
// One timer thread, started on first use and shared by every runner, does the sending. Its table
// of runners is guarded by one internal mutex. A delivery never waits: a target whose queue is
// full misses that tick (the next one is due an interval later), and a target that has gone ends
// the runner. The owner deletes the runner; once the destructor returns nothing more is sent.

#include <memory>

#include "kit/app/Messenger.h"
#include "kit/support/SupportDefs.h"

class BMessage;

class BMessageRunner {
public:
    // Sends `message` to `target` every `interval` microseconds (the first after one interval),
    // `count` times, or for ever when count < 0. InitCheck is B_BAD_VALUE for an invalid target,
    // a null message, an interval <= 0 or a count of 0.
    BMessageRunner(const BMessenger &target, const BMessage *message, bigtime_t interval,
                   int32 count = -1);
    BMessageRunner(const BMessenger &target, const BMessage &message, bigtime_t interval,
                   int32 count = -1);
    ~BMessageRunner();

    BMessageRunner(const BMessageRunner &) = delete;
    BMessageRunner &operator=(const BMessageRunner &) = delete;

    status_t InitCheck() const { return fStatus; }
    // A new interval counts from now.
    status_t SetInterval(bigtime_t interval);
    status_t SetCount(int32 count);
    // The interval and the deliveries still to come (-1: for ever; 0: finished).
    status_t GetInfo(bigtime_t *interval, int32 *count) const;

private:
    status_t fStatus;
    int32 fId = -1;  // the runner's entry in the timer's table
};
