// A window's end and its documents' threads: a window that closes while the document still
// holds messages naming it; a document that posts to a window whose queue is full while the
// window needs the document's lock; a window closed while its drawing thread waits for the
// window's lock inside a pass. Each waits on events with generous timeouts and fails loudly.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "document/UBuffer.h"
#include "kit/app/MessageQueue.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "support/WindowFixture.h"

using namespace window_test;

namespace {

constexpr auto kLong = std::chrono::seconds(60);

// A real document (it acts on its messages), running.
Buff *RealDoc()
{
    App();
    Buff *doc = new Buff();
    doc->Run();
    return doc;
}

// Waits until the document's loop has handled everything queued at it.
bool Drained(Buff *doc)
{
    auto deadline = std::chrono::steady_clock::now() + kLong;
    while (std::chrono::steady_clock::now() < deadline) {
        doc->Lock();
        const bool empty = doc->MessageQueue()->IsEmpty();
        doc->Unlock();
        if (empty)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// Runs work on a thread of its own and waits for it. A deadlock fails the test and ends the
// program, since the stuck threads could never be joined.
void Within(const char *what, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([work, done] {
        work();
        done->set_value();
    }).detach();
    if (finished.wait_for(kLong) != std::future_status::ready) {
        ADD_FAILURE() << what << " deadlocked";
        std::fprintf(stderr, "%s deadlocked\n", what);
        std::abort();
    }
}

}  // namespace

TEST(WindowEnd, MessagesNamingAClosedWindowAreDropped)
{
    Buff *doc = RealDoc();
    TestWindow *win = NewWindow(doc);
    // The window idles: no pulse will want the document meanwhile.
    win->Lock();
    win->SetPulseRate(0);
    win->Unlock();
    ASSERT_TRUE(win->Sync());
    EXPECT_TRUE(OndleWindow::IsLive(win));
    // The document is busy (its lock is held) while it is sent work that it answers to the
    // window: unknown codes go back to "OWin", a failed search reports there. The window closes
    // while all of that is still queued, on the thread that keeps the document busy.
    Within("closing the window", [win, doc] {
        doc->Lock();
        for (int i = 0; i < 20; i++) {
            BMessage unknown(MSG_CONTROL_Q);
            unknown.AddPointer("OWin", win);
            doc->PostMessage(&unknown);
            BMessage find(CMD_FIND_FORWARD);
            find.AddPointer("OWin", win);
            find.AddString("Text", "no such text anywhere");
            doc->PostMessage(&find);
        }
        EndWindow(win);
        doc->Unlock();
    });
    EXPECT_FALSE(OndleWindow::IsLive(win));
    // Whatever the document handles now names no window that is gone.
    ASSERT_TRUE(Drained(doc));
    doc->Lock();
    EXPECT_EQ(doc->WinAt(0), nullptr);
    doc->Unlock();
    EndDoc(doc);
}

TEST(WindowEnd, FullWindowQueueWhileTheWindowWantsTheDocument)
{
    Buff *doc = RealDoc();
    TestWindow *win = NewWindow(doc);
    // The document is busy; the window is asked for something that needs its lock.
    doc->Lock();
    BMessage red(CMD_CURSOR_COLOUR);
    red.AddInt32("Option", 1);
    win->PostMessage(&red);
    // Fill the window's queue to the brim.
    BMessage filler(MSG_STATUS_TEXT);
    filler.AddString("Text", "filler");
    int32 posted = 0;
    while (win->TryPostMessage(&filler) == B_OK && posted < 100000)
        posted++;
    EXPECT_GT(posted, 0);
    // The document, still holding its lock, posts to the window and waits for room, as a
    // blocking post would. The window must drain its queue meanwhile.
    auto post = std::async(std::launch::async, [win] {
        BMessage text(MSG_STATUS_TEXT);
        text.AddString("Text", "from the document");
        return win->PostMessage(&text);
    });
    const bool done = post.wait_for(kLong) == std::future_status::ready;
    doc->Unlock();
    ASSERT_TRUE(done) << "the window never made room while it wanted the document's lock";
    EXPECT_EQ(post.get(), B_OK);
    ASSERT_TRUE(win->Sync());
    win->Lock();
    EXPECT_EQ(win->cursorPlace, 144);
    win->Unlock();
    EndWindow(win);
    EndDoc(doc);
}

TEST(WindowEnd, CloseWhileAPassWaitsForTheWindow)
{
    Buff *doc = RealDoc();
    TestWindow *win = NewWindow(doc);
    // Hold the window, wake the drawing thread (its pass then waits for the window's lock),
    // and quit the window while still holding it.
    Within("closing during a pass", [win] {
        win->Lock();
        const port_id port = win->port;
        write_port_etc(port, PORT_SCROLL, nullptr, 0, B_RELATIVE_TIMEOUT, 0);
        // Once the code is read the thread is on its way into a pass. A thread that was in a
        // pass already waits for the lock without reading it: either way it waits for us.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (port_count(port) > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        win->Quit();
    });
    EXPECT_FALSE(OndleWindow::IsLive(win));
    EndDoc(doc);
}
