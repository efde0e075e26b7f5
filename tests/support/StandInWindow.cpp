/*
 * Records the messages a looper handles, so that a test can read them or wait for them. The
 * handler appends under fLock and wakes the waiters, which then look through the whole record
 * again. The counting and status readers build on Received, which adds what is still queued; the
 * waits see only the record, so they need a running looper.
 */
#include "tests/support/StandInWindow.h"

#include <chrono>

#include "kit/app/MessageQueue.h"
#include "messages/Messages.h"

namespace {

const char *const kText = FIELD_TEXT;
const uint32 kStatusText = MSG_STATUS_TEXT;

bool StatusWith(const BMessage &m, const std::string &prefix)
{
    const char *text = nullptr;
    // rfind from position 0 can match only at the start, so this tests for a prefix; an empty
    // prefix accepts any status text.
    return m.what == kStatusText && m.FindString(kText, &text) == B_OK &&
           std::string(text).rfind(prefix, 0) == 0;
}

}  // namespace

StandInWindow::StandInWindow() : BLooper("window stand-in") {}

void StandInWindow::MessageReceived(BMessage *message)
{
    std::lock_guard<std::mutex> hold(fLock);
    // A copy is kept because the looper deletes the message once it is handled.
    fMessages.push_back(*message);
    fArrived.notify_all();
}

std::vector<BMessage> StandInWindow::Received()
{
    std::vector<BMessage> all;
    {
        // fLock is released before the queue is locked, so this method does not hold both at once.
        std::lock_guard<std::mutex> hold(fLock);
        all = fMessages;
    }
    BMessageQueue *queue = MessageQueue();
    queue->Lock();
    // FindMessage leaves the message in the queue and gives null past the last one, which ends the
    // loop.
    for (int32 i = 0; BMessage *m = queue->FindMessage(i); i++)
        all.push_back(*m);
    queue->Unlock();
    return all;
}

int StandInWindow::Count(uint32 what)
{
    int n = 0;
    for (const BMessage &m : Received())
        n += m.what == what;
    return n;
}

std::vector<std::string> StandInWindow::Statuses()
{
    std::vector<std::string> out;
    for (const BMessage &m : Received()) {
        const char *text = nullptr;
        if (m.what == kStatusText && m.FindString(kText, &text) == B_OK)
            out.push_back(text);
    }
    return out;
}

std::string StandInWindow::LastStatus()
{
    std::vector<std::string> texts = Statuses();
    return texts.empty() ? std::string() : texts.back();
}

void StandInWindow::Clear()
{
    std::lock_guard<std::mutex> hold(fLock);
    // Messages still in the queue are not touched and go on showing in Received.
    fMessages.clear();
}

bool StandInWindow::WaitFor(uint32 what, int count, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(fLock);
    // The condition is tested before the first wait, so messages recorded before the call count
    // too.
    return fArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const BMessage &m : fMessages)
            n += m.what == what;
        return n >= count;
    });
}

bool StandInWindow::WaitForSeq(uint32 what, int32 seq, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(fLock);
    return fArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        for (const BMessage &m : fMessages) {
            int32 got = -1;
            // A message without the field fails at FindInt32, so waiting for -1 does not match it
            // by its preset value.
            if (m.what == what && m.FindInt32("Seq", &got) == B_OK && got == seq)
                return true;
        }
        return false;
    });
}

bool StandInWindow::WaitForStatus(const std::string &prefix, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(fLock);
    return fArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        for (const BMessage &m : fMessages) {
            if (StatusWith(m, prefix))
                return true;
        }
        return false;
    });
}
