#pragma once
// OndleApplication: the editor's application object. It owns the list of open documents (docs,
// kept sorted by name) and the list of open windows (wins, in opening order), names and marks
// the documents, keeps every window's title current, publishes the document list to the
// registry (gb) for the windows' document menus, runs the commands that concern more than one
// window or document, and decides when the program may quit.
//
// Threads and locks. Everything here runs on the application's thread: its message loop and
// the start-up hooks. Only this thread changes docs and wins; documents post MSG_DOCS_CHANGED
// and windows post MSG_WINDOW_CLOSED instead. Before it reads or changes a document's naming
// fields, text or file it takes that document's lock; before it changes a window's title or
// document, the window's lock (window first, then documents; two documents are held together
// only by CheckAlone, the one examined and each other in turn, and by ShowIn, the document a
// window leaves and the one it goes to).
//
// A document or window posts to the application while it holds its own lock, and a full
// application queue makes such a poster wait. So the application never waits blindly for one
// of those locks: LockLoop waits in short steps and, between them, takes the messages waiting
// in its own queue aside (in order), which lets the poster go on and release its lock. The
// messages taken aside are handled, before anything newer, as soon as the current one is done.
//
// Ownership. The lists never own their items: documents end when they are posted
// B_QUIT_REQUESTED (Discard) or, still listed, with the application; windows end when CloseWin
// quits them, or all together when the program is about to end. The application owns the
// registry and the open panel.

#include <deque>
#include <memory>
#include <string>

#include "document/Forward.h"
#include "document/Journal.h"
#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/interface/Rect.h"
#include "kit/storage/EntryRef.h"
#include "kit/support/SupportDefs.h"
#include "store/Forward.h"
#include "window/Forward.h"

class BFilePanel;
class BMessage;

class OndleApplication : public BApplication {
public:
    // Frame of new windows, in screen coordinates.
    static constexpr BRect kWinFrame = BRect(320, 96, 760, 500);
    // "New Window..." works while at most this many windows are open.
    static constexpr int32 kMaxWindows = 16;
    // Offset of a window opened from another with "New Window...".
    static constexpr float kNewWindowOffset = 30;

    // The signature "application/x-vnd.mivo-ONDLE", the registry, the font copies, empty lists.
    OndleApplication();
    // Deletes the lists, the registry and the open panel. Windows and documents still running
    // are not touched: by then the program has closed them.
    ~OndleApplication() override;

    // ---- start and end (OndleApplication.cpp) --------------------------------------------
    // The command line as ParseOndleOptions reads it: files (each maybe at a line) and "-" for
    // standard input (OndleApplicationArgs.cpp).
    void ArgvReceived(int32 argc, char **argv) override;
    // Where "-" reads from; standard input unless a test names another file (before Run).
    void SetStandardInput(const char *path) { fStandardInput = path; }
    // The recovery journal (OndleApplicationJournal.cpp): with a folder given before Run, the
    // start offers to recover what an editor that ended without quitting had journaled there,
    // then journals this editor's modified documents; a clean end removes its journal.
    void EnableJournal(const std::string &folder) { fJournalFolder = folder; }
    Journal *JournalOf() { return fJournal.get(); }
    // Offers the recovery and starts journaling; ReadyToRun calls it (and a test after
    // EnableJournal). Once only.
    void StartJournal();
    // The document recovered from a journal entry (its file's text replaced by the entry's, one
    // undo step away, so it is modified); null when the entry cannot be read.
    Buff *Recover(const JournalEntry &entry);
    // Moves the cursor of win (the document's own cursor for null) to line (1-based) once
    // doc has handled what it has queued; nothing for line 0.
    void GoToLine(Buff *doc, OndleWindow *win, int32 line);
    void RefsReceived(BMessage *message) override;
    // Opens the files of "refs" (the last openable one is shown) into win, or a new window.
    void RefsReceived2(BMessage *message, OndleWindow *win);
    void ReadyToRun() override;
    bool QuitRequested() override;
    void AboutRequested() override;
    void DispatchMessage(BMessage *message, BHandler *handler) override;

    // ---- documents (OndleApplicationDocs.cpp) ---------------------------------------------
    Buff *NewBuff();
    Buff *NewShell();
    Buff *FirstShell();
    // The listed document of that file, else the file loaded into a new document; null when
    // it cannot be read.
    Buff *GetBuff(entry_ref *ref);
    // As above for a path (relative paths against the working directory).
    Buff *GetBuff(const char *path);
    Buff *BuffAt(int32 i);
    int32 CountItems();
    Buff *Shift(Buff *doc, int32 n);
    void Discard(Buff *doc);
    void Sort();
    void CheckAlone(Buff *doc);
    void SetName(Buff *doc);
    void MakePerfect();
    void DoDocText();

    // ---- windows (OndleApplicationWindows.cpp) -------------------------------------------
    OndleWindow *OpenWin(BRect frame, Buff *doc);
    void CloseWin(OndleWindow *win);
    void CheckTitle(OndleWindow *win, Buff *doc);
    OndleWindow *WinAt(int32 i);
    int32 CountWins();
    // Shows doc in win under win's lock (nothing for a null window or document).
    void ShowIn(OndleWindow *win, Buff *doc);

    // ---- commands (OndleApplicationCommands.cpp, OndleApplicationOpen.cpp) ----------------
    void MessageReceived(BMessage *message) override;
    void OExec(OndleWindow *win, const char *command);
    void DoNextError(OndleWindow *win);
    void OpenSel(OndleWindow *win, Buff *doc);
    void OpenSuffix(OndleWindow *win, Buff *doc);
    void MySave(OAction action);
    void NewFontReq(BMessage *message);
    void Transmit(BMessage *request);
    // The test query (app/TestQuery.h, OndleApplicationQuery.cpp): answers with each window's
    // title and status bar when the program was started with the query on; else nothing.
    void AnswerQuery(BMessage *message);

    // ---- fields ---------------------------------------------------------------------------
    BRect winframe;
    BFilePanel *openpanel;
    CList *wins;   // OndleWindow *, in opening order
    CList *docs;   // Buff *, sorted by name
    int32 untitled;
    int32 shells;

private:
    // Pointers from a message, answered only when they name a listed window or document.
    OndleWindow *ListedWindow(void *pointer);
    Buff *ListedDoc(void *pointer);
    // The document win shows (read under its lock), and the first window that shows doc.
    Buff *Shown(OndleWindow *win);
    OndleWindow *ShowingWindow(Buff *doc);
    // Posts to a document or window without ever waiting blindly (as LockLoop).
    status_t PostTo(BLooper *looper, BMessage *message);
    // Locks a document or window without ever waiting on a looper that waits for this
    // application's queue (see the note above). False only when the looper is gone.
    bool LockLoop(BLooper *looper);
    // Takes every message waiting in the application's queue aside, to be handled next.
    void MakeRoom();
    // Runs the messages taken aside, oldest first.
    void RunDeferred();
    // The unsaved work quitting asks about: every modified document that is not a shell.
    Buff *FirstUnsaved();
    // "Save" in the quitting alert: saves what has a file of its own, asks for a name for the
    // rest; answers whether everything could be saved without asking.
    bool SaveForQuit();
    // Ends every window, last first, when the program is about to end.
    void CloseAll();
    void SwitchWindow(int32 step);
    void NewWindow(OndleWindow *win);
    void OpenPanel();
    void ShowText(OndleWindow *win, const std::string &text);
    void InitFonts();

    BufList *fRegistry;
    std::string fStandardInput = "/dev/stdin";
    std::string fJournalFolder;
    std::unique_ptr<Journal> fJournal;
    void UpdateJournal();
    std::deque<BMessage *> fDeferred;
    bool fRunningDeferred = false;
};
