/*
 * Builds a registered document and drives it from the test's thread: commands go through its
 * message queue, while text and places are read or set directly under its lock. Each Send ends in
 * a Sync, so a read that follows sees the command's result. The window and the port outlive the
 * document, whose registered record refers to both.
 */
#include "DocHarness.h"

#include <gtest/gtest.h>

#include <chrono>

#include "messages/Messages.h"
#include "kit/kernel/OS.h"

DocHarness::DocHarness(const std::string &text, int32 cursor, int32 page, Buff *given)
{
    window = new StandInWindow;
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
    // Size() counts both sentinels: "abc" gives 5, so the limits are 1 and 4.
    doc->MoveTo(record.pair + 1, doc->Size() - 1);
    doc->Unlock();
    doc->Run();
    // Empties the port, so a test's first call doesn't return notifications from this setup.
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
    // Makes the destructor's call a no-op after a test has ended the document itself.
    doc = nullptr;
}

void DocHarness::Sync()
{
    BMessage sync(kSync);
    sync.AddPointer(FIELD_OWIN, window);
    // A fresh number per call keeps an earlier answer from satisfying this wait.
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
        // With a zero timeout an empty port returns an error at once, which ends the loop.
        const ssize_t n = read_port_etc(port, &code, body, sizeof body, B_RELATIVE_TIMEOUT, 0);
        if (n < 0)
            break;
        out.push_back({code, body[0], body[1], body[2]});
    }
    return out;
}
