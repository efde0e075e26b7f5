// BTextView: keys, mouse, clipboard, focus and the blinking caret.

#include <algorithm>
#include <cstring>

#include "kit/app/AppDefs.h"
#include "kit/app/Clipboard.h"
#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/app/MessageRunner.h"
#include "kit/app/Messenger.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/TextView.h"

namespace {

// Turns keys, mouse events, clipboard messages and focus changes into edits and selection moves on
// the field. Modifiers, the raw key and the click count come from the looper's current message, so
// the key and mouse hooks depend on running while that message is handled. MouseDown sets the
// tracking flags, MouseMoved extends the selection while they hold, and MouseUp clears them. The
// blink timer runs while the field has both the focus and a looper, and each tick comes back
// through MessageReceived to flip the caret.
const uint32 kBlinkTick = '_TVB';

}  // namespace

uint32 BTextView::CurrentModifiers() const
{
    BLooper *looper = Looper();
    BMessage *current = looper ? looper->CurrentMessage() : nullptr;
    // Without a looper or a current message this stays 0, so a direct call to KeyDown acts as if
    // no modifier were held.
    int32 modifiers = 0;
    if (current)
        current->FindInt32("modifiers", &modifiers);
    return (uint32)modifiers;
}

void BTextView::KeyDown(const char *bytes, int32 numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return;
    uint32 mods = CurrentModifiers();
    bool shift = (mods & B_SHIFT_KEY) != 0;
    bool control = (mods & B_CONTROL_KEY) != 0;
    if (mods & B_COMMAND_KEY)
        return;  // the window's shortcuts

    // Control with a letter: the editing commands. Home also sends 1, so look at the key itself.
    int32 raw = 0;
    if (BLooper *looper = Looper()) {
        if (BMessage *current = looper->CurrentMessage())
            current->FindInt32("raw_char", &raw);
    }
    if (control && raw >= 'a' && raw <= 'z') {
        switch (raw) {
        case 'a': SelectAll(); return;
        case 'c': Copy(be_clipboard); return;
        case 'x': Cut(be_clipboard); return;
        case 'v': Paste(be_clipboard); return;
        // Other letters with Control are dropped here, so a control byte they carry is not taken
        // for a key such as Backspace in the switch below.
        default: return;
        }
    }

    // The caret is the end away from the anchor; with an empty selection both are the same.
    int32 caret = fAnchor == fSelStart ? fSelEnd : fSelStart;
    bool hasSelection = fSelEnd > fSelStart;
    unsigned char c = (unsigned char)bytes[0];
    switch (c) {
    case B_LEFT_ARROW:
        // A plain arrow first collapses a selection to the side it points to: with 2..5 selected,
        // Left gives 2 and Right gives 5, without a further step.
        if (!shift && hasSelection)
            MoveCaret(fSelStart, false);
        else
            MoveCaret(control ? PreviousWord(caret) : PreviousChar(caret), shift);
        return;
    case B_RIGHT_ARROW:
        if (!shift && hasSelection)
            MoveCaret(fSelEnd, false);
        else
            MoveCaret(control ? NextWord(caret) : NextChar(caret), shift);
        return;
    case B_UP_ARROW:
    case B_HOME:
        MoveCaret(0, shift);
        return;
    case B_DOWN_ARROW:
    case B_END:
        MoveCaret(TextLength(), shift);
        return;
    case B_BACKSPACE:
        if (!fEditable)
            return;
        // With nothing selected, the range ends at the caret, and Delete pulls the caret back to
        // the range's start: Backspace at 5 after a one-byte character removes 4..5 and leaves 4.
        if (hasSelection)
            Delete();
        else if (fSelStart > 0)
            Delete(control ? PreviousWord(fSelStart) : PreviousChar(fSelStart), fSelStart);
        return;
    case B_DELETE:
        if (!fEditable)
            return;
        if (hasSelection)
            Delete();
        else if (fSelStart < TextLength())
            Delete(fSelStart, control ? NextWord(fSelStart) : NextChar(fSelStart));
        return;
    case B_TAB:
    case B_ENTER:
    case B_ESCAPE:
    case B_FUNCTION_KEY:
    case B_PAGE_UP:
    case B_PAGE_DOWN:
    case B_INSERT:
        // Not text: a single-line field leaves them to its owner.
        BView::KeyDown(bytes, numBytes);
        return;
    default:
        break;
    }
    // Control bytes are not text. Only the first byte is tested, which is enough for one
    // character, since a multi-byte one starts at 0x80 or above.
    if (c < 0x20 || !fEditable)
        return;
    Insert(bytes, numBytes);
}

// --- mouse -----------------------------------------------------------------------------------

void BTextView::MouseDown(BPoint where)
{
    // Comes before the selectable test, so a click gives the focus even to a field that cannot be
    // selected in.
    if (!IsFocus())
        MakeFocus(true);
    if (!fSelectable)
        return;
    int32 clicks = 1;
    if (BLooper *looper = Looper()) {
        if (BMessage *current = looper->CurrentMessage())
            current->FindInt32("clicks", &clicks);
    }
    int32 offset = OffsetAt(where);
    fTracking = true;
    fWordTracking = clicks >= 2;
    // Ends tracking at once; otherwise the MouseMoved that MouseUp makes would shrink the whole
    // selection again.
    if (clicks >= 3) {
        fWordTracking = false;
        SelectAll();
        fTracking = false;
        return;
    }
    if (fWordTracking) {
        // The word is remembered on its own because the selection changes during the drag, while
        // this word must stay inside it.
        WordAt(offset, &fWordAnchorStart, &fWordAnchorEnd);
        fSelStart = fAnchor = fWordAnchorStart;
        fSelEnd = fWordAnchorEnd;
        ScrollToOffset(fSelEnd);
        Invalidate(fTextRect);
        return;
    }
    // A plain click puts the anchor here; with Shift the old anchor stays, and the drag that
    // follows extends from it.
    MoveCaret(offset, (CurrentModifiers() & B_SHIFT_KEY) != 0);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage *)
{
    if (!fTracking)
        return;
    int32 offset = OffsetAt(where);
    if (fWordTracking) {
        int32 s, e;
        WordAt(offset, &s, &e);
        // Selects from the first word to the one under the mouse. In "one two three", starting on
        // "two" (4..7), a drag into "three" gives 4..13 with anchor 4, and a drag into "one" gives
        // 0..7 with anchor 7.
        int32 start = std::min(s, fWordAnchorStart), end = std::max(e, fWordAnchorEnd);
        bool forward = offset >= fWordAnchorStart;
        fSelStart = start;
        fSelEnd = end;
        fAnchor = forward ? start : end;
        ScrollToOffset(forward ? end : start);
        Invalidate(fTextRect);
        return;
    }
    MoveCaret(offset, true);
}

void BTextView::MouseUp(BPoint where)
{
    // Applies the release point while fTracking is still set, since MouseMoved does nothing
    // without it.
    if (fTracking)
        MouseMoved(where, B_INSIDE_VIEW, nullptr);
    fTracking = false;
    fWordTracking = false;
}

// --- clipboard -------------------------------------------------------------------------------

void BTextView::Copy(BClipboard *clipboard)
{
    // Lock is tried last, so a return caused by the earlier tests leaves no lock held.
    if (clipboard == nullptr || fSelEnd <= fSelStart || !clipboard->Lock())
        return;
    clipboard->Clear();
    if (BMessage *data = clipboard->Data()) {
        data->AddData("text/plain", B_MIME_TYPE, fText.data() + fSelStart, fSelEnd - fSelStart);
        clipboard->Commit();
    }
    clipboard->Unlock();
}

void BTextView::Cut(BClipboard *clipboard)
{
    if (!fEditable) {
        Copy(clipboard);
        return;
    }
    if (fSelEnd <= fSelStart)
        return;
    // Copy reads the selected bytes out of fText, so it has to run before Delete.
    Copy(clipboard);
    Delete();
}

void BTextView::Paste(BClipboard *clipboard)
{
    if (clipboard == nullptr || !fEditable || !clipboard->Lock())
        return;
    // The found bytes belong to the clipboard's message, so they are copied before Unlock, and the
    // edit runs without holding the clipboard.
    std::string text;
    if (BMessage *data = clipboard->Data()) {
        const void *bytes = nullptr;
        ssize_t length = 0;
        if (data->FindData("text/plain", B_MIME_TYPE, &bytes, &length) == B_OK && length > 0)
            text.assign((const char *)bytes, length);
    }
    clipboard->Unlock();
    if (!text.empty())
        Insert(text.data(), (int32)text.size());
}

// --- messages, focus and the caret -----------------------------------------------------------

void BTextView::MessageReceived(BMessage *message)
{
    switch (message->what) {
    case kBlinkTick:
        SetCaretShown(!fCaretShown);
        return;
    case B_CUT:
        Cut(be_clipboard);
        return;
    case B_COPY:
        Copy(be_clipboard);
        return;
    case B_PASTE:
        Paste(be_clipboard);
        return;
    case B_SELECT_ALL:
        SelectAll();
        return;
    default:
        BView::MessageReceived(message);
    }
}

void BTextView::SetCaretShown(bool shown)
{
    if (shown == fCaretShown)
        return;
    fCaretShown = shown;
    // Only a caret that can be on screen needs redrawing. Draw rounds its position down, and one
    // pixel to each side covers the difference: 20.6 is drawn at 20, within 19.6 to 21.6.
    if (IsFocus() && fSelStart == fSelEnd) {
        float x = TextX(fSelEnd);
        Invalidate(BRect(x - 1, fTextRect.top, x + 1, fTextRect.top + LineHeight()));
    }
}

void BTextView::StartBlink()
{
    // A field given the focus before it has a looper gets no timer here; AttachedToWindow starts
    // it later.
    if (fBlink || Looper() == nullptr)
        return;
    BMessage tick(kBlinkTick);
    fBlink = std::make_unique<BMessageRunner>(BMessenger(this), tick, kBlinkInterval);
}

void BTextView::StopBlink()
{
    fBlink.reset();
}

void BTextView::MakeFocus(bool focus)
{
    // Read before the base call, which changes the flag; asking for the state the field already
    // has then leaves timer and caret alone.
    bool was = IsFocus();
    BView::MakeFocus(focus);
    if (focus == was)
        return;
    if (focus) {
        // Shows the caret at once rather than after the first tick. The flag is set directly
        // because the whole text rectangle is invalidated below.
        fCaretShown = true;
        StartBlink();
    } else {
        StopBlink();
        fCaretShown = false;
        fTracking = false;
    }
    Invalidate(fTextRect);
}

void BTextView::AttachedToWindow()
{
    if (IsFocus())
        StartBlink();
}

void BTextView::DetachedFromWindow()
{
    StopBlink();
    fTracking = false;
}

void BTextView::FrameResized(float, float)
{
    // The text rectangle itself is unchanged here. BView::ResizeBy calls this hook only for views
    // with B_FRAME_EVENTS.
    ScrollToSelection();
    Invalidate();
}
