#pragma once
// OndleWindow: the document window. A platform window (a message loop with its own thread) that
// shows one document at a time through one editing view, with the table-built menu bar, two
// scroll bars and a status bar. It edits little itself: it turns menu commands, relayed keys and
// status bar entries into messages for its document or the application, and handles what
// concerns only the window (view options, colours, cursor choice, layout, focus, fonts).
//
// Threads and locks. Every handler runs in the window's thread with the window locked. The
// drawing thread ("#%d Renderer", priority 15) is made by the constructor and starts when the
// window is first shown; it blocks on the drawing port ("#%d DrawPort", capacity 32) and draws
// under the window's lock, then the document's. Messages to the document
// and to the application are always posted, never sent and waited for. The commands that
// change the view's record or the document's encoding (cursor, direction, view mode, encoding)
// wait only briefly for the document's lock: when it cannot be had soon the command goes back on
// the window's own queue, so the window keeps draining its queue meanwhile. Opening a menu reads
// the document's state under the same short wait.
//
// Ownership. The window owns its views (through the view tree), its menus, the port and the
// drawing thread; it never owns the document or the application. Quit (or the destructor, for a
// window deleted without it) deletes the port (which ends the drawing thread, also one waiting
// for the window's lock inside a pass), waits for that thread, withdraws its record from the
// document and removes from the document's queue every message that names this window, so
// nothing reaches a window that is gone; then the views go. Live windows are listed (IsLive)
// for the same reason, and DropMessagesFor purges another looper's queue.
//
// Lifecycle. The application makes a window with a document and shows it. Closing (the close box
// or "Close Window") only asks the application (MSG_WINDOW_CLOSED); the application quits it.

#include "document/Forward.h"
#include "kit/interface/Rect.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"
#include "kit/support/List.h"
#include "kit/support/SupportDefs.h"
#include "window/Forward.h"

class BMapView;
class BMenu;
class BMenuBar;
class BMenuItem;
class BMessage;
class BSBar;
class BView;

class OndleWindow : public BWindow {
public:
    // Builds the window for frame and doc; the caller shows it.
    OndleWindow(BRect frame, Buff *doc);
    ~OndleWindow() override;

    // Ends the drawing thread first (it may be waiting for this window's lock inside a pass),
    // then quits as any window.
    void Quit() override;
    // Shows the window; the first time, the drawing thread starts its work.
    void Show() override;
    void MessageReceived(BMessage *message) override;
    // Posts MSG_WINDOW_CLOSED with "OWin" to the application and answers false.
    bool QuitRequested() override;
    // Makes the next offscreen surface in that colour space.
    void ScreenChanged(BRect frame, color_space space) override;
    // Marks and relabels the menus before one of them opens.
    void MenusBeginning() override;
    // Ctrl with the wheel over the editing view changes its font size (WheelFontSize); every
    // other message goes on as in any window.
    void DispatchMessage(BMessage *message, BHandler *handler) override;
    // The size one Font Size menu step above (up) or below c, or c itself at either end.
    static float StepFontSize(float c, bool up);
    // The desktop's PRIMARY selection (OndleWindowPrimary.cpp). OfferPrimary publishes the
    // document's selection as PRIMARY when it differs from what this window offered last (an
    // empty selection leaves PRIMARY as it is); the window calls it on every pulse and mouse-up.
    // PastePrimary inserts PRIMARY's text where a middle click landed in the editing view; false
    // for any other message. Window thread, window locked.
    void OfferPrimary();
    bool PastePrimary(BMessage *message);
    // PRIMARY offerings stop at this many bytes: a larger selection is left unoffered.
    static constexpr int32 kMaxPrimary = 32 * 1024 * 1024;

    Buff *MyBuff() { return doc; }
    // The status bar's SetPos; the editing view calls it when the cursor's column or line moves.
    void MoveCurs(int32 column, int32 line);
    // Shows another document in this window; null does nothing.
    void ChangeBuff(Buff *newDoc);
    // A line or column entry ("Data"): posts MSG_GOTO_LINE_NUMBER for a line above 0, then gives
    // the editing view the focus.
    void GotoLine(BMessage *message);
    // A key relayed by the keyboard relay program (MSG_RELAY_KEY).
    void KeyDown(BMessage *message);
    // Applies a MSG_FONT message to the editing view (its "font" field).
    void HandleFontDrop(BMessage *message);

    // Layout: the frames, their placement, and one view moved and sized to a frame.
    void MyMetrics();
    void FixDisp();
    static void Shove(BView *view, BRect frame);

    // Live menus, rebuilt when a menu opens.
    void DoMenuFontName();
    void DoMenuFontSize();
    void DoDocList();
    // Marks item and, when mark is set and entry is given, labels entry with format filled with
    // item's label (at most 127 bytes). Null item does nothing.
    static void ProcTitle(const char *format, BMenuItem *item, BMenuItem *entry, bool mark);

    // The drawing thread's entry; its argument is the BMapView.
    static status_t MyDraw(void *view);

    // True while a window made at that address has not been destroyed. Any thread.
    static bool IsLive(const void *window);
    // Removes from the looper's queue every message whose "OWin" is window, so that nothing
    // queued there reaches a window that is closing. The caller is the looper's own thread or
    // holds the looper's lock (the application calls it for itself when it closes a window).
    static void DropMessagesFor(BLooper *looper, const void *window);

    // ---- state, in the documented order ------------------------------------------------------
    int32 cursorPlace;      // the document place this window's view edits with: 140, 144, 148, 152
    StatusView *status;
    Buff *doc;              // null only during construction
    BMapView *editView;
    int32 number;           // from a process-wide counter starting at 1
    int32 hBarShown;        // 0 when made
    int32 messagesShown;    // 1 when made
    BSBar *hBar, *vBar;     // "ScrH", "ScrV"
    BMenuBar *menuBar;      // "TopMenu"
    BMenu *fontNameMenu, *fontStyleMenu, *fontSizeMenu, *backMenu, *dirMenu, *winMenu, *docMenu,
        *editMenu, *moreMenu, *docListMenu, *mimeMenu, *cursorMenu, *viewMenu, *encMenu;
    BMenuItem *cursorItem, *backItem, *fontNameItem, *fontStyleItem, *fontSizeItem, *dirItem,
        *mimeItem, *viewItem, *encItem;
    BMenuItem *nextItem, *prevItem;
    BList docItems, familyItems, styleItems;  // items made so far for the live menus
    thread_id drawThread;   // 0 when spawning failed
    port_id port;           // "#%d DrawPort", capacity 32
    char title[1024];       // the title last given by the application; empty when made
    BRect viewFrame, statusFrame, hBarFrame, vBarFrame;

    // Menu construction from the tables (OndleWindowMenus.cpp).
    BMenu *MenuFrom(const MenIt *table);
    void Fumble(BMenu *menu, BMenuItem **entry, BMenu **submenu, const MenIt *table);
    void CreateMenus(BMenuBar *bar);

private:
    // Where each submenu kind is stored.
    void SubmenuSlots(uint8 kind, BMenuItem ***entry, BMenu ***submenu);
    // The five ways a command is passed on.
    void ToDocument(BMessage *message);
    void ToDocumentWithText(BMessage *message, const char *text);
    void ToAppDocFirst(BMessage *message);
    void ToAppWindowFirst(BMessage *message);
    // Handling groups of MessageReceived.
    bool WindowCommand(BMessage *message);
    bool ViewCommand(BMessage *message);
    // Takes the document's lock for a handler, waiting a short while; false (and the current
    // message is queued again) when it cannot be had yet.
    bool LockDocOrRetry();
    // Deletes the port (which ends the drawing thread, also one waiting for the window's lock
    // inside a pass) and waits for the thread. Idempotent.
    void StopDrawing();
    // Leaves the live list, stops drawing, withdraws from the document and purges its queue;
    // once, from Quit or the destructor, whichever comes first.
    void Retire();
    bool retired = false;
    // What OfferPrimary offered last: the document, its version stamp and the selection.
    Buff *primaryDoc = nullptr;
    int32 primaryNow = -1, primaryFrom = -1, primaryTo = -1;
    bool drawResumed = false;
    // The status bar's field that has the focus, or null.
    STextView *FocusedField();
    void Status(const char *text);
};

// The number of windows made so far in this process (the next window's number minus one).
int32 OndleWindowCount();

// The Font Size menu's sizes around the current size c, normalised (whole sizes from 4 to 100),
// without repeats, ascending; answers the count (at most 24) written to sizes.
int32 FontSizeList(float c, int32 sizes[24]);
