// The window form of BAlert: layout, drawing, keys and clicks.

#include "kit/interface/AlertWindow.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Screen.h"
#include "kit/interface/View.h"

namespace kit_private {

namespace {

// Sent by the Alt shortcuts to the window's own MessageReceived, with the button's index in
// "which".
const uint32 kChoose = '_ACH';

const rgb_color kBack = {232, 232, 232, 255};
const rgb_color kStripe = {208, 208, 208, 255};
const rgb_color kButton = {244, 244, 244, 255};
const rgb_color kButtonPressed = {200, 200, 200, 255};
const rgb_color kEdge = {152, 152, 152, 255};
const rgb_color kFocus = {0, 0, 229, 255};

const float kIconColumn = 56;
const float kMargin = 12;
const float kButtonHeight = 24;
const float kButtonGap = 10;
const float kUsualButtonWidth = 75;
const float kTextWidth = 320;

// Guards gShowing, which holds the alert that last called Show, or null once that one is answered
// or destroyed. gShown is notified when it is set.
std::mutex gShowingLock;
std::condition_variable gShown;
AlertWindow *gShowing = nullptr;

// Breaks text into lines no wider than width: at line feeds, then between words.
std::vector<std::string> Wrap(const std::string &text, float width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // With <= an empty text still runs one round and gives one empty line, so the result is never
    // empty.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos
                                                                        : end - start);
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            // A word keeps the space after it, so joining words needs no separator. A single word
            // wider than width is not split and gets a line to itself.
            size_t space = para.find(' ', i);
            std::string word = para.substr(i, space == std::string::npos ? std::string::npos
                                                                          : space - i + 1);
            if (!line.empty() && be_plain_font->StringWidth((line + word).c_str()) > width) {
                lines.push_back(line);
                line.clear();
            }
            line += word;
            i = space == std::string::npos ? para.size() : space + 1;
        }
        // Trailing spaces are not shown; an empty paragraph is an empty line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        // Text ending in a line feed gets no extra line: "a\n" gives one line, while "a\n\nb"
        // gives three, the middle one empty.
        if (!(end == std::string::npos && para.empty() && !lines.empty()))
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The first answer stands and later ones are dropped. Choose and the window's destructor both call
// this, so the destructor's fallback cannot overwrite the user's choice. value is set before done
// under one lock, so a waiter that sees done reads the final value.
void AlertAnswer::Give(int32 v)
{
    std::lock_guard<std::mutex> hold(lock);
    if (done)
        return;
    value = v;
    done = true;
    answered.notify_all();
}

// True once an answer is there, false when timeout microseconds pass first. The predicate is
// tested before sleeping, so an answer given before the call is not missed, and a spurious wake-up
// does not end the wait.
bool AlertAnswer::WaitFor(bigtime_t timeout)
{
    std::unique_lock<std::mutex> hold(lock);
    return answered.wait_for(hold, std::chrono::microseconds(timeout), [&] { return done; });
}

// --- the view --------------------------------------------------------------------------------

class AlertView : public BView {
public:
    // Copies what it needs from the alert, so drawing and keys do not go back to it. Layout must
    // run before the first draw, click or key, because it fills fButtons and fLineHeight.
    AlertView(BRect frame, const BAlert &alert)
        : BView(frame, "alert", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE),
          fType(alert.Type()),
          fDefault(alert.DefaultButton())
    {
        SetViewColor(kBack);
        SetFont(be_plain_font);
        fLines = Wrap(alert.Text(), kTextWidth);
        for (int32 i = 0; i < alert.CountButtons(); i++) {
            fLabels.emplace_back(alert.ButtonLabel(i));
            fKeys.push_back(alert.Shortcut(i));
        }
        fFocused = fDefault;
    }

    // Lays out the buttons for the view's width and answers the height the view needs.
    float Layout(button_width mode)
    {
        float widest = 0;
        for (const std::string &label : fLabels)
            widest = std::max(widest, std::ceil(StringWidth(label.c_str())) + 24);
        std::vector<float> widths;
        for (const std::string &label : fLabels) {
            // 24 is the room beside the label, both sides together. A label 31 wide asks for 55
            // and gets 75 with B_WIDTH_AS_USUAL, while B_WIDTH_FROM_LABEL keeps 55.
            float w = std::ceil(StringWidth(label.c_str())) + 24;
            if (mode == B_WIDTH_AS_USUAL)
                w = std::max(w, kUsualButtonWidth);
            else if (mode == B_WIDTH_FROM_WIDEST)
                w = std::max(widest, kUsualButtonWidth);
            widths.push_back(w);
        }
        font_height fh;
        GetFontHeight(&fh);
        fLineHeight = std::ceil(fh.ascent + fh.descent + fh.leading) + 2;
        // At least 40 high, so the 32-pixel icon fits beside a short text. That minimum puts the
        // buttons at 64 and makes the view 100 high.
        float textHeight = std::max(40.0f, fLineHeight * (float)fLines.size());
        float top = kMargin + textHeight + kMargin;
        // Frames include both edge pixels, hence the + 1 and - 1. In a view 388 wide, right starts
        // at 387 - 12 = 375; two buttons 75 wide get x 301 to 375 and, after a gap of 10, 216 to
        // 290.
        float right = Bounds().right - kMargin;
        fButtons.assign(fLabels.size(), BRect());
        for (int32 i = (int32)fLabels.size() - 1; i >= 0; i--) {
            fButtons[i] = BRect(right - widths[i] + 1, top, right, top + kButtonHeight - 1);
            right -= widths[i] + kButtonGap;
        }
        return top + kButtonHeight + kMargin;
    }

    float ButtonsWidth() const
    {
        float w = 0;
        for (const BRect &r : fButtons)
            w += r.Width() + 1 + kButtonGap;
        return w;
    }

    BRect ButtonFrame(int32 i) const { return fButtons[i]; }

    void Draw(BRect) override
    {
        BRect b = Bounds();
        SetHighColor(kStripe);
        FillRect(BRect(0, 0, kIconColumn - 12, b.bottom));
        DrawIcon(BRect(14, kMargin, 14 + 31, kMargin + 31));
        SetHighColor(0, 0, 0);
        SetLowColor(kBack);
        font_height fh;
        GetFontHeight(&fh);
        float y = kMargin + std::ceil(fh.ascent);
        for (const std::string &line : fLines) {
            DrawString(line.c_str(), BPoint(kIconColumn, y));
            y += fLineHeight;
        }
        for (int32 i = 0; i < (int32)fButtons.size(); i++)
            DrawButton(i);
    }

    void DrawIcon(BRect r)
    {
        rgb_color colour;
        const char *glyph;
        switch (fType) {
        case B_WARNING_ALERT: colour = make_color(224, 160, 0); glyph = "!"; break;
        case B_STOP_ALERT: colour = make_color(200, 40, 40); glyph = "\xC3\x97"; break;  // ×
        case B_IDEA_ALERT: colour = make_color(230, 200, 40); glyph = "?"; break;
        case B_EMPTY_ALERT: return;
        default: colour = make_color(64, 104, 184); glyph = "i"; break;
        }
        SetHighColor(colour);
        FillRect(r);
        SetHighColor(255, 255, 255);
        BFont big(be_bold_font);
        big.SetSize(22);
        SetFont(&big);
        float w = StringWidth(glyph);
        DrawString(glyph, BPoint(std::floor((r.left + r.right + 1 - w) / 2), r.bottom - 7));
        // DrawButton measures and draws with the view's current font, so the plain one must be
        // back before the buttons are drawn.
        SetFont(be_plain_font);
    }

    void DrawButton(int32 i)
    {
        BRect r = fButtons[i];
        SetHighColor(i == fPressed && fInside ? kButtonPressed : kButton);
        FillRect(r);
        SetHighColor(i == fFocused ? kFocus : kEdge);
        StrokeRect(r);
        if (i == fFocused)
            StrokeRect(r.InsetByCopy(1, 1));
        SetHighColor(0, 0, 0);
        SetLowColor(kButton);
        font_height fh;
        GetFontHeight(&fh);
        float w = StringWidth(fLabels[i].c_str());
        float base = std::floor(r.top + (r.Height() + 1 - std::ceil(fh.ascent + fh.descent)) / 2 +
                                std::ceil(fh.ascent));
        DrawString(fLabels[i].c_str(), BPoint(std::floor((r.left + r.right + 1 - w) / 2), base));
    }

    int32 ButtonAt(BPoint p) const
    {
        for (int32 i = 0; i < (int32)fButtons.size(); i++) {
            if (fButtons[i].Contains(p))
                return i;
        }
        return -1;
    }

    void MouseDown(BPoint where) override
    {
        // Only remembers the button; the choice is made in MouseUp, so dragging off before
        // releasing cancels it.
        fPressed = ButtonAt(where);
        fInside = fPressed >= 0;
        if (fPressed >= 0)
            Invalidate(fButtons[fPressed]);
    }

    void MouseMoved(BPoint where, uint32, const BMessage *) override
    {
        if (fPressed < 0)
            return;
        bool inside = fButtons[fPressed].Contains(where);
        if (inside != fInside) {
            fInside = inside;
            Invalidate(fButtons[fPressed]);
        }
    }

    void MouseUp(BPoint where) override
    {
        int32 pressed = fPressed;
        fPressed = -1;
        if (pressed >= 0 && fButtons[pressed].Contains(where))
            Choose(pressed);
        else if (pressed >= 0)
            Invalidate(fButtons[pressed]);
    }

    void KeyDown(const char *bytes, int32 numBytes) override
    {
        if (numBytes <= 0)
            return;
        char c = bytes[0];
        int32 count = (int32)fButtons.size();
        // Shortcuts come before the built-in keys, so a button whose shortcut is B_ESCAPE or
        // B_SPACE is chosen right here. 0 means no shortcut, and letters match in either case.
        for (int32 i = 0; i < count; i++) {
            if (fKeys[i] != 0 && (fKeys[i] == c || tolower((unsigned char)fKeys[i]) == tolower((unsigned char)c))) {
                Choose(i);
                return;
            }
        }
        switch (c) {
        case B_ENTER:
        case B_SPACE:
            // The focus starts on the default button and moves with the arrows and Tab, so Enter
            // chooses the default only until the user moves it.
            Choose(fFocused >= 0 ? fFocused : fDefault);
            return;
        case B_ESCAPE:
            // Takes the same way as the close box: QuitRequested picks the cancel button, or
            // ignores the request when there is none.
            if (AlertWindow *w = dynamic_cast<AlertWindow *>(Window()))
                w->PostMessage(B_QUIT_REQUESTED);
            return;
        case B_LEFT_ARROW:
        case B_RIGHT_ARROW:
        case B_TAB:
            if (count > 0) {
                int32 step = c == B_LEFT_ARROW ? -1 : 1;
                // Adding count keeps the sum from going negative, as % would then give a negative
                // index: from button 0 of 3, left gives (0 - 1 + 3) % 3 = 2.
                fFocused = ((fFocused < 0 ? fDefault : fFocused) + step + count) % count;
                Invalidate();
            }
            return;
        default:
            return;
        }
    }

    void Choose(int32 index)
    {
        if (AlertWindow *w = dynamic_cast<AlertWindow *>(Window()))
            w->Choose(index);
    }

private:
    alert_type fType;
    int32 fDefault;
    int32 fFocused;
    std::vector<std::string> fLines;
    std::vector<std::string> fLabels;
    std::vector<char> fKeys;
    std::vector<BRect> fButtons;
    float fLineHeight = 16;
    // The button held down by the mouse, or -1; fInside tells whether the pointer is still over
    // it.
    int32 fPressed = -1;
    bool fInside = false;
};

// --- the window ------------------------------------------------------------------------------

AlertWindow::AlertWindow(const BAlert &alert, BWindow *parent, std::shared_ptr<AlertAnswer> answer)
    : BWindow(BRect(0, 0, 99, 99), alert.Title(), B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fAnswer(std::move(answer)),
      fCancel(alert.CancelButton())
{
    // Starts at 56 + 320 + 12 = 388. The first Layout runs only to learn the button widths; a
    // wider row of buttons widens the view, and the second Layout places them from the final right
    // edge and gives the height.
    float width = kIconColumn + kTextWidth + kMargin;
    fView = new AlertView(BRect(0, 0, width - 1, 99), alert);
    fView->Layout(alert.ButtonWidth());
    // Wide enough for the buttons too.
    width = std::max(width, fView->ButtonsWidth() + kIconColumn + kMargin);
    fView->ResizeTo(width - 1, 99);
    float height = fView->Layout(alert.ButtonWidth());
    fView->ResizeTo(width - 1, height - 1);
    ResizeTo(width - 1, height - 1);
    AddChild(fView);
    fView->MakeFocus(true);

    // Centred on the parent window, or on the screen.
    BRect around = parent ? parent->Frame() : BScreen().Frame();
    if (!around.IsValid())
        around = BRect(0, 0, 1023, 767);
    float x = std::floor((around.left + around.right - width) / 2);
    float y = std::floor((around.top + around.bottom - height) / 2);
    BRect screen = BScreen().Frame();
    if (screen.IsValid()) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. A window larger than the screen then sits at its left or top edge.
        x = std::clamp(x, screen.left, std::max(screen.left, screen.right - width + 1));
        y = std::clamp(y, screen.top, std::max(screen.top, screen.bottom - height + 1));
    }
    MoveTo(x, y);

    // Alt with a button's first letter chooses it (the first button that has the letter).
    for (int32 i = 0; i < alert.CountButtons(); i++) {
        const char *label = alert.ButtonLabel(i);
        unsigned char first = (unsigned char)label[0];
        // An empty label has no letter, and a byte from 0x80 up is only part of a UTF-8 character.
        if (first == 0 || first >= 0x80)
            continue;
        uint32 key = (uint32)tolower(first);
        if (HasShortcut(key, 0))
            continue;
        BMessage *choose = new BMessage(kChoose);
        choose->AddInt32("which", i);
        AddShortcut(key, 0, choose);
    }
}

void AlertWindow::Show()
{
    BWindow::Show();
    std::lock_guard<std::mutex> hold(gShowingLock);
    if (!fChosen) {
        gShowing = this;
        gShown.notify_all();
    }
}

BRect AlertWindow::ButtonFrame(int32 index) const
{
    // index is not checked; it must be a button of the alert.
    return fView->ButtonFrame(index);
}

AlertWindow::~AlertWindow()
{
    {
        std::lock_guard<std::mutex> hold(gShowingLock);
        // An alert shown later may have taken the place, so only this window's own entry is
        // cleared.
        if (gShowing == this)
            gShowing = nullptr;
    }
    // A window that goes without an answer (the program ends) answers its cancel button.
    fAnswer->Give(fCancel >= 0 ? fCancel : 0);
}

bool AlertWindow::QuitRequested()
{
    // The close box and Escape answer the cancel button; without one, the close box does nothing.
    if (fCancel >= 0)
        Choose(fCancel);
    // False either way: Choose has already called Quit itself, and without a cancel button the
    // window must stay open.
    return false;
}

void AlertWindow::MessageReceived(BMessage *message)
{
    if (message->what == kChoose) {
        int32 which = 0;
        if (message->FindInt32("which", &which) == B_OK)
            Choose(which);
        return;
    }
    BWindow::MessageReceived(message);
}

void AlertWindow::Choose(int32 index)
{
    // Clicks, keys, shortcuts and the close box all end here; whatever arrives after the first
    // choice is ignored.
    if (fChosen)
        return;
    fChosen = true;
    {
        // No longer findable before the answer wakes anyone who might look for the next alert.
        std::lock_guard<std::mutex> hold(gShowingLock);
        if (gShowing == this)
            gShowing = nullptr;
    }
    // Given before Quit, because the destructor gives an answer too and the first one stands. The
    // waiting thread may go on from here while this window is still closing; it reads the shared
    // AlertAnswer, not the window.
    fAnswer->Give(index);
    Quit();
}

AlertWindow *showing_alert_window()
{
    std::lock_guard<std::mutex> hold(gShowingLock);
    return gShowing;
}

AlertWindow *wait_for_alert_window(bigtime_t timeout)
{
    std::unique_lock<std::mutex> hold(gShowingLock);
    // Returns at once when an alert is already showing; when none appears in time, gShowing is
    // still null and so is the result.
    gShown.wait_for(hold, std::chrono::microseconds(timeout), [] { return gShowing != nullptr; });
    return gShowing;
}

}  // namespace kit_private
