#pragma once
// The views of the file panel's window (kit-private): buttons, the check box, the text fields
// and the list of entries. All of them run on the panel window's thread.

#include <string>
#include <vector>

#include "kit/interface/ScrollBar.h"
#include "kit/interface/TextView.h"
#include "kit/interface/View.h"

namespace kit_private {

class FilePanelWindow;
struct PanelEntry;

// Messages the views post to their window.
enum : uint32 {
    PANEL_UP = '_PUP',
    PANEL_HOME = '_PHM',
    PANEL_ACCEPT = '_PAC',
    PANEL_CANCEL = '_PCN',
    PANEL_HIDDEN = '_PHD',
    PANEL_PATH_ENTERED = '_PPE',
    PANEL_NAME_ENTERED = '_PNE',
    PANEL_REPLACE_ANSWER = '_PRA',
};

class PanelButton : public BView {
public:
    PanelButton(BRect frame, const char *name, const char *label, uint32 what, uint32 resizing);
    void SetLabel(const char *label);
    void SetDefault(bool isDefault);
    void Draw(BRect update) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage *drag) override;
    void MouseUp(BPoint where) override;

private:
    std::string fLabel;
    uint32 fWhat;
    bool fDefault = false;
    bool fPressed = false;
    bool fInside = false;
};

class PanelCheck : public BView {
public:
    PanelCheck(BRect frame, const char *name, const char *label, uint32 what, uint32 resizing);
    bool Value() const { return fValue; }
    void SetValue(bool value);
    void Draw(BRect update) override;
    void MouseDown(BPoint where) override;

private:
    std::string fLabel;
    uint32 fWhat;
    bool fValue = false;
};

// A text field that tells its window about Enter, Tab and Escape.
class PanelField : public BTextView {
public:
    PanelField(BRect frame, const char *name, uint32 enterWhat, uint32 resizing);
    void KeyDown(const char *bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void Draw(BRect update) override;
    void FrameResized(float width, float height) override;

private:
    uint32 fEnterWhat;
};

class PanelList;

class PanelBar : public BScrollBar {
public:
    PanelBar(BRect frame, PanelList *list);
    void ValueChanged(float value) override;

private:
    PanelList *fList;
};

class PanelList : public BView {
public:
    PanelList(BRect frame, FilePanelWindow *window, bool multiple);

    void SetBar(BScrollBar *bar) { fBar = bar; }
    // The window's entries changed: selection cleared, scrolled to the top.
    void Reload();
    int32 CountRows() const;
    bool IsSelected(int32 row) const;
    std::vector<int32> Selection() const;
    void Select(int32 row, bool extend, bool toggle);
    void SelectAll();
    int32 Current() const { return fCurrent; }
    float RowHeight() const { return fRowHeight; }
    // The row at point (view coordinates), or -1.
    int32 RowAt(BPoint point) const;
    void ScrollToRow(int32 row);
    void UpdateBar();

    void Draw(BRect update) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char *bytes, int32 numBytes) override;
    void MessageReceived(BMessage *message) override;
    void MakeFocus(bool focus = true) override;
    void FrameResized(float width, float height) override;

private:
    void TypeToSelect(const char *bytes, int32 numBytes);
    float Scroll() const;

    FilePanelWindow *fWindow;
    bool fMultiple;
    std::vector<bool> fSelected;
    int32 fCurrent = -1;
    int32 fAnchor = -1;
    float fRowHeight = 18;
    BScrollBar *fBar = nullptr;
    std::string fTyped;
    bigtime_t fTypedAt = 0;
};

}  // namespace kit_private
