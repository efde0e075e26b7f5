#include "DocHarness.h"

#include <gtest/gtest.h>

#include <chrono>

#include "messages/Messages.h"
#include "kit/kernel/OS.h"

RecordingWindow::RecordingWindow() : BLooper("test window") {}

void RecordingWindow::MessageReceived(BMessage *message)
{
    std::lock_guard<std::mutex> hold(fLock);
    fMessages.push_back(*message);
    fArrived.notify_all();
}

bool RecordingWindow::WaitFor(uint32 what, int count, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(fLock);
    return fArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const BMessage &m : fMessages)
            n += m.what == what;
        return n >= count;
    });
}

std::vector<std::string> RecordingWindow::Statuses()
{
    std::lock_guard<std::mutex> hold(fLock);
    std::vector<std::string> out;
    for (const BMessage &m : fMessages) {
        const char *text = nullptr;
        if (m.what == MSG_STATUS_TEXT && m.FindString(FIELD_TEXT, &text) == B_OK)
            out.push_back(text);
    }
    return out;
}

bool RecordingWindow::WaitForSeq(uint32 what, int32 seq, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(fLock);
    return fArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        for (const BMessage &m : fMessages) {
            int32 got = -1;
            if (m.what == what && m.FindInt32("Seq", &got) == B_OK && got == seq)
                return true;
        }
        return false;
    });
}

bool RecordingWindow::WaitForStatus(const std::string &prefix, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(fLock);
    return fArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        for (const BMessage &m : fMessages) {
            const char *text = nullptr;
            if (m.what == MSG_STATUS_TEXT && m.FindString(FIELD_TEXT, &text) == B_OK &&
                std::string(text).rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    });
}

std::vector<BMessage> RecordingWindow::Received()
{
    std::lock_guard<std::mutex> hold(fLock);
    return fMessages;
}

int RecordingWindow::Count(uint32 what)
{
    std::lock_guard<std::mutex> hold(fLock);
    int n = 0;
    for (const BMessage &m : fMessages)
        n += m.what == what;
    return n;
}

void RecordingWindow::Clear()
{
    std::lock_guard<std::mutex> hold(fLock);
    fMessages.clear();
}

DocHarness::DocHarness(const std::string &text, int32 cursor, int32 page, Buff *given)
{
    window = new RecordingWindow;
    window->Run();
    port = create_port(64, "test DrawPort");
    doc = given != nullptr ? given : new Buff;
    record = WinStats{window, 0, page, 2, Buff::kCursor, port, 0, 0};
    record.pair = doc->Register(&record);
    doc->Lock();
    if (!text.empty()) {
        doc->AddCharReal(Buff::kCursor, text.data(), int32(text.size()));
        doc->Change(0);
    }
    doc->MoveTo(Buff::kCursor, cursor);
    // The view shows the whole text: its limits are the first and the last position.
    doc->MoveTo(record.pair, 1);
    doc->MoveTo(record.pair + 1, doc->Size() - 1);
    doc->Unlock();
    doc->Run();
    Notifications();
}

DocHarness::~DocHarness()
{
    QuitDocument();
    window->Quit();
    delete_port(port);
}

void DocHarness::QuitDocument()
{
    if (doc == nullptr)
        return;
    doc->DeRegister(&record);
    doc->Quit();
    doc = nullptr;
}

void DocHarness::Sync()
{
    BMessage sync(kSync);
    sync.AddPointer(FIELD_OWIN, window);
    sync.AddInt32("Seq", ++syncs);
    ASSERT_EQ(doc->PostMessage(&sync), B_OK);
    ASSERT_TRUE(window->WaitForSeq(kSync, syncs)) << "the document did not answer in time";
}

void DocHarness::Send(BMessage message, bool withoutWindow)
{
    if (!withoutWindow)
        message.AddPointer(FIELD_OWIN, window);
    ASSERT_EQ(doc->PostMessage(&message), B_OK);
    Sync();
}

std::string DocHarness::Text()
{
    doc->Lock();
    std::string text(size_t(doc->Size() - 2), '\0');
    if (!text.empty())
        doc->Fetch(text.data(), int32(text.size()), 1);
    doc->Unlock();
    return text;
}

int32 DocHarness::Pos(int32 place)
{
    doc->Lock();
    const int32 p = doc->Pos(place);
    doc->Unlock();
    return p;
}

void DocHarness::SetPlace(int32 place, int32 pos)
{
    doc->Lock();
    doc->MoveTo(place, pos);
    doc->Unlock();
}

std::vector<Notification> DocHarness::Notifications()
{
    std::vector<Notification> out;
    for (;;) {
        int32 code = 0;
        int32 body[3] = {0, 0, 0};
        const ssize_t n = read_port_etc(port, &code, body, sizeof body, B_RELATIVE_TIMEOUT, 0);
        if (n < 0)
            break;
        out.push_back({code, body[0], body[1], body[2]});
    }
    return out;
}
