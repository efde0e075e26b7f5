#pragma once
// StatusView: the status bar under a document window's editing view, and STextView, its small
// editable fields: the cursor's column and line, the search text, the replacement text and the
// message line.
//
// Threads. The bar and its fields live in their window's thread and are touched only there, with
// the window locked. Other threads report through DoMsg (document/DoMsg.h), which posts
// MSG_STATUS_TEXT to the window; the window's handler calls ShowMsg.
//
// Ownership. The bar owns its five fields as child views. The window detaches the message field
// and attaches it again when the message row is hidden or shown; while detached the bar still
// owns it and deletes it.

#include "kit/interface/TextView.h"
#include "kit/interface/View.h"
#include "kit/support/SupportDefs.h"

class BFont;
class StatusView;

// The name of the window's editing view, which MyNav gives the focus back to.
inline constexpr const char *EDIT_VIEW_NAME = "ONDLE:BMView";

// The bar's colours.
inline constexpr rgb_color STATUS_BAR_GREY = {152, 152, 152, 255};  // bar and field borders
inline constexpr rgb_color STATUS_FIELD = {219, 219, 219, 255};     // an unfocused field
inline constexpr rgb_color STATUS_FOCUSED = {255, 255, 255, 255};   // the focused field
inline constexpr rgb_color STATUS_FOCUS_FRAME = {0, 0, 229, 255};   // its frame

class STextView : public BTextView {
public:
    // A field with frame and text rectangle equal to frame, B_WILL_DRAW | B_NAVIGABLE, the
    // application's plain font, background (219, 219, 219); Enter posts command (0: nothing).
    STextView(BRect frame, const char *name, uint32 resizingMode, int32 command);
    ~STextView() override;

    void Draw(BRect update) override;
    // Tab / Shift-Tab move along the ring of fields, Escape returns the keyboard to the text,
    // Enter posts command with "Data" = the whole text, F3 posts CMD_FIND_FORWARD, other
    // function keys are ignored; everything else edits the text.
    void KeyDown(const char *bytes, int32 numBytes) override;
    void MakeFocus(bool focused = true) override;

    int32 Command() const { return fCommand; }

private:
    int32 fCommand;
};

class StatusView : public BView {
public:
    // Builds the bar for frame F and its five fields (see StatusView.cpp); the message field
    // starts with the local date and time.
    StatusView(BRect frame, const char *name);
    ~StatusView() override;

    void Draw(BRect update) override;

    // Shows x in the column field and y + 1 in the line field; a field is rewritten only when
    // its value differs from the one last shown.
    void SetPos(int32 x, int32 y);
    // Replace the text of the search, replace or message field; null changes nothing.
    void SetSearch(const char *text);
    void SetReplace(const char *text);
    void ShowMsg(const char *text);
    // The message field's text, as the user reads it.
    const char *MessageText() const { return message->Text(); }
    // Moves the keyboard focus: from null to the window's editing view (EDIT_VIEW_NAME); otherwise one step along
    // the ring column, line, search, replace (+1 when direction > 0, else -1), selecting all of
    // the reached field's text. A field outside the ring counts as the column field.
    void MyNav(STextView *from, int32 direction);

    // The field frames, computed in the constructor.
    BRect xFrame, yFrame, searchFrame, replaceFrame, messageFrame;

    STextView *xPos;      // "XPos", Enter posts MSG_COLUMN_ENTERED
    STextView *yPos;      // "YPos", Enter posts MSG_LINE_ENTERED
    STextView *search;    // "Search", Enter posts CMD_FIND_FORWARD
    STextView *replace;   // "Replace", Enter posts CMD_REPLACE
    STextView *message;   // "Message", Enter posts nothing
    int32 shownX;         // column last shown; -1 when made
    int32 shownY;         // line last shown (0-based); -1 when made
};

// The message field's first text: the local date and time in ctime's form without its line feed.
void StatusDate(char *out, size_t size);
