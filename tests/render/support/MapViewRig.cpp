/*
 * Sets up a live editing view in a window, with a document, scroll bars and a drawing port, and
 * lets a test feed it keys and read back text, positions and pixels. Keys go into the window's
 * queue; Drain sends a marker through the window's and the document's queues behind them, and
 * Settle alternates that with drawing steps until nothing is left to draw. The callback after a
 * pass counts it under passLock, and WaitFor sleeps on that count. Where both locks are needed,
 * the window's is taken before the document's.
 */
#include "support/MapViewRig.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "document/PortCourier.h"
#include "kit/app/Message.h"
#include "kit/kernel/OS.h"
#include "tests/support/window/WindowHarness.h"
#include "messages/Messages.h"
#include "render/ViewBase.h"
#include "store/NTree.h"

namespace {

// Codes of the drain round trip: window, then document, then back to the window.
constexpr uint32 kDrainWindow = 'dRnW';
constexpr uint32 kDrainDoc = 'dRnD';
constexpr bigtime_t kWait = 20000000;  // generous: a loaded machine runs sanitizers

// Raised before use, so the first rig's port name carries 1 and no two rigs in a process share a
// number.
int32 gWindows = 0;

}  // namespace

RigWindow::RigWindow(BRect frame) : BWindow(frame, "Rig", B_DOCUMENT_WINDOW, 0) {}

void RigWindow::MessageReceived(BMessage *message)
{
    int32 sem = -1;
    switch (message->what) {
    case kDrainWindow:
        message->FindInt32("sem", &sem);
        // Without a running document the window is the last stop and must release the semaphore
        // itself, or Drain would wait until its timeout.
        if (doc != nullptr) {
            BMessage next(kDrainDoc);
            next.AddInt32("sem", sem);
            // The field holds an untyped pointer, so the cast fixes which base class address is
            // stored.
            next.AddPointer(FIELD_OWIN, static_cast<BLooper *>(this));
            doc->PostMessage(&next);
        } else {
            release_sem(sem);
        }
        return;
    case kDrainDoc:
        // Released only on the way back, so whatever the document posted to the window before this
        // has been handled too.
        message->FindInt32("sem", &sem);
        release_sem(sem);
        return;
    default:
        received.push_back(message->what);
        return;
    }
}

MapViewRig::MapViewRig(const std::string &text) : MapViewRig(text, Options()) {}

MapViewRig::MapViewRig(const std::string &text, const Options &o) : options(o), drawThread(-1)
{
    Build(text);
}

void MapViewRig::Build(const std::string &text)
{
    test_window::use_test_display();
    if (options.shared != nullptr) {
        doc = options.shared;
        // Overrides the caller's choice: a shared document is already running, and drains have to
        // pass through its loop.
        options.runDoc = true;
    } else {
        doc = new Buff();
        if (!text.empty())
            doc->AddCharReal(Buff::kCursor, text.data(), (int32)text.size());
        // Position 0 is the leading sentinel, so 1 is the first byte of the user text.
        doc->MoveTo(Buff::kCursor, 1);
        if (options.runDoc)
            doc->Run();
    }

    const int32 number = ++gWindows;
    // BRect edges are inclusive, hence the - 1: a width of 640 spans 50 to 689.
    window = new RigWindow(BRect(50, 50, 50 + options.width - 1, 50 + options.height - 1));
    window->doc = options.runDoc ? doc : nullptr;
    char name[64];
    snprintf(name, sizeof name, DRAW_PORT_NAME_FORMAT, number);
    port = create_port(32, name);

    // The layout of the document window: the view left and above, the bars along two edges.
    const float w = options.width - 1, h = options.height - 1;
    // With a width of 640, w is 639: the view covers x 0 to 625 and this bar 626 to 639. Both bars
    // stop short of the bottom right corner.
    vBar = new BSBar(BRect(w - 13, 0, w, h - 14), "ScrV", port, 0, 100, B_VERTICAL);
    hBar = new BSBar(BRect(0, h - 13, w - 14, h), "ScrH", port, 0, 600, B_HORIZONTAL);
    view = new BMapView(window, doc, BRect(0, 0, w - 14, h - 14), "ONDLE:BMView", vBar, hBar, port);
    view->ChangeCursor(options.cursor);
    const int32 pair = doc->Register(view->stats);
    view->ChangeBuff(doc);
    view->visPair = pair;
    view->smooth = options.smooth ? 1 : 0;
    write_port(port, PORT_SCROLL, nullptr, 0);

    window->Lock();
    window->AddChild(view);
    window->AddChild(vBar);
    window->AddChild(hBar);
    view->MakeFocus(true);
    window->Unlock();
    if (options.show) {
        // On the screen before any input is aimed at it.
        window->Show();
        test_window::settle(window);
    }
    // Installed before the drawing thread starts, so that the thread's first pass is counted.
    view->afterPass = [this] {
        std::lock_guard<std::mutex> hold(passLock);
        passCount++;
        lastPassThread = find_thread(nullptr);
        passed.notify_all();
    };
    if (options.thread) {
        drawThread = spawn_thread(BMapViewDrawEntry, "#rig Renderer", 15, view);
        resume_thread(drawThread);
    }
}

MapViewRig::~MapViewRig()
{
    // As the document window goes: the port first, which ends the drawing thread, then the
    // thread, then the window with its views; the document last.
    delete_port(port);
    if (drawThread >= 0) {
        status_t result;
        wait_for_thread(drawThread, &result);
    }
    // Quit needs the window locked and destroys it along with its views, so no Unlock follows, and
    // view->stats has to be deregistered before it.
    window->Lock();
    doc->DeRegister(view->stats);
    window->Quit();
    if (options.shared != nullptr)
        return;
    // A running looper is ended by Quit, called with the lock held, which also deletes it; one
    // that never ran is deleted directly.
    if (options.runDoc) {
        doc->Lock();
        doc->Quit();
    } else {
        delete doc;
    }
}

void MapViewRig::Drain()
{
    if (!options.show) {
        ADD_FAILURE() << "a rig whose window does not run cannot be drained";
        return;
    }
    const sem_id sem = create_sem(0, "drain");
    BMessage message(kDrainWindow);
    message.AddInt32("sem", sem);
    window->PostMessage(&message);
    const status_t got = acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, kWait);
    // Comes before the assertion, which returns from the function when it fails.
    delete_sem(sem);
    ASSERT_EQ(got, B_OK) << "the window and the document did not answer in time";
}

void MapViewRig::Settle()
{
    // A drawing thread would take notes from the same port, and two threads would be stepping one
    // view.
    ASSERT_LT(drawThread, 0) << "Settle steps the view itself; the rig has a drawing thread";
    // The bound turns a view that keeps asking for redraws into a test failure instead of a hang.
    for (int32 round = 0; round < 10000; round++) {
        if (options.show)
            Drain();
        bool drew = false;
        while (view->DrawStep(0) > 0)
            drew = true;
        // Quiet means all three at once: this round drew nothing, the port is empty, and the
        // courier holds no note that could still arrive there.
        if (!drew && port_count(port) == 0 && PortCourier::Get().WaitIdle(0))
            return;
        // Notes held back by a full port go out once it has room: wait for them.
        PortCourier::Get().WaitIdle(kWait);
    }
    ADD_FAILURE() << "the view never settled";
}

thread_id MapViewRig::LastPassThread()
{
    std::lock_guard<std::mutex> hold(passLock);
    return lastPassThread;
}

bool MapViewRig::WaitFor(const std::function<bool()> &predicate, bigtime_t timeout)
{
    const bigtime_t deadline = system_time() + timeout;
    for (;;) {
        std::unique_lock<std::mutex> hold(passLock);
        // Read before the predicate runs, so a pass that ends meanwhile makes the wait below
        // return at once instead of being missed.
        const int64_t seen = passCount;
        // The predicate runs unlocked because it may call LastPassThread, which takes this same
        // non-recursive mutex.
        hold.unlock();
        if (predicate())
            return true;
        // Checked after the predicate, which is therefore tried at least once even with a timeout
        // of zero.
        if (system_time() > deadline) {
            ADD_FAILURE() << "the condition did not come true in time";
            return false;
        }
        // A pass, or a short while for conditions that change without one.
        hold.lock();
        passed.wait_for(hold, std::chrono::milliseconds(20), [&] { return passCount != seen; });
    }
}

void MapViewRig::ScrollTo(int32 pos)
{
    Hold hold(*this, false);
    view->CleanScrollers();
    view->MyScrollTo(pos);
}

void MapViewRig::Key(const char *bytes, int32 key, int32 modifiers, bool withModifiers)
{
    BMessage message(B_KEY_DOWN);
    message.AddString(FIELD_BYTES, bytes);
    message.AddInt32(FIELD_KEY, key);
    if (withModifiers)
        message.AddInt32(FIELD_MODIFIERS, modifiers);
    // The cast keeps bytes above 127 positive: 0xE9 is sent as 233, not as -23 where char is
    // signed.
    message.AddInt32(FIELD_RAW_CHAR, (uint8)bytes[0]);
    window->PostMessage(&message);
}

void MapViewRig::Type(const std::string &text)
{
    for (char c : text) {
        const char bytes[2] = {c, 0};
        Key(bytes, (uint8)c);
    }
}

MapViewRig::Hold::Hold(MapViewRig &r, bool d) : rig(r), doc(d)
{
    rig.window->Lock();
    if (doc)
        rig.doc->Lock();
}

MapViewRig::Hold::~Hold()
{
    if (doc)
        rig.doc->Unlock();
    rig.window->Unlock();
}

std::string MapViewRig::Text()
{
    doc->Lock();
    // Size counts the two sentinels: for the text "ab" it is 4, and 2 bytes are fetched from
    // position 1.
    std::string text((size_t)(doc->Size() - 2), '\0');
    if (!text.empty())
        doc->Fetch(text.data(), (int32)text.size(), 1);
    doc->Unlock();
    return text;
}

int32 MapViewRig::PosOf(int32 line, int32 byte)
{
    doc->Lock();
    nplace *mark = doc->root->FindNext(PLACE_LINE_MARK, -1, line + 1);
    const int32 pos = mark != nullptr ? mark->pos + 1 + byte : -1;
    doc->Unlock();
    return pos;
}

int32 MapViewRig::Cursor()
{
    doc->Lock();
    const int32 pos = doc->Pos(view->stats->cursor);
    doc->Unlock();
    return pos;
}

std::vector<uint32> MapViewRig::DirectPixels(BRect rect)
{
    // A bitmap the size of the view, drawn the way Draw draws the view itself.
    const BRect bounds = view->Bounds();
    BBitmap bitmap(bounds, B_RGB32, true);
    bitmap.Lock();
    BView *canvas = new BView(bounds, "Direct", 0, 0);
    bitmap.AddChild(canvas);
    ViewBase renderer;
    {
        // Both locks are held so that neither the view's settings and origin nor the document can
        // change during the render.
        Hold hold(*this, true);
        canvas->SetFont(&view->font);
        renderer.mode = view->renderer->mode;
        renderer.scheme = view->renderer->scheme;
        renderer.Target(canvas, view->lineHeight, view->glyphHeight, view->viewWidth, doc);
        renderer.Draw(bounds, view->origin.x, view->origin.y);
    }
    // Drawing may still be buffered; Sync finishes it before the pixels are read.
    canvas->Sync();
    std::vector<uint32> out;
    for (int32 y = (int32)rect.top; y <= (int32)rect.bottom; y++)
        for (int32 x = (int32)rect.left; x <= (int32)rect.right; x++) {
            const rgb_color c = bitmap.PixelAt(x, y);
            out.push_back((uint32)c.red << 16 | (uint32)c.green << 8 | c.blue);
        }
    bitmap.Unlock();
    return out;
}

// Blanks the column to 0 instead of removing it, so sizes and indexes stay comparable. With rect
// from 0 to 3 across and x = 2, the width is 4 and entries 2, 6, 10 and so on are cleared. An x
// outside rect changes nothing.
void MapViewRig::DropColumn(std::vector<uint32> &pixels, BRect rect, float x)
{
    const int32 width = (int32)rect.right - (int32)rect.left + 1;
    const int32 column = (int32)x - (int32)rect.left;
    if (column < 0 || column >= width)
        return;
    for (size_t i = (size_t)column; i < pixels.size(); i += (size_t)width)
        pixels[i] = 0;
}

std::vector<uint32> MapViewRig::ViewPixels(BRect rect)
{
    BRect inWindow;
    {
        Hold hold(*this, false);
        inWindow = view->ConvertToTarget(rect);
    }
    return test_window::screen_pixels(window, inWindow);
}

// The whole view on screen against a direct render, leaving out the caret's column.
void ExpectScreenMatches(MapViewRig &rig)
{
    BRect all;
    float caretX = -1;
    {
        // This lock is dropped before the two pixel reads, so the view has to be at rest, or the
        // caret and both pictures may belong to different moments.
        MapViewRig::Hold hold(rig, false);
        all = rig.view->Bounds();
        if (rig.view->drawnCaret.x >= 0)
            caretX = rig.view->drawnCaret.x - rig.view->origin.x;
    }
    std::vector<uint32> screen = rig.ViewPixels(all);
    std::vector<uint32> direct = rig.DirectPixels(all);
    MapViewRig::DropColumn(screen, all, caretX);
    MapViewRig::DropColumn(direct, all, caretX);
    // Must stop here on a mismatch, since the loop below indexes both vectors by the size of one.
    ASSERT_EQ(screen.size(), direct.size());
    const int32 width = (int32)all.Width() + 1;
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < screen.size(); i++)
        if (screen[i] != direct[i] && wrong++ == 0)
            first = i;
    // The index is turned back into a point: with a width of 626, index 1300 is (48, 2).
    EXPECT_EQ(wrong, 0u) << "first difference at (" << first % width << ", " << first / width
                         << ")";
}
