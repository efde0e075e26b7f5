// The dispatcher's command table: what each message code does to the document. Runs in the
// document's thread under its lock, inside MessageReceived2.

#include "document/UBuffer.h"

#include <cstring>

#include "messages/Codes.h"
#include "messages/Messages.h"
#include "kit/app/Beep.h"
#include "kit/app/Message.h"
#include "store/NTree.h"

namespace {

// Line counts of the top and bottom jumps: more lines than any document has.
const int32 kFarLines = 500000;

}  // namespace

// Mostly fills st instead of acting: MessageReceived2 afterwards turns st.step and st.lines into a
// cursor move, inserts st.text at the cursor and sends st.notify with the range lo..hi. A case
// that breaks early still returns true, because the code was recognised; only false lets
// FileCommand try the message and, failing that, has it forwarded.
bool Buff::RunCommand(BMessage *message, DispatchState &st, int32 dir)
{
    BLooper *win = st.win;
    const uint32 code = message->what;
    // The cut and copy commands, given whether they found their range a..b (the selection, or
    // the cursor's line): a cut redraws over the range, both pass it to CopyQuote, and the
    // window hears the count.
    auto cutOrCopy = [&](bool found, int32 a, int32 b, bool cut) {
        // Stays 0 when no range was found, so CCMsg reports that there was nothing to cut or copy.
        int32 count = 0;
        if (found) {
            if (cut) {
                st.Widen(a);
                st.Widen(b);
                st.notify = PORT_RELAYOUT;
            }
            count = CopyQuote(a, b, int32(code));
        }
        CCMsg(count, int32(code), win);
    };
    switch (code) {
    // MoveBy limits the target to the first and last line marks, so overshooting by this much
    // lands on the end line.
    case MSG_GO_TOP: st.lines = -kFarLines; break;
    case MSG_GO_BOTTOM: st.lines = kFarLines; break;
    case MSG_LINE_UP: st.lines = -1; break;
    case MSG_LINE_DOWN: st.lines = 1; break;
    case MSG_CHAR_LEFT: st.step = -1; break;
    case MSG_CHAR_RIGHT: st.step = 1; break;
    // Without a view record there is no page height; 0 lines then means no movement step and no
    // notification.
    case MSG_PAGE_UP: st.lines = curstats != nullptr ? -curstats->page : 0; break;
    case MSG_PAGE_DOWN: st.lines = curstats != nullptr ? curstats->page : 0; break;
    case MSG_LINE_START: st.step = STEP_LINE_START; break;
    case MSG_LINE_END: st.step = STEP_LINE_END; break;

    case MSG_PLACE: {
        int32 where = 0;
        int32 bits = PLACE_ALL;
        message->FindInt32(FIELD_PLACE, &where);
        message->FindInt32(FIELD_CODE, &bits);
        // -1 would delete the places (MoveTo's way of emptying a slot); a position from a message
        // only ever moves them, clamped into the text.
        if (where < 0)
            where = 0;
        if ((bits & PLACE_SELECTION_START) != 0) {
            // Widened before and after the move, so the redrawn range covers both the old and the
            // new position.
            st.Widen(Pos(kSelStart));
            MoveTo(kSelStart, where);
            st.Widen(Pos(kSelStart));
        }
        if ((bits & PLACE_SELECTION_END) != 0) {
            st.Widen(Pos(kSelEnd));
            MoveTo(kSelEnd, where);
            st.Widen(Pos(kSelEnd));
        }
        if ((bits & PLACE_CURSOR) != 0)
            MoveTo(cur, where);
        // Moving only the cursor changes no highlighted text, so the lighter notification is
        // enough.
        st.notify = (bits & (PLACE_SELECTION_START | PLACE_SELECTION_END)) != 0 ? PORT_RELAYOUT
                                                                               : PORT_MOVED;
        break;
    }

    case MSG_BACKSPACE:
    case MSG_DELETE: {
        if (Pos(cur) < 0)
            break;
        const int32 step = code == MSG_DELETE ? 1 : -1;
        PushMarker(1);
        st.Widen(Pos(cur));
        MyDelChar(cur, step, dir);
        // Deleting forward adds the position after the cursor: with the cursor staying at 10 the
        // range is 10..11. A backspace that takes it from 10 to 9 gives 9..10.
        st.Widen(Pos(cur) + (step > 0 ? 1 : 0));
        st.notify = PORT_RELAYOUT;
        break;
    }

    case CMD_FIND_BACKWARD:
    case CMD_FIND_FORWARD:
        FindCommand(win, st.text, code == CMD_FIND_FORWARD ? 1 : -1, st);
        // The text was the search pattern; left set, the text step would insert it at the cursor.
        st.text = nullptr;
        break;
    case CMD_FIND_SELECTION: FindSelection(win); break;
    case CMD_REPLACE:
        Replace(win, st.text, st);
        st.text = nullptr;
        break;
    case MSG_INSERT_TEXT: break;  // the text step inserts "Text"

    case MSG_MARK_START:
    case MSG_MARK_END: {
        const int32 which = code == MSG_MARK_START ? kSelStart : kSelEnd;
        if (Pos(cur) < 0)
            break;
        st.Widen(Pos(which));
        MoveTo(which, Pos(cur));
        st.Widen(Pos(which));
        st.notify = PORT_RELAYOUT;
        break;
    }

    case CMD_RESET_ERRORS: MoveTo(kErrorPoint, -1); break;

    case CMD_DESELECT_ALL:
        st.Widen(Pos(kSelStart));
        st.Widen(Pos(kSelEnd));
        MoveTo(kSelStart, -1);
        MoveTo(kSelEnd, -1);
        st.notify = PORT_RELAYOUT;
        break;

    case CMD_INDENT:
    case CMD_UNDENT:
    case CMD_QUOTE:
    case CMD_UNQUOTE:
        PushMarker(10);
        IndentiQuote(cur, code, st.lo, st.hi);
        st.notify = PORT_RELAYOUT;
        break;

    case CMD_UNDO:
        // Undo and redo share one routine; the last argument gives the direction, -1 back and 1
        // forward.
        Undo(win, cur, st.lo, st.hi, -1);
        st.notify = PORT_CHANGED;
        break;
    case MSG_REDO:
        Undo(win, cur, st.lo, st.hi, 1);
        st.notify = PORT_CHANGED;
        break;

    case CMD_KILL: {
        int32 count = 0;
        const int32 a = Pos(kSelStart);
        const int32 b = Pos(kSelEnd);
        if (a >= 0 && b >= 0) {
            PushMarker(10);
            st.Widen(a);
            st.Widen(b);
            // The selection's ends may stand in either order, so they are sorted first: 30 and 12
            // remove 12..30.
            count = Remove(a < b ? a : b, a < b ? b : a);
            // An empty selection removes nothing and leaves the document as clean as it was.
            if (count > 0)
                Change(1);
            st.notify = PORT_RELAYOUT;
            MoveTo(kSelStart, -1);
            MoveTo(kSelEnd, -1);
        }
        CCMsg(count, int32(code), win);
        break;
    }

    case MSG_CUT_LINE:
    case MSG_COPY_LINE: {
        int32 a = 0, b = 0;
        const bool found = LineRange(&a, &b);
        cutOrCopy(found, a, b, code == MSG_CUT_LINE);
        break;
    }

    case MSG_INTERRUPT:
    case MSG_TERMINATE: CtrlChar(int32(code)); break;

    case MSG_GOTO_LINE_NUMBER: {
        int32 number = 0;
        message->FindInt32(FIELD_POS, &number);
        // Marks are counted from the leading sentinel, which is mark 1, so line n starts just
        // after the n-th mark. A number below 1, or one with no mark, beeps and leaves the cursor
        // alone.
        nplace *mark = number >= 1 ? root->FindNext(PLACE_LINE_MARK, -1, number) : nullptr;
        if (mark != nullptr) {
            MoveTo(cur, mark->pos + 1);
            DoFoc(win);
        } else {
            beep();
        }
        st.notify = PORT_MOVED;
        break;
    }

    case MSG_GOTO_POSITION: {
        int32 where = 0;
        message->FindInt32(FIELD_POS, &where);
        // A position of 0, also the default when the field is absent, leaves the cursor in place,
        // and the window still gets DoFoc.
        if (where != 0)
            MoveTo(cur, where < 0 ? 0 : where);  // never -1, which would delete the cursor
        DoFoc(win);
        st.notify = PORT_MOVED;
        break;
    }

    case MSG_NEWLINE:
        // The newline is inserted by the later text step. In shell mode ShellNewline runs first,
        // and when it returns true the text is cleared so that no newline is added.
        st.text = "\n";
        if (shell && ShellNewline(win))
            st.text = nullptr;
        break;

    case CMD_SHELL_MODE: ToggleShell(); break;

    case B_CUT:
    case B_COPY: {
        int32 a = 0, b = 0;
        // Selection puts the ends in order and returns false for a missing or empty selection.
        const bool found = Selection(&a, &b);
        cutOrCopy(found, a, b, code == B_CUT);
        break;
    }

    case B_PASTE: {
        if (Pos(cur) < 0)
            break;
        PushMarker(10);
        // Read before pasting, so that the range starts at the insertion point and runs for the
        // count Paste returns.
        const int32 p = Pos(cur);
        st.Widen(p);
        const int32 n = Paste(message);
        st.Widen(p + n);
        st.notify = PORT_RELAYOUT;
        break;
    }

    case B_SELECT_ALL:
        // 1 and Size() - 1 are the limits MoveTo clamps to, so the selection spans every position
        // a place can take.
        MoveTo(kSelStart, 1);
        MoveTo(kSelEnd, Size() - 1);
        st.lo = 0;
        st.hi = Size();
        st.notify = PORT_RELAYOUT;
        break;

    default:
        return false;
    }
    return true;
}
