// RecordingView.

#include "tests/support/window/RecordingView.h"

#include "kit/app/Message.h"
#include "kit/interface/Window.h"
#include "kit/interface/WindowFields.h"
#include "kit/kernel/OS.h"
#include "kit/storage/EntryRef.h"
#include "kit/storage/Path.h"

namespace test_window {

// Turns hook calls into view_event records that a test can read back in order. Each hook fills in
// what its arguments tell and hands the event to Add, which stamps the time, copies input fields
// from the window's current message and appends it. Readers get copies taken under the same mutex,
// so a test can inspect them while the window keeps running.
RecordingView::RecordingView(BRect frame, const char *name, rgb_color color, uint32 resizingMode,
                             uint32 flags)
    : BView(frame, name, resizingMode, flags), fColor(color)
{
    SetViewColor(color);
}

void RecordingView::Add(view_event event)
{
    event.when = system_time();
    if (BWindow *window = Window()) {
        if (BMessage *message = window->CurrentMessage()) {
            // MessageReceived has already stored its message's code; the other hooks leave 0 and
            // take the code from the current message.
            if (event.what == 0)
                event.what = message->what;
            message->FindInt32("key", &event.key);
            message->FindInt32("raw_char", &event.rawChar);
            message->FindInt32("modifiers", &event.modifiers);
            message->FindInt32("clicks", &event.clicks);
            message->FindInt32("buttons", &event.buttons);
        }
    }
    // The event is still private to this call up to here, so only the append needs the mutex.
    std::lock_guard<std::mutex> lock(fMutex);
    fEvents.push_back(std::move(event));
}

void RecordingView::Draw(BRect updateRect)
{
    view_event event(view_event::DRAW);
    event.rect = updateRect;
    GetClippingRegion(&event.clip);
    Add(std::move(event));
}

void RecordingView::MouseDown(BPoint where)
{
    view_event event(view_event::MOUSE_DOWN);
    event.where = where;
    Add(std::move(event));
}

void RecordingView::MouseUp(BPoint where)
{
    view_event event(view_event::MOUSE_UP);
    event.where = where;
    Add(std::move(event));
}

void RecordingView::MouseMoved(BPoint where, uint32 transit, const BMessage *)
{
    view_event event(view_event::MOUSE_MOVED);
    event.where = where;
    event.transit = transit;
    Add(std::move(event));
}

void RecordingView::KeyDown(const char *bytes, int32 numBytes)
{
    view_event event(view_event::KEY_DOWN);
    // The explicit length keeps zero bytes: one byte of value 0 is recorded as a string of size 1,
    // not an empty one.
    event.bytes.assign(bytes, numBytes);
    Add(std::move(event));
}

void RecordingView::KeyUp(const char *bytes, int32 numBytes)
{
    view_event event(view_event::KEY_UP);
    event.bytes.assign(bytes, numBytes);
    Add(std::move(event));
}

void RecordingView::Pulse()
{
    Add(view_event(view_event::PULSE));
}

void RecordingView::MessageReceived(BMessage *message)
{
    view_event event(view_event::MESSAGE);
    event.what = message->what;
    message->FindFloat("be:wheel_delta_x", &event.wheelX);
    message->FindFloat("be:wheel_delta_y", &event.wheelY);
    find_point(message, "where", &event.where);
    entry_ref ref;
    // The count doubles as the next index: with two refs, indices 0 and 1 succeed, index 2 fails,
    // and refs ends at 2.
    while (message->FindRef("refs", event.refs, &ref) == B_OK) {
        if (event.refs == 0) {
            BPath path(&ref);
            // A std::string must not be assigned a null pointer, so a ref without a path is
            // recorded as empty.
            event.firstRef = path.Path() != nullptr ? path.Path() : "";
        }
        event.refs++;
    }
    Add(std::move(event));
    BView::MessageReceived(message);
}

void RecordingView::FrameResized(float width, float height)
{
    view_event event(view_event::FRAME_RESIZED);
    event.rect = BRect(0, 0, width, height);
    Add(std::move(event));
}

std::vector<view_event> RecordingView::Events() const
{
    // The copy is made before the lock is released.
    std::lock_guard<std::mutex> lock(fMutex);
    return fEvents;
}

std::vector<view_event> RecordingView::Events(view_event::Kind kind) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<view_event> out;
    for (const view_event &e : fEvents) {
        if (e.kind == kind)
            out.push_back(e);
    }
    return out;
}

int32 RecordingView::Count(view_event::Kind kind) const
{
    // Events takes the mutex, which is not recursive, so locking it here as well would deadlock.
    return (int32)Events(kind).size();
}

void RecordingView::Clear()
{
    std::lock_guard<std::mutex> lock(fMutex);
    fEvents.clear();
}

}  // namespace test_window
