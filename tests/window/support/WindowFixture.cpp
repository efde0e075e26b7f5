// Test rig for document windows.

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "document/BufList.h"
#include "tests/support/window/WindowHarness.h"
#include "kit/interface/TextView.h"
#include "window/StatusView.h"

namespace window_test {

// Lets a test thread drive an application, documents and windows that run their own loops, and see
// what reached them. The hooks of RecordingApp and RecordingDoc copy messages into an Inbox, from
// which the test takes them by code or all at once. NewDoc and NewWindow call App() first, so the
// application exists before a document or window is built. Settle and Sync both post a marker and
// wait for it to be handled, which shows that the loop has worked through the queue ahead of it.
void Inbox::Add(const BMessage &message)
{
    std::lock_guard<std::mutex> hold(fLock);
    fMessages.push_back(message);
    fArrived.notify_all();
}

std::unique_ptr<BMessage> Inbox::WaitFor(uint32 what, bigtime_t timeout)
{
    std::unique_lock<std::mutex> hold(fLock);
    std::unique_ptr<BMessage> found;
    // Runs with fLock held, before the first sleep and after each wake, so a message that came
    // before the call is found at once. A match is erased, so it is handed out once; the return
    // right after keeps the invalidated iterator from being used.
    auto take = [&] {
        for (auto it = fMessages.begin(); it != fMessages.end(); ++it) {
            if (it->what == what) {
                found = std::make_unique<BMessage>(*it);
                fMessages.erase(it);
                return true;
            }
        }
        return false;
    };
    fArrived.wait_for(hold, std::chrono::microseconds(timeout), take);
    return found;
}

std::vector<BMessage> Inbox::TakeAll()
{
    std::lock_guard<std::mutex> hold(fLock);
    std::vector<BMessage> all(fMessages.begin(), fMessages.end());
    fMessages.clear();
    return all;
}

bool Inbox::Has(uint32 what)
{
    std::lock_guard<std::mutex> hold(fLock);
    for (const BMessage &m : fMessages)
        if (m.what == what)
            return true;
    return false;
}

RecordingApp::RecordingApp() : BApplication("application/x-vnd.ondle-window-test") {}

void RecordingApp::MessageReceived(BMessage *message)
{
    inbox.Add(*message);
}

void RecordingApp::AboutRequested()
{
    if (BMessage *current = CurrentMessage())
        inbox.Add(*current);
}

RecordingApp *App()
{
    static RecordingApp *app = [] {
        test_window::use_test_display();
        new BufList();
        auto *made = new RecordingApp();
        std::mutex lock;
        std::condition_variable running;
        bool started = false;
        std::thread([&, made] {
            {
                std::lock_guard<std::mutex> hold(lock);
                started = true;
                // Notifying under the lock keeps App() from returning, and destroying these
                // locals, while the thread still uses them. Afterwards the thread needs only made,
                // which it captured by value.
                running.notify_all();
            }
            made->Run();
        }).detach();
        std::unique_lock<std::mutex> hold(lock);
        running.wait(hold, [&] { return started; });
        return made;
    }();
    return app;
}

void RecordingDoc::MessageReceived(BMessage *message)
{
    inbox.Add(*message);
}

RecordingDoc *NewDoc(const char *text)
{
    App();
    auto *doc = new RecordingDoc();
    if (text != nullptr) {
        doc->Lock();
        doc->AddCharReal(Buff::kCursor, text, static_cast<int32>(strlen(text)));
        // The cursor starts at the top, as after loading a file.
        doc->MoveTo(Buff::kCursor, 1);
        doc->Unlock();
    }
    doc->Run();
    return doc;
}

bool Settle(RecordingDoc *doc)
{
    // WaitFor removes the mark again, so a second Settle cannot be satisfied by the first one's
    // mark, and the recorded messages stay in the inbox.
    const uint32 mark = 'sett';
    doc->PostMessage(mark);
    return doc->inbox.WaitFor(mark) != nullptr;
}

void EndDoc(Buff *doc)
{
    doc->Lock();
    doc->Quit();
}

TestWindow::TestWindow(BRect frame, Buff *doc) : OndleWindow(frame, doc) {}

void TestWindow::MessageReceived(BMessage *message)
{
    if (message->what == kSync) {
        std::lock_guard<std::mutex> hold(fLock);
        fAnswered++;
        fSynced.notify_all();
        return;
    }
    OndleWindow::MessageReceived(message);
}

bool TestWindow::Sync()
{
    int32 ticket;
    {
        std::lock_guard<std::mutex> hold(fLock);
        // Each call waits for its own number: with tickets 1 and 2 outstanding, the first answer
        // releases only ticket 1. The test is >= because later answers may already have raised the
        // count.
        ticket = ++fAsked;
    }
    if (PostMessage(kSync) != B_OK)
        return false;
    std::unique_lock<std::mutex> hold(fLock);
    return fSynced.wait_for(hold, std::chrono::microseconds(kWait),
                            [&] { return fAnswered >= ticket; });
}

TestWindow *NewWindow(Buff *doc)
{
    App();
    // Edges are inclusive, so 100 to 739 by 100 to 579 is 640 by 480 pixels.
    auto *window = new TestWindow(BRect(100, 100, 739, 579), doc);
    EXPECT_TRUE(test_window::show_and_settle(window));
    EXPECT_TRUE(window->Sync());
    return window;
}

void EndWindow(OndleWindow *window)
{
    // Quit is called directly because OndleWindow::QuitRequested returns false and only notifies
    // the application.
    window->Lock();
    window->Quit();
}

std::string FieldText(OndleWindow *window, const char *field)
{
    window->Lock();
    // FixDisp takes the message field out of the status bar while messages are hidden, so FindView
    // misses it then and the member is used instead.
    BView *view = window->status->FindView(field);
    if (view == nullptr && strcmp(field, "Message") == 0)
        view = window->status->message;
    std::string text = view != nullptr ? static_cast<BTextView *>(view)->Text() : "<none>";
    window->Unlock();
    return text;
}

std::string FieldNames(const BMessage &message)
{
    std::string names;
    const char *name;
    type_code type;
    int32 count;
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
        if (!names.empty())
            names += ' ';
        names += name;
    }
    return names;
}

}  // namespace window_test
