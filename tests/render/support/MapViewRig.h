#pragma once
// Test support for the editing view: a document window cut down to what the view needs. A headless
// window holds a BMapView and its two scroll bars on a drawing port, built and registered the way
// the document window builds them, showing a document with a given text.
//
// Without a drawing thread (the default) nothing draws until the test steps passes with Settle,
// which makes every case deterministic; with one, the view runs as in the editor. The window's
// loop and the document's loop can each be left stopped, so that what the view posts stays in
// their queues for the test to read.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/Window.h"
#include "render/BMapView.h"
#include "render/BSBar.h"

class RigWindow;

class MapViewRig {
public:
    struct Options {
        float width = 640;      // content size of the window
        float height = 480;
        bool runDoc = true;     // the document's loop runs; else posts stay in its queue
        bool show = true;       // the window is shown and its loop runs; else posts stay queued
        bool thread = false;    // a drawing thread draws; else the test steps with Settle
        bool smooth = false;    // smooth scrolling (the editor's default is on)
        Buff *shared = nullptr; // show this running document (not the rig's) instead
        int32 cursor = Buff::kCursor;  // the view's cursor place
    };

    explicit MapViewRig(const std::string &text);
    MapViewRig(const std::string &text, const Options &options);
    ~MapViewRig();
    MapViewRig(const MapViewRig &) = delete;
    MapViewRig &operator=(const MapViewRig &) = delete;

    // Waits until the window's and the document's loops have handled everything posted before.
    void Drain();
    // Drain, then drawing passes until the port is quiet (no drawing thread).
    void Settle();
    // The thread that made the last drawing pass (the drawing thread, the window's thread for
    // keys it had the document handle, or the test's in Settle); -1 before any pass.
    thread_id LastPassThread();
    // With a drawing thread: waits until predicate holds, checking it after every pass. False
    // (and a test failure) after the timeout.
    bool WaitFor(const std::function<bool()> &predicate, bigtime_t timeout = 60000000);
    // The editor's way of showing a position: what the window does for MSG_SCROLL_TO.
    void ScrollTo(int32 pos);

    // Posts a key as the display server does: "bytes", "key", "modifiers" (when given).
    void Key(const char *bytes, int32 key = 0, int32 modifiers = 0, bool withModifiers = true);
    // Types each byte of text as a key of its own.
    void Type(const std::string &text);

    // Locks the window (and, with doc, the document after it) for the scope of the result.
    class Hold {
    public:
        Hold(MapViewRig &rig, bool doc);
        ~Hold();
    private:
        MapViewRig &rig;
        bool doc;
    };

    // The user text now (without the sentinels).
    std::string Text();
    // Document position of byte `byte` of line `line` (both from 0).
    int32 PosOf(int32 line, int32 byte);
    int32 Cursor();  // position of the view's cursor place

    // The view's pixels in the window's backing store (view coordinates), as RGB, and the same
    // area rendered straight by a renderer set up like the view's, from the view's origin.
    std::vector<uint32> ViewPixels(BRect rect);
    std::vector<uint32> DirectPixels(BRect rect);
    // The view's pixels where the caret is not: the caret's column is taken out of both.
    static void DropColumn(std::vector<uint32> &pixels, BRect rect, float x);

    Options options;
    Buff *doc;
    RigWindow *window;
    BMapView *view;
    BSBar *vBar;
    BSBar *hBar;
    port_id port;
    thread_id drawThread;

private:
    void Build(const std::string &text);

    std::mutex passLock;
    std::condition_variable passed;
    int64_t passCount = 0;
    thread_id lastPassThread = -1;
};

// The whole view on screen against a direct render, leaving out the caret's column.
void ExpectScreenMatches(MapViewRig &rig);

// The window of a rig: records what the view posts to it and answers the drain requests.
class RigWindow : public BWindow {
public:
    explicit RigWindow(BRect frame);
    void MessageReceived(BMessage *message) override;

    Buff *doc = nullptr;
    std::vector<uint32> received;  // codes of the messages posted to the window (window locked)
};
