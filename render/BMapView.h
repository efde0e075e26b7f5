#pragma once
// BMapView: the editing view of a document window. It shows one document in one view mode, turns
// keys and clicks into messages for that document, draws its own caret and does its own scrolling:
// its bounds never move; it keeps a scroll origin (the document coordinates at its top-left corner)
// and paints the document itself.
//
// Design note.
// - Threads. The window's thread runs the event hooks (Draw, MouseDown, MouseMoved, KeyDown, Pulse,
//   FrameResized) and every call the window makes (ChangeBuff, ChangeCursor, CleanScrollers,
//   MyScrollTo, FlickTo). The view's drawing thread runs DrawThread: it sleeps on the drawing port,
//   folds each burst of port codes into one pass (Scribble) and repaints the screen from an
//   offscreen surface (MyDraw, PrepareBlit). The document's thread only writes to the port.
// - Locks. Every field below is touched only with the window locked. A pass holds the window's
//   lock and then the document's until its pixels are handed to the screen, and waits for the
//   screen with the window's lock alone; the window's thread takes the document's lock around
//   each use of the renderer. Order: window, then document, then the surface's bitmap. Nothing
//   here waits for room in the drawing port: a full port already holds a pass's worth of codes.
// - Ownership. The view owns its WinStats record, its renderer and its surface. The window, the
//   document, the scroll bars and the port belong to others; the window deletes the port to end the
//   drawing thread, waits for it, and then deletes the view.
// - Coordinates. dirty, caret, drawnCaret, mouse, goal, smoothPos, origin and newOrigin are document
//   coordinates (view coordinates plus origin).

#include <functional>
#include <mutex>
#include <vector>

#include "document/Forward.h"
#include "kit/interface/Font.h"
#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/Region.h"
#include "kit/interface/View.h"
#include "kit/kernel/OS.h"
#include "kit/support/SupportDefs.h"
#include "messages/PortCodes.h"

class BMessage;
class BSBar;
class BWindow;
class SMap;
class ViewBase;

// What a key means: the message code to post (0: nothing) and whether its bytes go along as "Text".
struct KeyAction {
    uint32 code;
    bool text;
};

class BMapView : public BView {
public:
    // Made by the window with the name "ONDLE:BMView", its two scroll bars and the drawing port it
    // created. Registers a WinStats record (cursor 140 for the first registration, then 0 until the
    // window calls ChangeCursor) with doc when there is one.
    BMapView(BWindow *window, Buff *doc, BRect frame, const char *name, BSBar *vBar, BSBar *hBar,
             port_id port);
    ~BMapView() override;

    // ---- platform hooks (window thread, window locked) --------------------------------------
    // Renders rect straight into the view from origin (window exposure, Invalidate).
    void Draw(BRect rect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage *message) override;
    // Translates this key and the key messages queued right behind it in the window's queue
    // (stepping over releases, modifier changes, pointer moves and pulses, never past others).
    void KeyDown(const char *bytes, int32 numBytes) override;
    // Caret blink, idle detection, surface ageing, pulse rate, scroll bar upkeep.
    void Pulse() override;
    // Recomputes metrics, marks uncovered areas dirty and registers the record again.
    void FrameResized(float width, float height) override;
    // The mouse wheel: three lines a notch on the vertical bar, with Shift on the horizontal one.
    void MessageReceived(BMessage *message) override;

    // ---- window calls (window thread, window locked) ----------------------------------------
    // Shows another document: saves the bars' positions for the old one and restores or sets them
    // for the new one. The window then stores the result of the document's Register in visPair.
    void ChangeBuff(Buff *doc);
    // Uses another cursor place (creating it at 1 in the document when unset).
    void ChangeCursor(int32 place);
    // The vertical range from the document's height, the horizontal one from the widest line seen.
    void CleanScrollers();
    // Heads for byte position pos (its line in the middle, a quarter of the width from the left).
    void MyScrollTo(int32 pos);
    // Heads for document point (x, y) and sets the bars there.
    void MyScrollTo(float x, float y);
    // Jumps to (x, y) without animation.
    void FlickTo(float x, float y);

    // ---- keys (window thread) ----------------------------------------------------------------
    // Translates one key into one message and posts it (to the window for the find commands,
    // otherwise to the document with "OWin"). Typing and cursor keys are handled by the document
    // right here when it is idle (Buff::HandleIfIdle); answers whether that happened.
    bool DoKeyDown(const char *bytes, int32 key, int32 modifiers);
    // The key table: the message a key means, before the Shift bits are added.
    static KeyAction TranslateKey(const char *bytes, int32 key, int32 modifiers);

    // ---- drawing thread ----------------------------------------------------------------------
    // The body of the drawing thread; answers 0 once the port is gone.
    int32 DrawThread();
    // One round of the thread: waits up to timeout (B_INFINITE_TIMEOUT: for ever) for a code,
    // reads the burst behind it and makes one pass. Answers 1 after a pass, 0 when no code came in
    // time, -1 once the port is gone. Tests without a drawing thread step the view with it.
    int32 DrawStep(bigtime_t timeout);
    // Window thread, window locked, step (stepMutex) held: makes the pass for the codes waiting
    // in the port now, instead of leaving them to the drawing thread, and lets go of the step.
    // A key's edit handled in the window's thread is then on the screen when its message is done.
    // Answers whether a pass was made.
    bool PassNow(std::unique_lock<std::mutex> &step);
    // One drawing pass: locks the window and the document, works out what changed, keeps the text
    // still across changes above the view, moves the caret, steps the origin, repaints.
    void Scribble(int32 flags, int32 mode, int32 from, int32 to, int32 follow);
    // Repaints the dirty region and applies a pending origin change (pass only).
    void MyDraw();
    // A surface that holds area (document coordinates), with the matching rectangle inside it in
    // source; renders or remakes the surface when the current one does not.
    SMap *PrepareBlit(BRect area, BRect &source);
    // One step of a drag (pass only).
    void SeekMouse();

    // ---- caret and scrolling helpers (either thread, window locked) -------------------------
    void PlaceCursor();
    void DrawCursor();
    void HideCursor();
    // Re-inverts the part of the drawn caret inside rect (view coordinates) after rect was painted.
    void HalfCursor(BRect &rect);
    // Moves goal so that the caret is in view.
    void SeekCursor();
    // Takes goal from the scroll bars.
    void SeekScrollBar();
    // One step of smooth scrolling on one axis; elapsed in microseconds since the previous pass.
    static void Closer(float &pos, float target, bigtime_t elapsed);

    // ---- fields (in the documented order) ---------------------------------------------------
    WinStats *stats;       // the view's cursor record; a copy is registered with the document
    int32 smooth;          // smooth scrolling on
    int32 visPair;         // first of the view's two visible-limit places; 0 until registered
    float lineHeight;      // floor(ascent) + 2
    float glyphHeight;     // ceil(ascent) + ceil(descent): caret and selection height
    Buff *doc;             // the document shown
    BSBar *vBar;           // the window's vertical scroll bar
    BSBar *hBar;           // the window's horizontal scroll bar
    BFont font;            // the text font
    color_space colorSpace;  // the screen's colour space, for the surface
    ViewBase *renderer;    // the renderer, owned
    BRect bounds;          // bounds at the last FrameResized; (0, 0, -1, -1) when made
    BPoint origin;         // document coordinates shown at the top-left now
    float viewWidth;       // bounds width
    int32 topLine;         // line number of the top place after the last pass; -1 before one
    BRegion dirty;         // document area whose pixels on screen are out of date
    int32 blink;           // caret blink countdown
    int32 idle;            // nothing of the view was visible at the last pulse
    float pulseRate;       // the window's pulse interval last set, in microseconds
    SMap *surface;         // the offscreen surface, owned; null when none
    int32 prevShift;       // Shift was held on the previous key
    int32 scrollersDirty;  // the scroll ranges need recomputing
    int32 tracking;        // 1 to 3 while a mouse button is held, else 0
    int32 shownColumn;     // column last sent to the status bar
    int32 shownLine;       // line last sent to the status bar
    BPoint goal;           // where the origin is heading
    BPoint smoothPos;      // the scroll position on its way to goal
    BPoint newOrigin;      // floor of smoothPos: the origin the next repaint moves to
    bigtime_t prevTime;    // time of the previous pass, 0 when it was not followed at once
    bigtime_t thisTime;    // time of the current pass
    BPoint mouse;          // last mouse point while tracking; (-1, -1) when released
    BPoint caret;          // where the caret belongs
    BPoint drawnCaret;     // where the caret is drawn; x = -1 when not drawn

    // ---- additions of this implementation ----------------------------------------------------
    // Shows the cursor's column and line in the window's status bar (the window's MoveCurs). Set by
    // the window; called inside a pass with the window locked. Empty: nothing is shown.
    std::function<void(int32 column, int32 line)> moveCurs;
    // The right end of the widest line laid out so far (document x), for the horizontal range.
    float widest;
    // Renders into the surface so far (for tests and benchmarks: a cache hit does not count).
    int32 renders;
    // Drawing passes made so far.
    int32 passes = 0;
    // Where the last pass spent its time, in microseconds: rendering into the surface, copying to
    // the view, and waiting for the screen (for benchmarks).
    struct PassTiming {
        bigtime_t start = 0;  // system_time() when the pass had its locks
        bigtime_t render = 0;
        bigtime_t copy = 0;
        bigtime_t present = 0;
        bigtime_t work = 0;   // from start to the pixels handed over, the pass's own time
    } timing;
    // Called after each pass (for tests and benchmarks, which wait on it instead of sleeping): by
    // the drawing thread with no lock held, or by the window's thread (PassNow) with the window
    // locked. Set before the thread starts.
    std::function<void()> afterPass;

private:
    // One code of the drawing port, as read.
    struct PortCode {
        int32 code;
        union {
            PortChange change;
            char bytes[128];  // the most payload read per code
        } payload;
    };
    // Folds one code (got: its payload's size) into the burst's state (stepMutex held).
    void Fold(const PortCode &code, ssize_t got);
    // Folds every code waiting, without waiting for more: how many, or -1 once the port is gone
    // (stepMutex held).
    int32 FoldWaiting();
    // Weighs the burst, makes its pass and clears the burst (stepMutex and the window held; the
    // pass lets go of the window once). Answers the burst's change flags.
    int32 PassFolded();
    // After a pass, with the window locked: scroll ranges to redo, the next animation step.
    void AfterPass(int32 changed);
    // The window's lock, taken by a pass; false once the port is gone (the window is going).
    bool LockWindow();
    // Scribble's pass, entered with the window locked; unlocks it at the end.
    void Pass(int32 flags, int32 mode, int32 from, int32 to, int32 follow);
    // The window that receives the view's messages and owns its lock.
    BWindow *Owner() const;
    // Writes a code without payload to the drawing port, never waiting for room.
    void PostPort(int32 code) const;
    // The position nearest a point, for the view's visible limits (document locked, renderer
    // targeted at the view): a line start found by line number where that is what Place answers.
    int32 VisiblePlace(float x, float y);
    // Measures the line ends of a freshly rendered area into widest.
    void MeasureLines(BRect held);

    // The drawing state between codes (under stepMutex): 1 follows the caret, 2 the scroll bars; the
    // pending change flags and byte range; whether the last code came from this view's cursor.
    // The first pass treats everything as changed.
    int32 drawMode = 1;
    int32 drawFlags = 0;
    int32 drawFrom = 0;
    int32 drawTo = INT32_MAX;
    int32 drawFollow = 0;
    // Held while a burst is read and drawn, by the drawing thread or by the window's thread (keys
    // handled in it, then PassNow), so that the two never fold codes at once. The drawing thread
    // takes it and then the window's lock; the window's thread, which holds its lock already,
    // only tries it.
    std::mutex stepMutex;
    // The burst being read, before the window's lock is taken: the cursors that made its changes
    // since its last scroll bar code, whether one came, and the cursor of its last code.
    std::vector<int32> actors;
    bool repainted = false;
    int32 lastActor = -1;
    // The last repaint left rectangles for the next pass.
    int32 leftover = 0;
    // What the surface's pixels were rendered for, besides the document's stamp.
    Buff *heldDoc = nullptr;
    int32 heldMode = -1;
    const rgb_color *heldScheme = nullptr;
    float heldFontSize = 0;
    float heldWidth = 0;
};

// Sets found to candidate and answers true when found is still null, candidate is not null, its
// stamp is stamp and its held area contains area; otherwise leaves found alone and answers false.
bool ProcSmp(SMap *&found, SMap *candidate, BRect area, int32 stamp);

// Entry of the drawing thread: arg is the BMapView. The window spawns "#%d Renderer" on it.
status_t BMapViewDrawEntry(void *arg);
