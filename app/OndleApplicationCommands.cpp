// The application's command handler, and the commands that concern several windows or
// documents: make, the error list, saving all, switching and making windows, broadcasts.

#include <cstdio>
#include <cstring>

#include "app/OndleApplication.h"
#include "app/TestQuery.h"
#include "document/DoMsg.h"
#include "document/UBuffer.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "kit/app/MessageQueue.h"
#include "kit/storage/Entry.h"
#include "messages/Messages.h"
#include "store/zr_list.h"
#include "window/OndleWindow.h"

// Turns each message into work on listed windows and documents: the two pointers are resolved
// first, then the message code picks a branch that either acts directly or hands over to a helper.
// Building and error stepping meet in the first shell document: OExec saves changed files, writes
// the command there and runs it, and DoNextError later asks that same document for a file and
// line. Locks are taken through LockLoop and messages go out through PostTo, so a busy window or
// document cannot stall the application's queue. Several branches finish with MakePerfect, which
// brings names, marks, order and titles up to date.
void OndleApplication::MessageReceived(BMessage *message)
{
    // Pointers that name a window closed or a document discarded since the message was posted
    // are taken as missing.
    void *pointer = nullptr;
    Buff *doc = nullptr;
    OndleWindow *win = nullptr;
    if (message->FindPointer(FIELD_BUFF, &pointer) == B_OK)
        doc = ListedDoc(pointer);
    pointer = nullptr;
    if (message->FindPointer(FIELD_OWIN, &pointer) == B_OK)
        win = ListedWindow(pointer);

    switch (message->what) {
    case CMD_NEXT_ERROR:
        DoNextError(win);
        if (win != nullptr)
            CheckTitle(win, Shown(win));
        break;
    case CMD_RESET_ERRORS: {
        Buff *shell = FirstShell();
        BMessage reset(CMD_RESET_ERRORS);
        PostTo(shell, &reset);
        DoMsg(win, "Error List Reset", 0);
        MakePerfect();
        break;
    }
    case CMD_SWITCH_WINDOW:
        SwitchWindow(1);
        break;
    case MSG_PREV_WINDOW:
        SwitchWindow(-1);
        break;
    case CMD_MAKE:
        OExec(win, "make");
        break;
    case CMD_MAKE_RUN:
        OExec(win, "make run");
        break;
    case CMD_NEW_DOC: {
        // The window is locked before the document is made, so a window that has gone leaves no
        // stray untitled document in the list.
        if (win == nullptr || !LockLoop(win))
            break;
        Buff *fresh = NewBuff();
        CheckTitle(win, fresh);
        ShowIn(win, fresh);
        DoMsg(win, "New Buffer", 0);
        MakePerfect();
        win->Unlock();
        break;
    }
    case CMD_DISCARD:
        Discard(doc);
        break;
    case CMD_OPEN_PANEL:
        OpenPanel();
        break;
    case CMD_OPEN_SUFFIX:
        OpenSuffix(win, doc);
        break;
    case CMD_OPEN_SELECTION:
        OpenSel(win, doc);
        break;
    case MSG_NEXT_DOC:
    case MSG_PREV_DOC: {
        if (win == nullptr)
            break;
        // Shift wraps at both ends: with four documents, next from index 3 gives (1 + 3) % 4 = 0,
        // and previous from index 0 gives 3.
        Buff *next = Shift(doc, message->what == MSG_NEXT_DOC ? 1 : -1);
        if (next == nullptr || !LockLoop(win))
            break;
        CheckTitle(win, next);
        ShowIn(win, next);
        win->Unlock();
        break;
    }
    case CMD_NEW_WINDOW:
        NewWindow(win);
        break;
    case CMD_SAVE_ALL:
    case CMD_SAVE_CHANGED:
        // The code itself is passed on because MySave uses it to tell saving everything from
        // saving only modified documents.
        MySave(message->what);
        break;
    case MSG_WINDOW_CLOSED:
        CloseWin(win);
        break;
    case MSG_SHOW_DOC:
        if (win == nullptr || !LockLoop(win))
            break;
        ShowIn(win, doc);
        MakePerfect();
        win->Unlock();
        break;
    case MSG_DOCS_CHANGED:
        MakePerfect();
        break;
    case MSG_FONT:
        NewFontReq(message);
        break;
    // These are accepted and dropped here; otherwise the default branch would print them as
    // unknown.
    case MSG_BRAW:
    case B_CANCEL:
        break;
    case B_SIMPLE_DATA:
        if (message->CountNames(B_REF_TYPE) > 0)
            RefsReceived2(message, win);
        break;
    case MSG_TEST_QUERY:
        AnswerQuery(message);
        break;
    case MSG_RELAY_KEY: {
        int32 count = CountWins();
        if (count == 0)
            break;
        int32 i = 0;
        // A missing or out-of-range index falls back to the first window, which exists because the
        // count was checked above.
        if (message->FindInt32(FIELD_KROO_WINDOW, &i) != B_OK || i < 0 || i >= count)
            i = 0;
        PostTo(WinAt(i), message);
        break;
    }
    default:
        printf("unknown ondle-app message:\n");
        message->PrintToStream();
        fflush(stdout);
        BApplication::MessageReceived(message);
        break;
    }
}

void OndleApplication::SwitchWindow(int32 step)
{
    int32 c = CountWins();
    if (c == 0)
        return;
    // Stays -1 when no window is active. Each window is unlocked before the next is tried, so two
    // are not held together.
    int32 m = -1;
    for (int32 i = 0; i < c; i++) {
        OndleWindow *win = WinAt(i);
        if (LockLoop(win)) {
            bool active = win->IsActive();
            win->Unlock();
            if (active) {
                m = i;
                break;
            }
        }
    }
    // Both directions wrap. With three windows and the first active, forward gives 1 and backward
    // gives (3 + 0 - 1) % 3 = 2. With none active, forward gives 0; the extra + c keeps backward
    // at 0 or above even for a single window, where c + m - 1 is -1.
    int32 next = step > 0 ? (m + 1) % c : ((c + m - 1) % c + c) % c;
    OndleWindow *target = WinAt(next);
    if (LockLoop(target)) {
        target->Activate();
        target->Unlock();
    }
}

void OndleApplication::NewWindow(OndleWindow *win)
{
    // With 15 windows open one more is made; with 16 the command does nothing.
    if (CountWins() >= kMaxWindows)
        return;
    BRect frame = winframe;
    Buff *doc = BuffAt(0);
    // Frame and document are read under one lock, which is released before OpenWin. A window at
    // (320, 96) gives a new one at (350, 126) showing the same document.
    if (win != nullptr && LockLoop(win)) {
        frame = win->Frame();
        frame.OffsetBy(kNewWindowOffset, kNewWindowOffset);
        doc = win->MyBuff();
        win->Unlock();
    }
    if (doc == nullptr)
        doc = NewBuff();
    OpenWin(frame, doc);
}

void OndleApplication::OExec(OndleWindow *win, const char *command)
{
    if (command == nullptr)
        return;
    // Saving comes before the command starts, so that make reads the edited text from disk.
    MySave(CMD_SAVE_CHANGED);
    Buff *shell = FirstShell();
    if (!LockLoop(shell))
        return;
    // The newest command and its output stand at the top, above the earlier runs.
    shell->MoveTo(Buff::kShellPoint, 1);
    shell->AddChar(Buff::kShellPoint, "$ ", 2, 0);
    shell->AddChar(Buff::kShellPoint, command, static_cast<int32>(strlen(command)), 0);
    shell->AddChar(Buff::kShellPoint, "\n", 1, 0);
    // Visits five positions, at offsets 0, 4, 8, 12 and 16 from kCursor, and brings those past the
    // start back to 1, where the new command stands.
    for (int32 c = Buff::kCursor; c <= Buff::kCursor + 16; c += 4) {
        if (shell->Pos(c) > 0)
            shell->MoveTo(c, 1);
    }
    shell->MoveTo(Buff::kErrorPoint, -1);
    shell->TX(PORT_RELAYOUT, 0, -1);
    shell->MyExec(win, Buff::kShellPoint, command);
    // The shell is released before MakePerfect, which goes on to windows; the lock order is window
    // first, then document.
    shell->Unlock();
    MakePerfect();
}

void OndleApplication::DoNextError(OndleWindow *win)
{
    Buff *shell = FirstShell();
    char name[1024];
    name[0] = 0;
    int32 line = 0;
    int32 found = 0;
    // Only the lookup needs the shell's lock. It is dropped before GetBuff, which locks the listed
    // documents in turn and may load a file. If the lock fails, found stays 0 and the search ends
    // as if no error were left.
    if (LockLoop(shell)) {
        found = shell->NextError(win, name, &line);
        shell->Unlock();
    }
    if (!found) {
        DoMsg(win, "No More Errors", 0);
        MakePerfect();
        return;
    }
    name[sizeof name - 1] = 0;
    Buff *target = GetBuff(name);
    if (target == nullptr) {
        DoMsg(win, "Couldn't Open Error File", 0);
        MakePerfect();
        return;
    }
    ShowIn(win, target);
    BMessage go(MSG_GOTO_LINE_NUMBER);
    go.AddPointer(FIELD_OWIN, win);
    go.AddInt32(FIELD_POS, line);
    // The jump is posted rather than done here, so the target handles it after the messages
    // already in its queue.
    PostTo(target, &go);
    MakePerfect();
}

void OndleApplication::MySave(OAction action)
{
    for (int32 i = 0; i < docs->count; i++) {
        Buff *doc = BuffAt(i);
        if (!LockLoop(doc))
            continue;
        // Shells, untitled documents, vanished files and documents sharing a file are passed over
        // without asking; writing one of two sharing documents would overwrite the other's
        // version. The alone flag is the one CheckAlone last set.
        bool own = !doc->shell && doc->alone && !doc->ref.IsEmpty() && BEntry(&doc->ref).Exists();
        if (own && (action == CMD_SAVE_ALL || doc->changed != 0))
            doc->PutToEnt();
        doc->Unlock();
    }
}

// Sends a bare message with the code in FIELD_TYPE to the windows. FIELD_OWIN names a window to
// leave out, and FIELD_BUFF limits it to windows showing that document; either may be missing.
// Both pointers are only compared, so they need not name something still listed.
void OndleApplication::Transmit(BMessage *request)
{
    if (request == nullptr)
        return;
    int32 type = 0;
    if (request->FindInt32(FIELD_TYPE, &type) != B_OK)
        return;
    void *buff = nullptr;
    void *owin = nullptr;
    request->FindPointer(FIELD_BUFF, &buff);
    request->FindPointer(FIELD_OWIN, &owin);
    uint32 code = static_cast<uint32>(type);
    for (int32 i = 0; i < wins->count; i++) {
        OndleWindow *win = WinAt(i);
        if (win == owin)
            continue;
        if (buff != nullptr && Shown(win) != buff)
            continue;
        // Two such requests still waiting are enough: the window will see the newest state.
        if (win->MessageQueue()->FindMessage(code, 1) != nullptr)
            continue;
        BMessage bare(code);
        PostTo(win, &bare);
    }
}
