// BMenuItem and BSeparatorItem: state, the message sent, measuring and drawing.

#include "kit/interface/MenuItem.h"

#include <cctype>
#include <cmath>

#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"

using kit_private::PopupLock;

namespace {

// Holds the state of one menu entry, measures and draws it, and sends its message when it is
// chosen. Changes to the label, enabled state, mark or shortcut are written under the lock of the
// popup showing the menu, if one is open, and the menu then hears of them through ItemsChanged.
// Draw paints the selection background in the menu's view and hands over to DrawContent, which
// places text, mark, arrow and shortcut inside the item's frame. A separator is an item that stays
// disabled and has its own size and drawing.
const bigtime_t kInvokeTimeout = 5000000;
const rgb_color kText = {0, 0, 0, 255};
const rgb_color kTextSelected = {255, 255, 255, 255};
const rgb_color kTextDisabled = {150, 150, 150, 255};
const rgb_color kShortcutText = {96, 96, 96, 255};

}  // namespace

// The target starts out as an invalid messenger, which Invoke takes as the sign to use the bar's
// window. Command is masked out of the modifiers because it is implied for every shortcut;
// Shortcut() adds it again.
BMenuItem::BMenuItem(const char *label, BMessage *message, char shortcut, uint32 modifiers)
    : BInvoker(message, BMessenger()),
      fLabel(label ? label : ""),
      fShortcut(shortcut),
      fModifiers(modifiers & (B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY))
{
}

BMenuItem::BMenuItem(BMenu *submenu, BMessage *message)
    : BInvoker(message, BMessenger()), fSubmenu(submenu)
{
    // The back pointer lets the tracker tell which entry opened a menu, so it has to be set for as
    // long as the submenu hangs here.
    if (submenu) {
        fLabel = submenu->Name();
        submenu->fSuperitem = this;
    }
}

BMenuItem::~BMenuItem()
{
    // The item leaves its menu before anything of it is torn down, so the menu does not keep a
    // pointer to it.
    if (fMenu)
        fMenu->RemoveItem(this);
    delete fSubmenu;
}

void BMenuItem::SetLabel(const char *label)
{
    std::string text = label ? label : "";
    if (text == fLabel)
        return;
    {
        // The lock covers only the assignment, because the popup's own thread may be drawing this
        // label. It is released before the menu is notified. Without a menu, or with the menu
        // closed, nothing is locked.
        PopupLock hold(fMenu);
        fLabel = text;
    }
    if (fMenu)
        fMenu->ItemsChanged();
}

void BMenuItem::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    {
        PopupLock hold(fMenu);
        fEnabled = enabled;
    }
    if (fMenu)
        fMenu->ItemsChanged();
}

bool BMenuItem::IsEnabled() const
{
    // Both the item's own flag and the menu's must allow it, so disabling a menu disables its
    // items without touching their flags.
    if (!fEnabled)
        return false;
    return fMenu == nullptr || fMenu->IsEnabled();
}

void BMenuItem::SetMarked(bool marked)
{
    if (marked == fMarked)
        return;
    {
        PopupLock hold(fMenu);
        fMarked = marked;
    }
    if (fMenu) {
        // Only setting a mark concerns the menu's other items; clearing one leaves them as they
        // are.
        if (marked)
            fMenu->MarkChanged(this);
        fMenu->ItemsChanged();
    }
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    {
        PopupLock hold(fMenu);
        fShortcut = shortcut;
        fModifiers = modifiers & (B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY);
    }
    if (fMenu) {
        // RootBar is null for a menu that hangs from no bar, and then there is no shortcut table
        // to update.
        if (BMenuBar *bar = fMenu->RootBar())
            bar->RegisterShortcut(this);
        fMenu->ItemsChanged();
    }
}

char BMenuItem::Shortcut(uint32 *modifiers) const
{
    // Without a shortcut the modifiers come back as 0, not as a bare Command, so a caller can't
    // mistake it for a key combination.
    if (modifiers)
        *modifiers = fShortcut ? (fModifiers | B_COMMAND_KEY) : 0;
    return fShortcut;
}

status_t BMenuItem::Invoke(BMessage *message)
{
    if (!IsEnabled())
        return B_NOT_ALLOWED;
    BMessage *base = message ? message : Message();
    if (base == nullptr)
        return B_BAD_VALUE;
    // The fields are added to a copy, so repeated calls do not pile up "when", "source" and
    // "index" in the stored message.
    BMessage copy(*base);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("index", fMenu ? fMenu->IndexOf(this) : -1);
    BMessenger target = Messenger();
    if (!target.IsValid()) {
        // No target of its own: the window of the menu bar the item hangs from.
        BMenuBar *bar = fMenu ? fMenu->RootBar() : nullptr;
        BWindow *window = bar ? bar->Window() : nullptr;
        if (window == nullptr)
            return B_BAD_PORT_ID;
        target = BMessenger(window, window);
    }
    // Delivery is given up after five seconds (5000000 microseconds), so a target with a full
    // queue can't hold the caller for ever.
    return target.SendMessage(&copy, nullptr, kInvokeTimeout);
}

std::string BMenuItem::ShortcutText() const
{
    if (fShortcut == 0)
        return "";
    std::string text = "Alt+";
    if (fModifiers & B_CONTROL_KEY)
        text += "Ctrl+";
    if (fModifiers & B_OPTION_KEY)
        text += "Super+";
    if (fModifiers & B_SHIFT_KEY)
        text += "Shift+";
    unsigned char c = (unsigned char)fShortcut;
    switch (c) {
    case B_LEFT_ARROW: text += "\xE2\x86\x90"; break;   // ←
    case B_UP_ARROW: text += "\xE2\x86\x91"; break;     // ↑
    case B_RIGHT_ARROW: text += "\xE2\x86\x92"; break;  // →
    case B_DOWN_ARROW: text += "\xE2\x86\x93"; break;   // ↓
    case B_ESCAPE: text += "Esc"; break;
    case B_ENTER: text += "Enter"; break;
    case B_SPACE: text += "Space"; break;
    default:
        // Other control characters are shown in caret form: 0x02 plus '@' (0x40) gives 0x42, so
        // the text ends in "^B".
        if (c < 0x20)
            text += "^" + std::string(1, (char)(c + '@'));
        else
            text += (char)toupper(c);
    }
    return text;
}

void BMenuItem::GetContentSize(float *width, float *height)
{
    const BFont *font = be_plain_font;
    font_height fh;
    font->GetHeight(&fh);
    if (width)
        *width = std::ceil(font->StringWidth(fLabel.c_str()));
    // Six pixels are added to the rounded text height: ascent 10.2 and descent 2.6 give 13 + 6 =
    // 19.
    if (height)
        *height = std::ceil(fh.ascent + fh.descent) + 6;
}

void BMenuItem::Draw()
{
    if (fMenu == nullptr)
        return;
    BRect r = fMenu->ItemFrameInView(this);
    // A disabled item can carry the selection, as a disabled submenu entry does under the pointer,
    // but it is not highlighted.
    bool selected = fSelected && IsEnabled();
    if (selected) {
        fMenu->SetHighColor(BMenu::kSelectedBackground);
        fMenu->FillRect(r);
    }
    DrawContent();
}

void BMenuItem::DrawContent()
{
    BMenu *menu = fMenu;
    BRect r = menu->ItemFrameInView(this);
    bool selected = fSelected && IsEnabled();
    bool row = menu->Layout() == B_ITEMS_IN_ROW;
    font_height fh;
    menu->GetFontHeight(&fh);
    // Centres the text vertically. With top 0, Height() 18 (19 pixel rows), ascent 10.2 and
    // descent 2.6, this is (19 - 13) / 2 + 11 = 14.
    float baseline = std::floor(r.top + (r.Height() + 1 - std::ceil(fh.ascent + fh.descent)) / 2 +
                                std::ceil(fh.ascent));
    rgb_color ink = !IsEnabled() ? kTextDisabled : (selected ? kTextSelected : kText);
    menu->SetHighColor(ink);
    menu->SetLowColor(selected ? BMenu::kSelectedBackground : BMenu::kMenuBackground);
    float x = row ? r.left + 8 : r.left + 20;
    menu->DrawString(fLabel.c_str(), BPoint(x, baseline));
    if (row)
        return;

    if (fMarked) {
        // A check mark in the left column, two pixels thick.
        float mx = r.left + 5, my = std::floor((r.top + r.bottom) / 2);
        for (float d = 0; d <= 1; d++) {
            menu->StrokeLine(BPoint(mx, my - 1 + d), BPoint(mx + 2, my + 1 + d));
            menu->StrokeLine(BPoint(mx + 3, my + d), BPoint(mx + 8, my - 5 + d));
        }
    }
    if (fSubmenu) {
        // A small triangle pointing right.
        float ax = r.right - 10, ay = std::floor((r.top + r.bottom) / 2);
        // Four vertical strokes of 7, 5, 3 and 1 pixels make the triangle.
        for (float i = 0; i < 4; i++)
            menu->StrokeLine(BPoint(ax + i, ay - 3 + i), BPoint(ax + i, ay + 3 - i));
    } else if (fShortcut) {
        menu->SetHighColor(selected ? kTextSelected : (IsEnabled() ? kShortcutText : kTextDisabled));
        std::string text = ShortcutText();
        menu->DrawString(text.c_str(), BPoint(r.left + menu->fShortcutColumn, baseline));
    }
}

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr)
{
    // The call names the base class because this class's own SetEnabled ignores its argument and
    // would leave the item enabled.
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool) {}

void BSeparatorItem::GetContentSize(float *width, float *height)
{
    // Zero width keeps a separator from widening its menu.
    if (width)
        *width = 0;
    if (height)
        *height = 9;
}

void BSeparatorItem::Draw()
{
    BMenu *menu = Menu();
    if (menu == nullptr)
        return;
    BRect r = menu->ItemFrameInView(this);
    float y = std::floor((r.top + r.bottom) / 2);
    menu->SetHighColor(BMenu::kBorder);
    menu->StrokeLine(BPoint(r.left + 4, y), BPoint(r.right - 4, y));
    menu->SetHighColor(255, 255, 255);
    menu->StrokeLine(BPoint(r.left + 4, y + 1), BPoint(r.right - 4, y + 1));
}
