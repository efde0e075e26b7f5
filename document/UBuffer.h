#pragma once
// Buff: one document. A document is a message loop of its own that owns one text: the text tree
// (store/NTree.h), the table of named places in it, the copies of the records of the windows that
// show it, the undo history, its file identity and MIME type and, in shell mode, a running command.
//
// Threads and locks. Everything here is guarded by the document's lock, which is the lock of its
// loop (recursive). The document's own thread holds it while it handles a batch of queued messages;
// window, drawing, reader and application threads take it (Lock/Unlock) before they read the text
// or move places, and release it afterwards. Register and DeRegister take the lock themselves; every
// other operation expects the caller to hold it. Lock order: window, then document, then bitmap.
//
// Notifications. A document never calls a window: it writes drawing-port codes with the changed
// range to the port of every registered view (TX), posts status texts to windows (DoMsg) and posts
// MSG_DOCS_CHANGED to the application when its modified state flips. Port writes never block: a
// notification that a full port cannot take waits in the PortCourier (PortCourier.h).
//
// Ownership. The document owns its tree (every node, leaf and line mark), the places of its place
// table, the undo records and their bytes, the copies of the window records and the transfer buffer;
// all of it is freed when the document is destroyed. Windows (held as BLooper pointers, since
// documents sit below the window layer) are borrowed; a window deregisters before it goes away.
//
// Text model. The text always starts and ends with a sentinel LF, so the user's bytes are positions
// 1 .. Size() - 2 and every place is kept within 1 .. Size() - 1. Line n starts right after the
// n-th line mark counting from position 0; CR and LF both end a line.

#include <sys/types.h>

#include <climits>
#include <functional>
#include <string>

#include "document/DiskWatch.h"
#include "document/Forward.h"
#include "kit/app/Looper.h"
#include "kit/storage/EntryRef.h"
#include "kit/support/SupportDefs.h"
#include "store/Forward.h"
#include "store/zr_list.h"

class BFile;
class BFilePanel;
class BMessage;
struct ShellRun;
class ShellIntake;
struct IntakeItem;
class LeafBlock;

// The action of a command handler: a command code of the message catalogue.
typedef uint32 OAction;

// The per-window record a view registers with the document it shows. The window owns its record;
// the document keeps a copy, so a window that changes dir, view, cursor or page registers again.
struct WinStats {
    BLooper *win;   // the window; identifies the record and receives messages meant for the window
    int32 dir;      // typing direction: 0 Normal, 1 Down, 2 Up, 3 Left, 4 None
    int32 page;     // lines per page for page up and down
    int32 view;     // View As choice: 0 Hex Dump, 1 Vanilla ASCII, 2 C++ Text, 3 HTML
    int32 cursor;   // index of the cursor place this window edits with (140 by default)
    int32 port;     // port of the view's drawing thread, to which notifications are written
    int32 pair;     // first of the two place indexes Register gave the window (its view limits)
    int32 shown;    // line breaks the window showed before the change being handled (Capture)
};

// One undo record. Kind -1: a marker of level pos. Kind 0: remove the range pos .. size-1.
// Kind 1: insert the size bytes of data before position pos; the history owns data (malloc'ed).
struct UndoOp {
    char *data;
    int32 pos;
    int32 size;
    int32 kind;
};

// Widens the changed range lo .. hi to take in position p; a negative p (no place) changes nothing.
inline void WidenRange(int32 &lo, int32 &hi, int32 p)
{
    if (p < 0)
        return;
    if (p < lo)
        lo = p;
    if (p > hi)
        hi = p;
}

class Buff : public BLooper {
public:
    // Indexes of the place table (a place's kind is its index).
    static constexpr int32 kLoadPoint = 0;       // file loading inserts here
    static constexpr int32 kShellPoint = 128;    // shell output point
    static constexpr int32 kErrorPoint = 129;    // error-list point
    static constexpr int32 kCursor = 140;        // first cursor; cursors are 140 + 4c, c = 0..3
    static constexpr int32 kSelStart = 141;      // start of the document's one selection
    static constexpr int32 kSelEnd = 142;        // end of the selection
    static constexpr int32 kViewPairs = 160;     // first view-limit pair; pairs run 160 .. 254
    static constexpr int32 kPlaces = 257;        // size of the place table
    static constexpr int32 kXferSize = 524288;   // transfer buffer for load, save, copy and exec
    static constexpr int32 kLineBytes = 2040;    // column arithmetic measures lines this long on the stack
    // The largest text a document can hold: positions are 32-bit and the sentinels take two.
    static constexpr int32 kMaxText = INT32_MAX - 16;

    // The name is "Document %d", counting documents from 1 over the whole process; priority 10,
    // port capacity 100. The text is the two sentinels; place 140 is at 1; the document is clean.
    Buff();
    // Frees the tree, the places, the undo history, the window records, the transfer buffer, the
    // save panel and the pipe descriptors.
    ~Buff() override;
    // Ends a running shell command while the document is still whole, then ends the loop as
    // BLooper::Quit does. Once it has been called no new command starts.
    void Quit() override;

    // ---- queries (UBuffer.cpp) -------------------------------------------------------------
    // Position of place i, -1 when the slot is empty (and for an index outside 0 .. 256).
    int32 Pos(int32 i);
    // Length of the text, both sentinels included: an empty document has Size 2.
    int32 Size();
    // The version stamp; views compare it with the value they last drew.
    int32 Now();
    // The root's Fetch and Count, unchanged (NTree.h).
    int32 Fetch(char *buffer, int32 n, int32 from);
    int32 Count(int32 kind, int32 from, int32 to);
    // The window of the i-th registered record; null out of range.
    BLooper *WinAt(int32 i);

    // ---- places and cursor movement (UBufferMove.cpp) ------------------------------------
    // Sets place i to position p (clamped to 1 .. Size - 1), creating it when missing; p = -1
    // deletes the place. Bumps the version stamp except for 128, the cursors and the view limits.
    void MoveTo(int32 i, int32 p);
    // Moves place i by d bytes; "strange, no cursor\n" when it does not exist.
    void MoveFlat(int32 i, int32 d);
    // Moves place i by a column step (STEP_LINE_START and STEP_LINE_END go to the line's start
    // and end) and a line count (positive downwards); in a Hex Dump window by rows of 8 bytes.
    void MoveBy(int32 i, int32 step, int32 lines);

    // ---- editing (UBufferEdit.cpp) -------------------------------------------------------
    // Inserts n bytes at place i with an undo record, then applies a typing direction (0 none,
    // 1 Down, 2 Up, 3 Left, other: stay in front of the text). Returns the bytes inserted.
    int32 AddChar(int32 i, const char *text, int32 n, int32 direction);
    // The insertion itself, in chunks of at most 64 bytes, without undo record or direction.
    int32 AddCharReal(int32 i, const char *text, int32 n);
    // Removes positions a .. b-1 (clamped to 1 .. Size - 1) and records the removed bytes; the
    // caller calls Change. Returns the count removed.
    int32 Remove(int32 a, int32 b);
    // Deletes one character before (step -1) or after (step 1) place i, then applies a direction.
    void MyDelChar(int32 i, int32 step, int32 direction);
    // Marks the document modified (non-zero) or clean (0); posts MSG_DOCS_CHANGED on a flip.
    void Change(int32 flag);

    // ---- windows and notification (UBufferPlaces.cpp) ------------------------------------
    // Adds a copy of the record and returns its pair index (160, 162, ...); 0 for null.
    // Takes the document's lock.
    int32 Register(WinStats *record);
    // Removes every copy whose win is the record's win. Takes the document's lock.
    void DeRegister(WinStats *record);
    // Stores in every record the number of line breaks its view shows.
    void Capture();
    // Notifies every registered view: code, first and last changed position (hi -1: Size).
    void TX(int32 code, int32 lo, int32 hi);
    // Posts MSG_SCROLL_TO with "Pos" = Pos(cur) to the window (nothing for null).
    void DoFoc(BLooper *win);
    // Allocates the transfer buffer when absent; FreeBuff frees it.
    void CheckBuff();
    void FreeBuff();

    // ---- undo and redo (UBufferUndo.cpp) ------------------------------------------------
    // Appends the record (the history takes it) and sets undopos to the new count.
    void Push(UndoOp *op);
    // Appends a marker, or raises the level of a marker that ends the history.
    void PushMarker(int32 level);
    // Appends a record that removes from .. to-1.
    void PushDelete(int32 from, int32 to);
    // One undo step (step -1) or redo step (step 1) for window w, moving cursor place c and
    // widening the changed range lo .. hi.
    void Undo(BLooper *w, int32 c, int32 &lo, int32 &hi, int32 step);

    // ---- files (UBufferFile.cpp, UBufferSave.cpp) -----------------------------------------
    // Appends the file's bytes from its current position at the load point, then resets the
    // history and the places; the document is clean afterwards. Returns 1 when the whole file was
    // read, 0 after a read error (the bytes read stay; the alert tells) or for a file too large.
    int32 GetFile(BFile *file);
    // Loads the referenced file and makes it the document's file; returns 1 when it was read,
    // 0 (changing nothing) when it cannot be opened for reading.
    int32 GetFromEnt(entry_ref *ref);
    // Saves the text to the document's file safely (a new file in the same folder, synced, then
    // renamed over the original); errors go to FError. Returns 1 on success, 0 on failure.
    int32 PutToEnt();
    // Truncates the file and writes the text in the document's encoding; 1 on success.
    int32 PutFile(BFile *file);
    // Makes the file name in the folder dir (created when missing) the document's file and saves.
    int32 PutToDir(entry_ref *dir, const char *name);
    // Reads the file's type into mime, sets the type of MIME menu index index, reads it back.
    void PutMIMEType(int32 index);
    // The file-error alert: "<shortname>: <text>" titled with the mark and short name.
    void FError(const char *text);
    // Replaces the text by the file's current contents, keeping the cursor's position; when the
    // file cannot be read, keeps text and history, beeps and alerts. Returns 1 when reverted.
    int32 Revert(BLooper *win);

    // ---- fields: file identity and names, text, transfer buffer, shell run, history, places --
    char mime[256];        // MIME type of the file; empty when none was read
    char mark;             // status mark shown before the name (set by the application)
    char shortname[19];    // short display name
    char name[256];        // full display name
    bigtime_t changed;     // system time of the first unsaved change; 0 when clean
    entry_ref ref;         // the document's file; empty for none
    int32 retitle;         // the mark and names must be recomputed
    int32 shell;           // shell mode
    int32 alone;           // no other document refers to the same file
    int32 lost;            // result of looking up the file entry
    DiskWatch diskwatch{this};  // watches the file for changes made by others (DiskWatch.h)
    nnode *root;           // root of the text tree; balancing may replace it
    int32 encoding;        // line ends when saving: 0 Hex (as they are), 1 BeOS/Unix, 2 Dos/Windows
    char *xfer;            // transfer buffer, allocated on demand
    BFilePanel *panel;     // the open Save As panel
    char *cmdline;         // command buffer of shell mode
    int32 xfersize;        // size of xfer
    int32 now;             // version stamp
    int32 pipe[2];         // descriptors of a shell command's pipe
    thread_id reader;      // reader thread of the running shell command; 0 when none
    int32 pid;             // process of the running shell command
    BLooper *execwin;      // window that receives the shell command's messages
    CList *undo;           // undo records (UndoOp *), oldest first
    int32 undopos;         // index at which the next undo step starts
    int32 marking;         // markers may be pushed
    int32 recording;       // undo records are made
    int32 threshold;       // least marker level that ends an undo step
    nplace *place[kPlaces];  // the place table
    CList *stats;          // copies of the registered WinStats records, newest first
    int32 cur;             // cursor place of the message being handled
    WinStats *curstats;    // record of the window whose message is being handled, or null

    // ---- commands (dispatcher, block edits, shell, error list: their own files) -------------
    // Only the document's thread runs these, holding the lock, unless a comment says otherwise.

    // Dispatch (UBufferMsg.cpp, UBufferMsgTable.cpp): takes the lock, handles the message and
    // every message queued behind it (up to a quit request) in one hold, then releases the lock.
    void MessageReceived(BMessage *message) override;
    // Handles one message: prologue, command table, movement and text steps, notification.
    void MessageReceived2(BMessage *message);
    // Shows the result of a cut, copy or kill ("12 bytes Copied", "Nothing to Remove").
    void CCMsg(int32 count, int32 code, BLooper *win);
    // Interrupt (MSG_INTERRUPT) or terminate (MSG_TERMINATE) the running command's process group.
    int32 CtrlChar(int32 code);

    // Block edits, clipboard and search (UBufferBlock.cpp, UBufferClip.cpp, UBufferFind.cpp).
    // Indents, undents, quotes or unquotes the selected lines (or the cursor c's line).
    void IndentiQuote(int32 c, OAction code, int32 &lo, int32 &hi);
    // Puts the bytes a .. b-1 on the clipboard (any length); B_CUT and MSG_CUT_LINE also remove
    // them. Returns the bytes copied.
    int32 CopyQuote(int32 a, int32 b, int32 code);
    // Inserts the message's own "text/plain" data, else the clipboard's, at the cursor.
    int32 Paste(BMessage *message);
    // Case-blind search of the range (from, to updated to the match) forwards (1) or backwards;
    // answers the match length, 0 when nothing is found.
    int32 Find(const char *text, int32 &from, int32 &to, int32 direction);

    // Shell mode (UBufferShell.cpp, UBufferBrowse.cpp).
    // Starts the command under /bin/sh in its own process group, its output streaming in at the
    // shell output point. Called with the document locked, by its thread or the application.
    int32 MyExec(BLooper *win, int32 place, const char *command);
    // Body of the "Reader" thread; its argument is the run (ShellRun).
    static status_t ReaderFunc(void *arg);
    // Body of the run's inserter thread (UBufferIntake.cpp); its argument is the run's
    // ShellIntake. Ends once the reader has ended the output and everything read is in.
    static void IntakeFunc(ShellIntake *intake);
    // Browse, Launch or TermHire for the document's folder or file.
    int32 Browse(BLooper *win, OAction what);
    // Ends a running command (every process of the run is ended) and waits for its reader; Quit
    // calls it before the loop ends, the destructor of a document whose loop never ran calls it
    // first. Any thread; releases the caller's hold on the lock while it waits for a reader that
    // is still running.
    void StopShell();
    // Shell output stops (and is read on and discarded until the command ends) once the text
    // would grow past shelllimit bytes, or once less than memoryreserve bytes of memory would be
    // left to the program (the machine's available memory, its control group's and its own
    // limits, whichever is least); loading a file stops at the same reserve.
    int32 shelllimit = kMaxText - 65536;
    int64 memoryreserve = int64(256) << 20;

    // Error list (UBufferError.cpp). Called with the document locked, by the application.
    // Finds the next compiler message after the error-list point: 1 with name (1024 bytes) and
    // line set, 0 when there is none (the point is deleted, so the next scan starts at the top).
    int32 NextError(BLooper *win, char *name, int32 *line);

private:
    // Working state of one message in the dispatcher.
    struct DispatchState {
        int32 lo = 0, hi = 0;      // changed range; widened only with positions >= 0
        int32 notify = 0;          // 0, PORT_MOVED, PORT_CHANGED or PORT_RELAYOUT
        int32 step = 0, lines = 0; // pending cursor movement
        const char *text = nullptr;  // "Text", until consumed
        BLooper *win = nullptr;      // "OWin"
        void Widen(int32 p) { WidenRange(lo, hi, p); }
    };
    // A place used only inside one command, to insert at a position where no place stands.
    static constexpr int32 kScratchPlace = 130;

    int32 CountStats();
    WinStats *StatsAt(int32 i);
    WinStats *FindStats(BLooper *win);
    void ShowStatus(BLooper *win, const char *text);
    void ShowRange(BLooper *win, int32 from, int32 to, int32 limit);
    bool Selection(int32 *start, int32 *end);
    bool LineRange(int32 *start, int32 *end);
    bool RunCommand(BMessage *message, DispatchState &st, int32 dir);
    bool FileCommand(BMessage *message, DispatchState &st);
    void ForwardUnknown(BMessage *message, BLooper *win);
    void MovementStep(BMessage *message, DispatchState &st);
    void ToggleShell();
    void Save(BLooper *win);
    void SaveAs(BLooper *win);
    void SaveTo(BMessage *message);
    void FindCommand(BLooper *win, const char *text, int32 direction, DispatchState &st);
    void FindSelection(BLooper *win);
    void Replace(BLooper *win, const char *text, DispatchState &st);
    bool ShellNewline(BLooper *win);
    void CollectRun();
    // AddChar without a typing direction, for large blocks (shell output, pastes): the bytes go
    // into the tree through its bulk load instead of 64-byte chunks. Same undo record, places,
    // version stamp and modified state as AddChar.
    int32 AddBulk(int32 i, const char *text, int32 n);
    // As AddBulk for take bytes held by count built blocks in order (take at most their sum):
    // whole blocks are grafted in, the part of a block that fits is loaded, the rest is left.
    // One undo record for it all. The blocks that were grafted are left empty.
    int32 AddBlocks(int32 i, LeafBlock *const *blocks, int32 count, int32 take);
    // The inserter's work on one batch of items taken from the intake (UBufferIntake.cpp).
    void InsertOutput(ShellIntake *intake, const IntakeItem *items, int32 count, int64 &sinceCheck);

    ShellRun *shellrun = nullptr;  // the current or last command run; see ShellRun.h
    bool ending = false;           // Quit has begun: no command may start any more

public:
    // ---- end of the command section -------------------------------------------------------

private:
    WinStats *RecordAt(int32 i);
    void FreeHistory(CList *history);
    bool Apply(UndoOp *op, int32 c, int32 &lo, int32 &hi);
    void Redo(BLooper *w, int32 c, int32 &lo, int32 &hi);
    int32 WriteText(BFile *file, status_t *error);
    bool FitsFile(BFile *file, bool replacing = false);
    // The loading loop of GetFile over any source of bytes (read answers the bytes it put,
    // 0 at the end, negative on error).
    int32 LoadFrom(const std::function<ssize_t(char *, size_t)> &read);
    static bool ReadWhole(BFile *file, std::string *contents);
    void ReadType();
    // Both answer the stamp of the file written, taken from its descriptor (DiskWatch.h).
    int32 SaveSafely(const char *path, status_t *error, DiskStamp *written);
    int32 SaveInPlace(const char *path, status_t *error, DiskStamp *written);
    void AfterSave(const DiskStamp &written);
    // Whether the text at history index b is the file's contents; DiskHere notes that the
    // current text is (the history's end and, for a save, the undo position).
    bool AtDisk(int32 b);
    void DiskHere(bool save);
    void ClosePanel();

    // The history indexes whose text is the file's contents: 0 after loading; the undo position
    // and the history's end at a save (both name the text saved), and the history's end after
    // every undo or redo step that arrives back at the file's text (records are appended after
    // it that lead on from there). Empty when no index has it (a write in place failed part-way).
    // Undo and redo mark the document clean exactly when they arrive at one of them (AtDisk).
    CList disk;
    // Redo chain: for every undo step since the last edit, the undo position before it and the
    // range of history records it appended (three ints per step, newest last).
    CList redo;
    // Set while an undo or redo step runs, so that its records do not end the redo chain.
    int32 undoing;
};

// The MIME type of the MIME Type menu's item index: "" (None), "text/x-ondle-text", "text/plain",
// "text/html", "text/x-email", "text/x-source-code"; null for other indexes.
const char *MyMimeType(int index);

// Columns taken by n bytes: a UTF-8 continuation byte takes none, a tab 4, other bytes below 32
// none, every other byte 1. 0 for a null text.
int32 UTFWidth(const char *text, int32 n);
// Walks the text subtracting each byte's columns from budget while it is above 0, over at most
// the bytes at indexes 0 .. count; returns the bytes walked, or count + 2 when the budget is still
// above 0 after them. The budget left is written back.
int32 WidthUTF(const char *text, int32 &budget, int32 count);
// Width of the leading run of spaces (1) and tabs (4) within the first n bytes.
int32 CountWhite(const char *text, int32 n);
