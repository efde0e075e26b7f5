// The file panel's views: buttons, check box, fields and the list of entries.

#include "kit/interface/FilePanelViews.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/interface/FilePanelWindow.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"

namespace kit_private {

namespace {

const rgb_color kBack = {232, 232, 232, 255};
const rgb_color kEdge = {152, 152, 152, 255};
const rgb_color kFocus = {0, 0, 229, 255};
const rgb_color kButton = {244, 244, 244, 255};
const rgb_color kButtonPressed = {200, 200, 200, 255};
const rgb_color kListBack = {255, 255, 255, 255};
const rgb_color kSelected = {64, 104, 184, 255};
const rgb_color kSelectedUnfocused = {190, 200, 220, 255};
const rgb_color kFolderGlyph = {96, 128, 192, 255};
const rgb_color kFileGlyph = {150, 150, 150, 255};

const bigtime_t kTypeAheadPause = 1000000;

float Baseline(BView *view, BRect r)
{
    font_height fh;
    view->GetFontHeight(&fh);
    return std::floor(r.top + (r.Height() + 1 - std::ceil(fh.ascent + fh.descent)) / 2 +
                      std::ceil(fh.ascent));
}

uint32 ModifiersOf(BView *view)
{
    int32 mods = 0;
    if (BLooper *looper = view->Looper()) {
        if (BMessage *current = looper->CurrentMessage())
            current->FindInt32("modifiers", &mods);
    }
    return (uint32)mods;
}

}  // namespace

// --- PanelButton -----------------------------------------------------------------------------

PanelButton::PanelButton(BRect frame, const char *name, const char *label, uint32 what,
                         uint32 resizing)
    : BView(frame, name, resizing, B_WILL_DRAW), fLabel(label), fWhat(what)
{
    SetViewColor(kBack);
}

void PanelButton::SetLabel(const char *label)
{
    fLabel = label ? label : "";
    Invalidate();
}

void PanelButton::SetDefault(bool isDefault)
{
    fDefault = isDefault;
    Invalidate();
}

void PanelButton::Draw(BRect)
{
    BRect r = Bounds();
    SetHighColor(fPressed && fInside ? kButtonPressed : kButton);
    FillRect(r);
    SetHighColor(fDefault ? kFocus : kEdge);
    StrokeRect(r);
    if (fDefault)
        StrokeRect(r.InsetByCopy(1, 1));
    SetHighColor(0, 0, 0);
    SetLowColor(kButton);
    float w = StringWidth(fLabel.c_str());
    DrawString(fLabel.c_str(), BPoint(std::floor((r.Width() + 1 - w) / 2), Baseline(this, r)));
}

void PanelButton::MouseDown(BPoint)
{
    fPressed = fInside = true;
    Invalidate();
}

void PanelButton::MouseMoved(BPoint where, uint32, const BMessage *)
{
    if (!fPressed)
        return;
    bool inside = Bounds().Contains(where);
    if (inside != fInside) {
        fInside = inside;
        Invalidate();
    }
}

void PanelButton::MouseUp(BPoint where)
{
    bool chosen = fPressed && Bounds().Contains(where);
    fPressed = fInside = false;
    Invalidate();
    if (chosen && Window())
        Window()->PostMessage(fWhat);
}

// --- PanelCheck ------------------------------------------------------------------------------

PanelCheck::PanelCheck(BRect frame, const char *name, const char *label, uint32 what,
                       uint32 resizing)
    : BView(frame, name, resizing, B_WILL_DRAW), fLabel(label), fWhat(what)
{
    SetViewColor(kBack);
}

void PanelCheck::SetValue(bool value)
{
    fValue = value;
    Invalidate();
}

void PanelCheck::Draw(BRect)
{
    BRect b = Bounds();
    float top = std::floor((b.Height() + 1 - 12) / 2);
    BRect box(0, top, 11, top + 11);
    SetHighColor(kListBack);
    FillRect(box);
    SetHighColor(kEdge);
    StrokeRect(box);
    if (fValue) {
        SetHighColor(0, 0, 0);
        FillRect(box.InsetByCopy(3, 3));
    }
    SetHighColor(0, 0, 0);
    SetLowColor(kBack);
    DrawString(fLabel.c_str(), BPoint(18, Baseline(this, b)));
}

void PanelCheck::MouseDown(BPoint)
{
    SetValue(!fValue);
    if (Window())
        Window()->PostMessage(fWhat);
}

// --- PanelField ------------------------------------------------------------------------------

PanelField::PanelField(BRect frame, const char *name, uint32 enterWhat, uint32 resizing)
    : BTextView(frame, name, BRect(4, 4, frame.Width() - 4, frame.Height() - 3), resizing,
                B_WILL_DRAW | B_NAVIGABLE),
      fEnterWhat(enterWhat)
{
    SetViewColor(255, 255, 255);
}

void PanelField::KeyDown(const char *bytes, int32 numBytes)
{
    FilePanelWindow *window = dynamic_cast<FilePanelWindow *>(Window());
    switch (numBytes > 0 ? bytes[0] : 0) {
    case B_ENTER:
        if (window)
            window->PostMessage(fEnterWhat);
        return;
    case B_ESCAPE:
        if (window)
            window->Cancel();
        return;
    case B_TAB:
        if (window && fEnterWhat == PANEL_PATH_ENTERED && !(ModifiersOf(this) & B_SHIFT_KEY))
            window->CompletePath();
        return;
    default:
        BTextView::KeyDown(bytes, numBytes);
    }
}

void PanelField::MakeFocus(bool focus)
{
    BTextView::MakeFocus(focus);
    Invalidate();
}

void PanelField::Draw(BRect update)
{
    BRect b = Bounds();
    SetHighColor(255, 255, 255);
    FillRect(b);
    SetHighColor(IsFocus() ? kFocus : kEdge);
    StrokeRect(b);
    BTextView::Draw(update);
}

void PanelField::FrameResized(float width, float height)
{
    SetTextRect(BRect(4, 4, width - 4, height - 3));
    BTextView::FrameResized(width, height);
}

// --- PanelBar --------------------------------------------------------------------------------

PanelBar::PanelBar(BRect frame, PanelList *list)
    : BScrollBar(frame, "scroll", list, 0, 0, B_VERTICAL), fList(list)
{
    SetResizingMode(B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM);
}

void PanelBar::ValueChanged(float)
{
    fList->Invalidate();
}

// --- PanelList -------------------------------------------------------------------------------

PanelList::PanelList(BRect frame, FilePanelWindow *window, bool multiple)
    : BView(frame, "entries", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE),
      fWindow(window),
      fMultiple(multiple)
{
    SetViewColor(kListBack);
    font_height fh;
    be_plain_font->GetHeight(&fh);
    fRowHeight = std::ceil(fh.ascent + fh.descent) + 4;
}

int32 PanelList::CountRows() const
{
    return (int32)fWindow->fEntries.size();
}

float PanelList::Scroll() const
{
    return fBar ? fBar->Value() : 0;
}

void PanelList::Reload()
{
    fSelected.assign(CountRows(), false);
    fCurrent = fAnchor = -1;
    fTyped.clear();
    UpdateBar();
    if (fBar)
        fBar->SetValue(0);
    Invalidate();
}

void PanelList::UpdateBar()
{
    if (fBar == nullptr)
        return;
    float visible = Bounds().Height() + 1;
    float content = CountRows() * fRowHeight;
    fBar->SetRange(0, std::max(0.0f, content - visible));
    fBar->SetSteps(fRowHeight, std::max(fRowHeight, visible - fRowHeight));
    fBar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1);
}

bool PanelList::IsSelected(int32 row) const
{
    return row >= 0 && row < (int32)fSelected.size() && fSelected[row];
}

std::vector<int32> PanelList::Selection() const
{
    std::vector<int32> rows;
    for (int32 i = 0; i < (int32)fSelected.size(); i++) {
        if (fSelected[i])
            rows.push_back(i);
    }
    return rows;
}

void PanelList::Select(int32 row, bool extend, bool toggle)
{
    if (row < 0 || row >= CountRows())
        return;
    if (!fMultiple)
        extend = toggle = false;
    if (toggle) {
        fSelected[row] = !fSelected[row];
        fAnchor = row;
    } else if (extend && fAnchor >= 0) {
        std::fill(fSelected.begin(), fSelected.end(), false);
        for (int32 i = std::min(fAnchor, row); i <= std::max(fAnchor, row); i++)
            fSelected[i] = true;
    } else {
        std::fill(fSelected.begin(), fSelected.end(), false);
        fSelected[row] = true;
        fAnchor = row;
    }
    fCurrent = row;
    ScrollToRow(row);
    Invalidate();
    fWindow->SelectionChanged();
}

void PanelList::SelectAll()
{
    if (!fMultiple || CountRows() == 0)
        return;
    std::fill(fSelected.begin(), fSelected.end(), true);
    Invalidate();
    fWindow->SelectionChanged();
}

int32 PanelList::RowAt(BPoint point) const
{
    if (point.y < 0)
        return -1;
    int32 row = (int32)std::floor((point.y + Scroll()) / fRowHeight);
    return row < CountRows() ? row : -1;
}

void PanelList::ScrollToRow(int32 row)
{
    if (fBar == nullptr || row < 0)
        return;
    float top = row * fRowHeight, visible = Bounds().Height() + 1;
    if (top < Scroll())
        fBar->SetValue(top);
    else if (top + fRowHeight > Scroll() + visible)
        fBar->SetValue(top + fRowHeight - visible);
}

void PanelList::Draw(BRect update)
{
    const std::vector<PanelEntry> &entries = fWindow->fEntries;
    BRect b = Bounds();
    SetHighColor(kListBack);
    FillRect(update);
    float scroll = Scroll();
    int32 first = std::max(0, (int32)std::floor((update.top + scroll) / fRowHeight));
    for (int32 i = first; i < CountRows(); i++) {
        float top = i * fRowHeight - scroll;
        if (top > update.bottom)
            break;
        BRect row(0, top, b.right, top + fRowHeight - 1);
        bool selected = IsSelected(i);
        if (selected) {
            SetHighColor(IsFocus() ? kSelected : kSelectedUnfocused);
            FillRect(row);
        }
        const PanelEntry &e = entries[i];
        // A small glyph: a filled tab for folders, an outline for the rest.
        BRect glyph(6, top + 3, 17, top + fRowHeight - 4);
        if (e.folder) {
            SetHighColor(kFolderGlyph);
            FillRect(glyph);
        } else {
            SetHighColor(kFileGlyph);
            StrokeRect(glyph.InsetByCopy(1, 0));
        }
        rgb_color ink = selected && IsFocus() ? make_color(255, 255, 255)
                        : e.broken           ? make_color(150, 150, 150)
                                             : make_color(0, 0, 0);
        SetHighColor(ink);
        SetLowColor(selected ? kSelected : kListBack);
        std::string label = e.name;
        if (e.folder)
            label += "/";
        if (e.broken)
            label += "  (broken link)";
        else if (e.link)
            label += "  \xE2\x86\x92";  // an arrow marks links
        DrawString(label.c_str(), BPoint(24, Baseline(this, row)));
    }
    if (IsFocus()) {
        SetHighColor(kFocus);
        StrokeRect(b);
    }
}

void PanelList::MouseDown(BPoint where)
{
    if (!IsFocus())
        MakeFocus(true);
    int32 row = RowAt(where);
    if (row < 0)
        return;
    int32 clicks = 1;
    if (BMessage *current = Looper() ? Looper()->CurrentMessage() : nullptr)
        current->FindInt32("clicks", &clicks);
    uint32 mods = ModifiersOf(this);
    if (clicks >= 2 && IsSelected(row)) {
        fWindow->OpenEntry(row);
        return;
    }
    Select(row, (mods & B_SHIFT_KEY) != 0, (mods & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0);
}

void PanelList::KeyDown(const char *bytes, int32 numBytes)
{
    if (numBytes <= 0)
        return;
    uint32 mods = ModifiersOf(this);
    bool shift = (mods & B_SHIFT_KEY) != 0;
    int32 rows = CountRows();
    int32 page = std::max(1, (int32)((Bounds().Height() + 1) / fRowHeight) - 1);
    int32 raw = 0;
    if (BMessage *current = Looper() ? Looper()->CurrentMessage() : nullptr)
        current->FindInt32("raw_char", &raw);
    if ((mods & B_CONTROL_KEY) && raw == 'a') {
        SelectAll();
        return;
    }
    switch ((unsigned char)bytes[0]) {
    case B_UP_ARROW:
        if ((mods & B_COMMAND_KEY) || (mods & B_OPTION_KEY))
            fWindow->GoUp();
        else if (rows)
            Select(fCurrent < 0 ? rows - 1 : std::max(0, fCurrent - 1), shift, false);
        return;
    case B_DOWN_ARROW:
        if (rows)
            Select(fCurrent < 0 ? 0 : std::min(rows - 1, fCurrent + 1), shift, false);
        return;
    case B_PAGE_UP:
        if (rows)
            Select(std::max(0, fCurrent - page), shift, false);
        return;
    case B_PAGE_DOWN:
        if (rows)
            Select(std::min(rows - 1, std::max(0, fCurrent) + page), shift, false);
        return;
    case B_HOME:
        if (rows)
            Select(0, shift, false);
        return;
    case B_END:
        if (rows)
            Select(rows - 1, shift, false);
        return;
    case B_ENTER:
        if (fCurrent >= 0 && IsSelected(fCurrent) && Selection().size() == 1)
            fWindow->OpenEntry(fCurrent);
        else
            fWindow->Accept();
        return;
    case B_BACKSPACE:
        fWindow->GoUp();
        return;
    case B_ESCAPE:
        fWindow->Cancel();
        return;
    case B_TAB:
        return;
    default:
        break;
    }
    if ((unsigned char)bytes[0] >= 0x20 && !(mods & (B_CONTROL_KEY | B_COMMAND_KEY)))
        TypeToSelect(bytes, numBytes);
}

void PanelList::TypeToSelect(const char *bytes, int32 numBytes)
{
    bigtime_t now = system_time();
    if (now - fTypedAt > kTypeAheadPause)
        fTyped.clear();
    fTypedAt = now;
    fTyped.append(bytes, numBytes);
    const std::vector<PanelEntry> &entries = fWindow->fEntries;
    for (int32 i = 0; i < CountRows(); i++) {
        if (strncasecmp(entries[i].name.c_str(), fTyped.c_str(), fTyped.size()) == 0) {
            Select(i, false, false);
            return;
        }
    }
}

void PanelList::MessageReceived(BMessage *message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        float dx = 0, dy = 0;
        message->FindFloat("be:wheel_delta_x", &dx);
        message->FindFloat("be:wheel_delta_y", &dy);
        if (fBar)
            fBar->WheelMoved(0, dy != 0 ? dy : dx);
        return;
    }
    BView::MessageReceived(message);
}

void PanelList::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    Invalidate();
}

void PanelList::FrameResized(float, float)
{
    UpdateBar();
    Invalidate();
}

}  // namespace kit_private
