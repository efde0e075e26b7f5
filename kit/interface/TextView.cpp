// BTextView: the text, the selection, geometry and drawing of a single-line field.

#include "kit/interface/TextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/app/MessageRunner.h"
#include "kit/interface/Region.h"
#include "kit/support/Utf8.h"

namespace {

// Keeps a single-line field's UTF-8 text as bytes, its selection as byte offsets, and converts
// between offsets and pixels for scrolling, hit testing and drawing. An edit first changes the
// bytes through InsertText or DeleteText, then adjusts the selection, and last calls Changed. That
// order matters because Changed aligns the offsets, scrolls and invalidates by reading the new
// text. The anchor is the end of the selection that stays put, so the caret is the other end.
// Measuring and drawing both start from the text rectangle's left less fScrollX, which keeps the
// caret, the highlight and the glyphs in line.
const rgb_color kSelectionFocused = {168, 196, 244, 255};
const rgb_color kSelectionUnfocused = {200, 200, 200, 255};

// How many bytes of text fit into room without cutting a character.
int32 FitUtf8(const char *text, int32 length, int32 room)
{
    if (length <= room)
        return length;
    // Steps over whole characters until the next would overrun room. For "aé" (three bytes) and
    // room 2, "a" gives fit 1, "é" would give 3, so the answer is 1. A room of zero or less gives
    // 0.
    int32 fit = 0;
    while (fit < length) {
        int32 used = 1;
        DecodeUtf8((const unsigned char *)text + fit, length - fit, &used);
        if (fit + used > room)
            break;
        fit += used;
    }
    return fit;
}

// Each byte of a multi-byte character is 0x80 or above, so testing a character's first byte is
// enough, and "café" is one word. Non-ASCII punctuation counts as part of a word too.
bool IsWordByte(unsigned char c)
{
    return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

}  // namespace

BTextView::BTextView(BRect frame, const char *name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fTextRect(textRect)
{
}

BTextView::BTextView(BRect frame, const char *name, BRect textRect, const BFont *font,
                     const rgb_color *color, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fTextRect(textRect)
{
    // A null font or colour leaves the view's default in place.
    SetFontAndColor(font, B_FONT_ALL, color);
}

BTextView::~BTextView()
{
    // When ~BView detaches the view, virtual calls no longer reach BTextView::DetachedFromWindow,
    // so the timer has to be stopped here.
    StopBlink();
}

// --- characters and words ------------------------------------------------------------------
// Boundaries follow DecodeUtf8, so a byte that is not valid UTF-8 is one character of its own,
// as drawing and measuring count it.

int32 BTextView::NextChar(int32 offset) const
{
    int32 len = TextLength();
    if (offset >= len)
        return len;
    int32 used = 1;
    DecodeUtf8((const unsigned char *)fText.data() + offset, len - offset, &used);
    return offset + used;
}

int32 BTextView::Boundary(int32 offset) const
{
    int32 len = TextLength();
    if (offset <= 0)
        return 0;
    if (offset >= len)
        return len;
    // A byte that is not a continuation byte always starts a character; walk forward from the
    // last one before offset. A run of more than three continuation bytes holds only strays,
    // each a character of its own.
    auto continuation = [&](int32 i) { return ((unsigned char)fText[i] & 0xC0) == 0x80; };
    int32 p = offset;
    while (p > 0 && offset - p < 4 && continuation(p))
        p--;
    // Still on a continuation byte after four steps, or at the start of the text: no character
    // start covers offset, so the byte there stands alone.
    if (continuation(p))
        return offset;
    // For "é" (C3 A9) and offset 1, p is 0 and NextChar(0) is 2, past offset, so the answer is 0.
    for (int32 b = p;;) {
        int32 n = NextChar(b);
        if (n > offset)
            return b;
        if (n == offset)
            return offset;
        b = n;
    }
}

int32 BTextView::PreviousChar(int32 offset) const
{
    offset = Boundary(offset);
    if (offset <= 0)
        return 0;
    // One byte before a boundary lies inside the preceding character, and Boundary moves from
    // there to its start.
    return Boundary(offset - 1);
}

int32 BTextView::NextWord(int32 offset) const
{
    int32 len = TextLength();
    // Skips separators first, then the word, so the caret lands at a word's end. In "ab, cd"
    // offset 2 goes to 4 and then to 6.
    while (offset < len && !IsWordByte(fText[offset]))
        offset = NextChar(offset);
    while (offset < len && IsWordByte(fText[offset]))
        offset = NextChar(offset);
    return offset;
}

int32 BTextView::PreviousWord(int32 offset) const
{
    // The mirror of NextWord: it ends at a word's start. In "ab, cd" offset 4 goes back over the
    // space and comma to 2, then to 0.
    while (offset > 0 && !IsWordByte(fText[PreviousChar(offset)]))
        offset = PreviousChar(offset);
    while (offset > 0 && IsWordByte(fText[PreviousChar(offset)]))
        offset = PreviousChar(offset);
    return offset;
}

void BTextView::WordAt(int32 offset, int32 *start, int32 *end) const
{
    int32 len = TextLength();
    offset = Boundary(offset);
    // At the very end there is no character to test, so the one before decides; a double click
    // past the last letter still takes the last word.
    bool word = offset < len ? IsWordByte(fText[offset])
                             : (offset > 0 && IsWordByte(fText[PreviousChar(offset)]));
    if (!word) {
        // Outside a word: the character itself (or nothing at the very end).
        *start = offset;
        *end = NextChar(offset);
        return;
    }
    int32 s = offset, e = offset;
    while (s > 0 && IsWordByte(fText[PreviousChar(s)]))
        s = PreviousChar(s);
    while (e < len && IsWordByte(fText[e]))
        e = NextChar(e);
    *start = s;
    *end = e;
}

// --- text ------------------------------------------------------------------------------------

void BTextView::SetText(const char *text)
{
    SetText(text, text ? (int32)strlen(text) : 0);
}

void BTextView::SetText(const char *text, int32 length)
{
    // The old text goes first, so the new one may use all of fMaxBytes. Null or empty text just
    // leaves the field empty.
    if (TextLength() > 0)
        DeleteText(0, TextLength());
    if (text != nullptr && length > 0) {
        // strnlen ends the text at a NUL within length, without reading past length.
        length = FitUtf8(text, (int32)strnlen(text, length), fMaxBytes);
        if (length > 0)
            InsertText(text, length, 0);
    }
    fSelStart = fSelEnd = fAnchor = 0;
    fScrollX = 0;
    Changed();
}

void BTextView::GetText(int32 offset, int32 length, char *buffer) const
{
    if (buffer == nullptr)
        return;
    // offset is clamped first because the limit for length depends on it. Offset 10 in a 4-byte
    // text becomes 4 with length 0, and buffer gets only the NUL.
    offset = std::clamp(offset, (int32)0, TextLength());
    length = std::clamp(length, (int32)0, TextLength() - offset);
    memcpy(buffer, fText.data() + offset, length);
    buffer[length] = '\0';
}

void BTextView::InsertText(const char *text, int32 length, int32 offset)
{
    // Only the bytes change here; moving the selection and calling Changed is the caller's part.
    // offset must lie within 0 to TextLength(), since std::string::insert throws beyond the end.
    fText.insert(offset, text, length);
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
    fText.erase(fromOffset, toOffset - fromOffset);
}

void BTextView::Insert(const char *text)
{
    Insert(text, text ? (int32)strlen(text) : 0);
}

void BTextView::Insert(const char *text, int32 length)
{
    if (text == nullptr || length <= 0)
        return;
    if (fSelEnd > fSelStart)
        DeleteText(fSelStart, fSelEnd);
    fSelEnd = fSelStart;
    // Measured after the selection is gone, so its bytes count as room: with a limit of 10 and a
    // full field, replacing 4 selected bytes leaves room for 4.
    length = FitUtf8(text, length, fMaxBytes - TextLength());
    if (length > 0)
        InsertText(text, length, fSelStart);
    fSelStart = fSelEnd = fAnchor = fSelStart + length;
    Changed();
}

void BTextView::Insert(int32 offset, const char *text, int32 length)
{
    if (text == nullptr || length <= 0)
        return;
    offset = Boundary(offset);
    length = FitUtf8(text, length, fMaxBytes - TextLength());
    if (length <= 0)
        return;
    InsertText(text, length, offset);
    // The selection moves with the text after the insertion point (a caret there included).
    if (fSelStart >= offset)
        fSelStart += length;
    // The ends are tested separately, so an insertion inside the selection widens it: 3 bytes at
    // offset 3 turn 2..5 into 2..8.
    if (fSelEnd >= offset)
        fSelEnd += length;
    fAnchor = fSelStart;
    Changed();
}

void BTextView::Delete()
{
    if (fSelEnd <= fSelStart)
        return;
    DeleteText(fSelStart, fSelEnd);
    fSelEnd = fAnchor = fSelStart;
    Changed();
}

void BTextView::Delete(int32 start, int32 end)
{
    start = Boundary(start);
    // A reversed range becomes empty here and is then ignored, not swapped as Select does.
    end = Boundary(std::max(start, end));
    if (end <= start)
        return;
    DeleteText(start, end);
    // Deleting 2..5 leaves offset 1 alone, pulls 4 to 2 and moves 7 to 4.
    auto pull = [&](int32 o) { return o <= start ? o : (o >= end ? o - (end - start) : start); };
    fSelStart = pull(fSelStart);
    fSelEnd = pull(fSelEnd);
    fAnchor = fSelStart;
    Changed();
}

void BTextView::SetMaxBytes(int32 max)
{
    fMaxBytes = std::max((int32)0, max);
    if (TextLength() > fMaxBytes) {
        // The cut falls back to a character start: "aé" limited to 2 bytes keeps only "a".
        int32 cut = Boundary(fMaxBytes);
        DeleteText(cut, TextLength());
        fSelStart = std::min(fSelStart, cut);
        fSelEnd = std::min(fSelEnd, cut);
        fAnchor = fSelStart;
        Changed();
    }
}

// --- selection -------------------------------------------------------------------------------

void BTextView::Select(int32 start, int32 end)
{
    start = Boundary(start);
    end = Boundary(end);
    if (start > end)
        std::swap(start, end);
    // Selecting the same range again neither redraws nor scrolls, and leaves the anchor at
    // whichever end it was.
    if (start == fSelStart && end == fSelEnd)
        return;
    fSelStart = start;
    fSelEnd = end;
    fAnchor = start;
    ScrollToSelection();
    SetCaretShown(true);
    Invalidate(fTextRect);
}

void BTextView::SelectAll()
{
    Select(0, TextLength());
}

void BTextView::GetSelection(int32 *start, int32 *end) const
{
    if (start)
        *start = fSelStart;
    if (end)
        *end = fSelEnd;
}

// Moves the caret (extend: the end away from the anchor) and keeps it in sight.
void BTextView::MoveCaret(int32 offset, bool extend)
{
    offset = Boundary(offset);
    // The anchor stays while the other end crosses it: with anchor 5, offset 2 gives 2..5 and
    // offset 8 then gives 5..8.
    if (extend) {
        int32 anchor = fAnchor;
        fSelStart = std::min(anchor, offset);
        fSelEnd = std::max(anchor, offset);
        fAnchor = anchor;
    } else {
        fSelStart = fSelEnd = fAnchor = offset;
    }
    ScrollToOffset(offset);
    SetCaretShown(true);
    Invalidate(fTextRect);
}

void BTextView::Changed()
{
    // An edit can join stray bytes into one character. Inserting C3 before a lone A9 puts the
    // caret at 1, now inside "é", and Boundary moves it back to 0.
    fSelStart = Boundary(fSelStart);
    fSelEnd = Boundary(fSelEnd);
    int32 caret = fAnchor == fSelStart ? fSelEnd : fSelStart;
    ScrollToOffset(caret);
    SetCaretShown(true);
    Invalidate(fTextRect);
}

// --- look ------------------------------------------------------------------------------------

void BTextView::SetTextRect(BRect rect)
{
    fTextRect = rect;
    // The scroll limit depends on the rectangle's width, so it is worked out again before
    // redrawing.
    ScrollToSelection();
    Invalidate();
}

void BTextView::SetFontAndColor(const BFont *font, uint32 mode, const rgb_color *color)
{
    if (font)
        SetFont(font, mode);
    if (color)
        fTextColor = *color;
    // A new font changes the width of the text before the caret, so the old scroll position may no
    // longer show it.
    ScrollToSelection();
    Invalidate(fTextRect);
}

void BTextView::GetFontAndColor(BFont *font, rgb_color *color) const
{
    if (font)
        GetFont(font);
    if (color)
        *color = fTextColor;
}

void BTextView::MakeSelectable(bool selectable)
{
    fSelectable = selectable;
    // Collapses the selection to its end, so no hidden range is left for Copy or Delete to act on.
    if (!selectable)
        Select(fSelEnd, fSelEnd);
}

// --- geometry ----------------------------------------------------------------------------------

float BTextView::LineHeight() const
{
    font_height h;
    GetFontHeight(&h);
    return std::ceil(h.ascent + h.descent + h.leading);
}

float BTextView::TextX(int32 offset) const
{
    return fTextRect.left - fScrollX + StringWidth(fText.data(), offset);
}

int32 BTextView::OffsetAt(BPoint point) const
{
    int32 len = TextLength();
    float x = point.x - fTextRect.left + fScrollX;
    if (x <= 0)
        return 0;
    float before = 0;
    for (int32 o = 0; o < len;) {
        int32 next = NextChar(o);
        // Measures the whole prefix, as TextX does, so hits match the drawn positions. With
        // characters 8 pixels wide, x = 11 is past the first middle (4) but before the second
        // (12), giving offset 1.
        float after = StringWidth(fText.data(), next);
        if (x < (before + after) / 2)
            return o;
        before = after;
        o = next;
    }
    return len;
}

BPoint BTextView::PointAt(int32 offset, float *height) const
{
    if (height)
        *height = LineHeight();
    offset = Boundary(offset);
    return BPoint(TextX(offset), fTextRect.top);
}

void BTextView::ScrollToOffset(int32 offset)
{
    float width = std::floor(fTextRect.Width());
    // With no width there is nothing to keep in sight, and the clamp below would have no useful
    // range.
    if (width <= 0) {
        fScrollX = 0;
        return;
    }
    float x = StringWidth(fText.data(), Boundary(offset));
    float total = StringWidth(fText.data(), TextLength());
    float old = fScrollX;
    // With width 100, a caret at 250 scrolls an unscrolled field to 151, which places it at left +
    // 99. Going back to 50 then scrolls to 50 - 33 = 17.
    if (x < fScrollX)
        fScrollX = std::max(0.0f, x - std::floor(width / 3));  // some context before the caret
    else if (x > fScrollX + width - 1)
        fScrollX = x - width + 1;
    // Never scrolled further than the text needs.
    fScrollX = std::clamp(fScrollX, 0.0f, std::max(0.0f, total - width + 1));
    fScrollX = std::floor(fScrollX);
    if (fScrollX != old)
        Invalidate(fTextRect);
}

void BTextView::ScrollToSelection()
{
    // Follows the end that moves: the start when the anchor is at the other end, otherwise the
    // end.
    ScrollToOffset(fSelStart != fAnchor ? fSelStart : fSelEnd);
}

// --- drawing ---------------------------------------------------------------------------------

void BTextView::Draw(BRect)
{
    if (!fTextRect.IsValid())
        return;
    BRect clipRect = fTextRect & Bounds();
    if (!clipRect.IsValid())
        return;
    BRegion clip(clipRect);
    // Scrolled text reaches beyond the text rectangle on both sides; this clip holds it in. It is
    // removed at the end, or later drawing in this view would stay confined to it.
    ConstrainClippingRegion(&clip);

    rgb_color back = ViewColor();
    if (back != B_TRANSPARENT_COLOR) {
        SetHighColor(back);
        FillRect(fTextRect);
    }
    float lineHeight = LineHeight();
    float top = fTextRect.top;
    // Filled before the text so that the glyphs lie on top. Rectangles include their right edge,
    // hence the - 1: text from 10 to 26 fills columns 10 to 25.
    if (fSelEnd > fSelStart && fSelectable) {
        SetHighColor(IsFocus() ? kSelectionFocused : kSelectionUnfocused);
        FillRect(BRect(std::floor(TextX(fSelStart)), top, std::floor(TextX(fSelEnd)) - 1,
                       top + lineHeight - 1));
    }
    font_height fh;
    GetFontHeight(&fh);
    SetHighColor(fTextColor);
    SetLowColor(back);
    DrawString(fText.data(), TextLength(), BPoint(fTextRect.left - fScrollX, top + std::ceil(fh.ascent)));
    // The caret stands only for an empty selection in an editable field; equal left and right
    // edges make it one pixel wide.
    if (IsFocus() && fCaretShown && fSelStart == fSelEnd && fEditable) {
        float x = std::floor(TextX(fSelEnd));
        SetHighColor(fTextColor);
        FillRect(BRect(x, top, x, top + lineHeight - 1));
    }
    ConstrainClippingRegion(nullptr);
}
