#pragma once
// BTextView: a single-line editable text field (the status bar's fields, the file panel's name and
// path fields).
//
// The text is UTF-8; every offset the class answers lies on a character boundary, and offsets
// given to it are moved back to the boundary at or before them. Line breaks typed or pasted are
// kept as bytes but the field shows one line. When the text is wider than the text rectangle the
// field scrolls horizontally to keep the caret in sight.
//
// Default editing (KeyDown): printable text replaces the selection; Left/Right step a character
// (a word with Control), Home/End go to the ends; Shift with any of these extends the selection;
// Backspace and Delete remove the selection or one character (a word with Control). Tab, Enter
// and Escape are not inserted: the default passes them on to the parent view. Command (Alt) keys
// are left to the window's shortcuts; the window's B_CUT, B_COPY, B_PASTE and B_SELECT_ALL reach
// the field while it has the focus (MessageReceived), and so do Control-X/C/V/A typed into it.
//
// Mouse: a click puts the caret, a drag selects, Shift-click extends, a double click selects a
// word. The caret blinks while the field has the focus.
//
// Threads: a field is used by its window's thread, or a thread holding the window's lock. The
// blink timer posts to the window, never calls it.

#include <memory>
#include <string>

#include "kit/interface/View.h"

class BClipboard;
class BMessageRunner;

class BTextView : public BView {
public:
    // textRect is in the view's coordinates.
    BTextView(BRect frame, const char *name, BRect textRect, uint32 resizingMode, uint32 flags);
    BTextView(BRect frame, const char *name, BRect textRect, const BFont *font,
              const rgb_color *color, uint32 resizingMode, uint32 flags);
    virtual ~BTextView();

    // --- text ---
    void SetText(const char *text);
    void SetText(const char *text, int32 length);
    const char *Text() const { return fText.c_str(); }
    int32 TextLength() const { return (int32)fText.size(); }
    // Copies at most length bytes from offset into buffer and ends them with a NUL (buffer holds
    // length + 1 bytes).
    void GetText(int32 offset, int32 length, char *buffer) const;
    // At the selection's start, replacing the selection; or at offset, selection unchanged
    // except that it moves with the text after it.
    void Insert(const char *text);
    void Insert(const char *text, int32 length);
    void Insert(int32 offset, const char *text, int32 length);
    // The selection, or the bytes from start to end.
    void Delete();
    void Delete(int32 start, int32 end);
    // Longest text the field takes, in bytes (default: no limit).
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const { return fMaxBytes; }

    // --- selection ---
    void Select(int32 start, int32 end);
    void SelectAll();
    void GetSelection(int32 *start, int32 *end) const;

    // --- look ---
    void SetTextRect(BRect rect);
    BRect TextRect() const { return fTextRect; }
    // The attributes named by mode from font (when not null), and the text colour (when not null).
    void SetFontAndColor(const BFont *font, uint32 mode = B_FONT_ALL, const rgb_color *color = nullptr);
    void GetFontAndColor(BFont *font, rgb_color *color) const;
    void MakeEditable(bool editable = true) { fEditable = editable; }
    bool IsEditable() const { return fEditable; }
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const { return fSelectable; }
    // Horizontal scroll of the text, in pixels (0: the text starts at the text rectangle's left).
    float ScrollOffset() const { return fScrollX; }

    // --- clipboard ---
    void Cut(BClipboard *clipboard);
    void Copy(BClipboard *clipboard);
    void Paste(BClipboard *clipboard);

    // --- geometry ---
    // The character boundary nearest to point (view coordinates).
    int32 OffsetAt(BPoint point) const;
    // Where the caret would stand before offset: the top of the line, in view coordinates;
    // height, when not null, gets the line height.
    BPoint PointAt(int32 offset, float *height = nullptr) const;
    void ScrollToOffset(int32 offset);
    void ScrollToSelection();
    float LineHeight() const;

    // --- hooks ---
    void Draw(BRect updateRect) override;
    void KeyDown(const char *bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage *dragMessage) override;
    void MessageReceived(BMessage *message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void FrameResized(float newWidth, float newHeight) override;

    // Every change of the text goes through these two.
    virtual void InsertText(const char *text, int32 length, int32 offset);
    virtual void DeleteText(int32 fromOffset, int32 toOffset);

    static constexpr bigtime_t kBlinkInterval = 500000;

private:
    int32 Boundary(int32 offset) const;
    int32 NextChar(int32 offset) const;
    int32 PreviousChar(int32 offset) const;
    int32 NextWord(int32 offset) const;
    int32 PreviousWord(int32 offset) const;
    void WordAt(int32 offset, int32 *start, int32 *end) const;
    void MoveCaret(int32 offset, bool extend);
    void Changed();
    void SetCaretShown(bool shown);
    void StartBlink();
    void StopBlink();
    float TextX(int32 offset) const;
    uint32 CurrentModifiers() const;

    std::string fText;
    int32 fSelStart = 0;
    int32 fSelEnd = 0;
    int32 fAnchor = 0;          // the fixed end while a selection is extended
    int32 fMaxBytes = INT32_MAX;
    BRect fTextRect;
    rgb_color fTextColor{0, 0, 0, 255};
    bool fEditable = true;
    bool fSelectable = true;
    float fScrollX = 0;

    bool fCaretShown = false;
    bool fTracking = false;
    bool fWordTracking = false;
    int32 fWordAnchorStart = 0;
    int32 fWordAnchorEnd = 0;
    std::unique_ptr<BMessageRunner> fBlink;
};
