// OndleWindow::MessageReceived: the command handler, and the ways a command is passed on.
//
// A command is handled here (W), passed to the document with "OWin" (D), or passed to the
// application with "Buff" and "OWin" (A), document first or window first. A "Buff" the message
// already holds stays item 0, which is the one the application reads.

#include "window/OndleWindow.h"

#include "document/UBuffer.h"
#include "kit/app/Application.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Message.h"
#include "messages/Messages.h"
#include "render/BMapView.h"
#include "render/ViewBase.h"
#include "syntax/Schemes.h"
#include "window/StatusView.h"
#include "window/SystemFonts.h"

namespace {

// Acts on the window's messages or forwards them with pointers that tell the receiver where they
// came from. MessageReceived sorts by command code; codes it does not list go to WindowCommand,
// then ViewCommand, then BWindow. Both helpers return true for a code they know, even if nothing
// was done, which ends the search. The cursor, direction, view mode and encoding cases hold the
// document's lock while they change its state. Find and replace take their texts from the status
// bar's fields.
int32 Clamp(int32 v, int32 lo, int32 hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Indexed by the clamped cursor option, so the order must match the places counted from
// Buff::kCursor: option 2 gives kCursor + 8 and "Green Cursor".
const char *const kCursorNames[4] = {"Black", "Red", "Green", "Blue"};

}  // namespace

void OndleWindow::ToDocument(BMessage *message)
{
    if (doc == nullptr)
        return;
    message->AddPointer(FIELD_OWIN, this);
    doc->PostMessage(message);
}

void OndleWindow::ToDocumentWithText(BMessage *message, const char *text)
{
    if (doc == nullptr)
        return;
    message->AddPointer(FIELD_OWIN, this);
    message->AddString(FIELD_TEXT, text != nullptr ? text : "");
    doc->PostMessage(message);
}

void OndleWindow::ToAppDocFirst(BMessage *message)
{
    if (be_app == nullptr)
        return;
    message->AddPointer(FIELD_BUFF, doc);
    message->AddPointer(FIELD_OWIN, this);
    be_app->PostMessage(message);
}

void OndleWindow::ToAppWindowFirst(BMessage *message)
{
    if (be_app == nullptr)
        return;
    message->AddPointer(FIELD_OWIN, this);
    message->AddPointer(FIELD_BUFF, doc);
    be_app->PostMessage(message);
}

void OndleWindow::MessageReceived(BMessage *message)
{
    switch (message->what) {
    // ---- to the document ----
    case CMD_FIND_SELECTION:
    case CMD_DESELECT_ALL:
    case CMD_INDENT:
    case CMD_UNDENT:
    case CMD_QUOTE:
    case CMD_UNQUOTE:
    case CMD_UNDO:
    case MSG_REDO:
    case CMD_KILL:
    case CMD_REVERT:
    case CMD_BROWSE:
    case CMD_LAUNCH:
    case CMD_TERMHIRE:
    case CMD_SET_MIME:
    case CMD_SAVE:
    case CMD_SAVE_AS:
    case CMD_SHELL_MODE:
    case B_SELECT_ALL:
        ToDocument(message);
        return;

    case B_CUT:
    case B_COPY:
    case B_PASTE:
        // When FocusedField yields a field, that field does the clipboard work itself; otherwise
        // the command goes to the document.
        if (STextView *field = FocusedField()) {
            if (message->what == B_CUT)
                field->Cut(be_clipboard);
            else if (message->what == B_COPY)
                field->Copy(be_clipboard);
            else
                field->Paste(be_clipboard);
        } else {
            ToDocument(message);
        }
        return;

    // ---- to the application ----
    case CMD_NEXT_ERROR:
    case CMD_RESET_ERRORS:
    case CMD_NEW_DOC:
    case CMD_DISCARD:
    case CMD_OPEN_SUFFIX:
    case CMD_OPEN_SELECTION:
    case MSG_NEXT_DOC:
    case MSG_PREV_DOC:
    case CMD_SAVE_ALL:
    case CMD_SAVE_CHANGED:
    case MSG_SHOW_DOC:
        ToAppDocFirst(message);
        return;

    case MSG_PREV_WINDOW:
    case CMD_SWITCH_WINDOW:
    case CMD_OPEN_PANEL:
    case CMD_NEW_WINDOW:
    case B_SIMPLE_DATA:
        ToAppWindowFirst(message);
        return;

    case CMD_MAKE:
        Status("Making\u2026");
        ToAppWindowFirst(message);
        return;

    case CMD_MAKE_RUN:
        Status("Running\u2026");
        ToAppWindowFirst(message);
        return;

    case B_ABOUT_REQUESTED:
        Status("About ONDLE");
        // Sent without the document and window pointers.
        if (be_app != nullptr)
            be_app->PostMessage(message);
        return;

    // Ends here, so BWindow does not see it.
    case B_MODIFIERS_CHANGED:
        return;

    default:
        if (WindowCommand(message) || ViewCommand(message))
            return;
        BWindow::MessageReceived(message);
    }
}

// Commands about the window itself, its focus and its status bar.
bool OndleWindow::WindowCommand(BMessage *message)
{
    switch (message->what) {
    case CMD_FIND_BACKWARD:
    case CMD_FIND_FORWARD:
        // Enter in the search field arrives here as CMD_FIND_FORWARD too. The text is read from
        // the field, not from the message, so F3, which sends no text, behaves the same. An empty
        // field sends no search and puts the keyboard back in the editing view.
        if (status->search->TextLength() > 0) {
            ToDocumentWithText(message, status->search->Text());
        } else {
            editView->MakeFocus(true);
            Status("Find Cancelled");
        }
        return true;

    case CMD_FIND_DIALOG:
        status->search->MakeFocus(true);
        status->search->SelectAll();
        return true;

    case CMD_REPLACE:
        ToDocumentWithText(message, status->replace->Text());
        return true;

    case CMD_GOTO_LINE:
        // Only prepares the entry: typing replaces the selected number, and Enter then posts
        // MSG_LINE_ENTERED, which reaches GotoLine below.
        status->yPos->MakeFocus(true);
        status->yPos->SelectAll();
        return true;

    case MSG_GOTO_LINE_IN: {
        void *target = nullptr;
        // The switch comes before GotoLine so that the line is looked up in the document named by
        // the message; an absent or null pointer keeps the current one.
        if (message->FindPointer(FIELD_BUFF, &target) == B_OK && target != nullptr)
            ChangeBuff(static_cast<Buff *>(target));
        GotoLine(message);
        return true;
    }

    case MSG_COLUMN_ENTERED:
    case MSG_LINE_ENTERED:
        GotoLine(message);
        return true;

    case MSG_SET_SEARCH: {
        const char *text = nullptr;
        if (message->FindString(FIELD_TEXT, &text) == B_OK)
            status->SetSearch(text);
        return true;
    }

    case MSG_STATUS_TEXT: {
        const char *text = nullptr;
        if (message->FindString(FIELD_TEXT, &text) == B_OK)
            Status(text);
        return true;
    }

    case MSG_ACTIVATE_WINDOW:
        Activate(true);
        return true;
    case MSG_DEACTIVATE_WINDOW:
        Activate(false);
        return true;
    case MSG_ZOOM_WINDOW:
        Zoom();
        return true;

    case CMD_SCROLL_BAR:
        hBarShown = !hBarShown;
        MyMetrics();
        FixDisp();
        Status(hBarShown ? "ScrollBar Enabled" : "ScrollBar Disabled");
        return true;

    case CMD_MESSAGES:
        messagesShown = !messagesShown;
        MyMetrics();
        FixDisp();
        return true;

    case MSG_SYSTEM_FONTS_CHANGED: {
        // The application's own plain font, not the kit's, copied once so that these fields get
        // the same font even if another thread replaces it meanwhile.
        const BFont plain = PlainFont2();
        STextView *fields[4] = {status->xPos, status->yPos, status->search, status->replace};
        for (STextView *field : fields)
            field->SetFontAndColor(&plain, B_FONT_ALL);
        MyMetrics();
        FixDisp();
        Status("System Fonts Changed");
        return true;
    }

    case MSG_FONT:
        // Ctrl+wheel also ends here: DispatchMessage posts MSG_FONT with a font whose mask is the
        // size alone.
        HandleFontDrop(message);
        return true;

    case MSG_RELAY_KEY:
        KeyDown(message);
        return true;
    }
    return false;
}

// Commands about the editing view: cursor, colours, direction, view mode, encoding, scrolling.
// A message without "Option" leaves the cursor, direction, view mode and encoding as they are.
bool OndleWindow::ViewCommand(BMessage *message)
{
    int32 option = 0;
    // Kept apart from the value because 0 is a valid choice and must not be confused with a
    // missing field.
    const bool hasOption = message->FindInt32(FIELD_OPTION, &option) == B_OK;
    switch (message->what) {
    case CMD_CURSOR_COLOUR: {
        if (!hasOption)
            return true;
        const int32 c = Clamp(option, 0, 3);
        // True is returned even without the lock, so the message is not passed on to BWindow.
        if (!LockDocOrRetry())
            return true;
        // With option 7, c is 3: the place is kCursor + 12 and the status reads "Blue Cursor".
        cursorPlace = Buff::kCursor + 4 * c;
        editView->ChangeCursor(cursorPlace);
        editView->visPair = doc->Register(editView->stats);
        doc->Unlock();
        char text[32];
        snprintf(text, sizeof text, "%s Cursor", kCursorNames[c]);
        Status(text);
        return true;
    }

    case MSG_SCROLL_TO: {
        editView->MakeFocus(true);
        int32 p = -1;
        message->FindInt32(FIELD_POS, &p);
        // Position 0 is valid; a negative one moves the focus without scrolling.
        if (p >= 0) {
            editView->CleanScrollers();
            editView->MyScrollTo(p);
        }
        return true;
    }

    case CMD_SMOOTH_SCROLL:
        editView->smooth = !editView->smooth;
        return true;

    case CMD_BACKGROUND:
        // A missing option counts as 0 here, and 5 becomes 2.
        editView->renderer->scheme = PickScheme(Clamp(option, 0, 2));
        editView->Invalidate();
        return true;

    case CMD_DIRECTION:
        if (!hasOption || !LockDocOrRetry())
            return true;
        editView->stats->dir = option;
        ChangeBuff(doc);
        doc->Unlock();
        return true;

    case CMD_VIEW_AS:
    case CMD_ENCODING:
        if (!hasOption || !LockDocOrRetry())
            return true;
        if (message->what == CMD_VIEW_AS) {
            // The mode is stored twice, in the view's stats and in its renderer, and the two must
            // agree.
            const int32 mode = Clamp(option, VIEW_HEX_DUMP, VIEW_HTML);
            editView->stats->view = mode;
            editView->renderer->mode = mode;
        } else {
            // The encoding belongs to the document, not to this view's stats; an option of 4
            // becomes 2.
            doc->encoding = Clamp(option, 0, 2);
        }
        editView->FrameResized(0, 0);
        ChangeBuff(doc);
        doc->Unlock();
        editView->Invalidate();
        return true;
    }
    return false;
}
