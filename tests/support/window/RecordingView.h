#pragma once
// RecordingView: a view that fills itself with one colour and records every hook that reaches it
// (with the fields of the window's current message), for window tests. The record is guarded by
// its own mutex, so the test thread may read it while the window's thread writes.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kit/interface/Region.h"
#include "kit/interface/View.h"

namespace test_window {

struct view_event {
    enum Kind { DRAW, MOUSE_DOWN, MOUSE_UP, MOUSE_MOVED, KEY_DOWN, KEY_UP, PULSE, MESSAGE,
                FRAME_RESIZED, FRAME_MOVED };
    explicit view_event(Kind k) : kind(k) {}
    Kind kind;
    BPoint where;           // view coordinates
    uint32 transit = 0;     // MouseMoved
    std::string bytes;      // KeyDown/KeyUp
    int32 key = 0;          // "key" of the message
    int32 rawChar = 0;      // "raw_char"
    int32 modifiers = 0;    // "modifiers"
    int32 clicks = 0;       // "clicks"
    int32 buttons = 0;      // "buttons"
    uint32 what = 0;        // the current message's code (MESSAGE: the message's)
    BRect rect;             // Draw: update rect; FRAME_RESIZED: (0, 0, w, h)
    BRegion clip;           // Draw: the clipping region when Draw was called
    bigtime_t when = 0;     // when it was recorded
    float wheelX = 0, wheelY = 0;
    int32 refs = 0;         // MESSAGE: number of "refs"
    std::string firstRef;   // MESSAGE: the first ref's path
};

class RecordingView : public BView {
public:
    RecordingView(BRect frame, const char *name, rgb_color color,
                  uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                  uint32 flags = B_WILL_DRAW);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage *drag) override;
    void KeyDown(const char *bytes, int32 numBytes) override;
    void KeyUp(const char *bytes, int32 numBytes) override;
    void Pulse() override;
    void MessageReceived(BMessage *message) override;
    void FrameResized(float width, float height) override;

    std::vector<view_event> Events() const;
    std::vector<view_event> Events(view_event::Kind kind) const;
    int32 Count(view_event::Kind kind) const;
    void Clear();
    rgb_color Color() const { return fColor; }

private:
    void Add(view_event event);

    rgb_color fColor;
    mutable std::mutex fMutex;
    std::vector<view_event> fEvents;
};

}  // namespace test_window
