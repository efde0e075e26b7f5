// BMenuBar: the row of titles, its shortcuts, and the hand-over to the menu tracker.

#include "kit/interface/MenuBar.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/MenuItem.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/Window.h"

using namespace kit_private;

namespace {

// Connects the row of titles to its window and hands pointer and key input to a tracker, which
// knows what is open. Pointer events reach the tracker in screen coordinates, from the bar's own
// mouse hooks or as MENU_POINTER messages. Shortcuts take two steps: on attaching, or when items
// are added, keys are registered with the window; when MENU_SHORTCUT comes back, the item is
// looked up afresh in the current menus.
const uint32 kShortcutModifiers = B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY;

// Makes 'S' and 's' one key; Shift counts through the modifiers instead. Keys from 128 up pass
// unchanged, which keeps tolower within its range.
uint32 Fold(uint32 key)
{
    return key < 128 ? (uint32)tolower((int)key) : key;
}

float BarHeight()
{
    font_height fh;
    be_plain_font->GetHeight(&fh);
    return std::ceil(fh.ascent + fh.descent) + 5;
}

}  // namespace

BMenuBar::BMenuBar(BRect frame, const char *name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout, resizeToFit),
      fTracker(std::make_unique<MenuTracker>(this))
{
    SetViewColor(kBarBackground);
    // BarHeight counts pixels while ResizeTo takes bottom minus top: ascent 11.2 and descent 3.1
    // give 15 + 5 = 20 pixels, so a height of 19.
    if (resizeToFit && layout == B_ITEMS_IN_ROW)
        ResizeTo(frame.Width(), BarHeight() - 1);
}

// Tracking ends while this is still a whole BMenuBar; the BMenu destructor that follows deletes
// the items and submenus the tracker works with.
BMenuBar::~BMenuBar()
{
    fTracker->Cancel();
    fTracker.reset();
}

void BMenuBar::StartMenuBar(int32 menuIndex, bool, bool showMenu, BRect *)
{
    if (ItemAt(menuIndex) == nullptr || Window() == nullptr)
        return;
    fTracker->OpenFromKeyboard(menuIndex, showMenu);
}

void BMenuBar::CloseMenus()
{
    if (fTracker)
        fTracker->Cancel();
}

bool BMenuBar::IsTracking() const
{
    return fTracker && fTracker->IsActive();
}

int32 BMenuBar::CountOpenMenus() const
{
    return fTracker ? fTracker->CountOpen() : 0;
}

BMenu *BMenuBar::OpenMenuAt(int32 index) const
{
    return fTracker ? fTracker->OpenAt(index) : nullptr;
}

// --- shortcuts -------------------------------------------------------------------------------

namespace {

// Returns the first enabled match, depth first, so a disabled item does not hide a later one with
// the same key. An entry with a submenu is not matched itself, and a disabled submenu is skipped
// with all it holds.
BMenuItem *FindIn(const BMenu *menu, uint32 key, uint32 modifiers)
{
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem *item = menu->ItemAt(i);
        if (BMenu *sub = item->Submenu()) {
            if (!sub->IsEnabled())
                continue;
            if (BMenuItem *found = FindIn(sub, key, modifiers))
                return found;
            continue;
        }
        uint32 itemModifiers = 0;
        char shortcut = item->Shortcut(&itemModifiers);
        if (shortcut == 0 || !item->IsEnabled())
            continue;
        // Modifiers outside kShortcutModifiers are dropped on both sides, so the command key makes
        // no difference: 'S' with Shift matches 's' with Shift and Command, but not 's' with
        // Command alone.
        if (Fold((unsigned char)shortcut) == Fold(key) &&
            (itemModifiers & kShortcutModifiers) == (modifiers & kShortcutModifiers))
            return item;
    }
    return nullptr;
}

}  // namespace

BMenuItem *BMenuBar::FindShortcut(uint32 key, uint32 modifiers) const
{
    return FindIn(this, key, modifiers);
}

bool BMenuBar::InvokeShortcut(uint32 key, uint32 modifiers)
{
    BWindow *window = Window();
    // Live menus are rebuilt before anything is looked up, so that their items' shortcuts are
    // current (a document list, for one, makes its items in MenusBeginning).
    if (window && !IsTracking())
        window->MenusBeginning();
    BMenuItem *item = FindShortcut(key, modifiers);
    if (window && !IsTracking())
        window->MenusEnded();
    if (item == nullptr)
        return false;
    // The mark is set before Invoke sends the message.
    if (BMenu *menu = item->Menu(); menu && menu->IsRadioMode())
        item->SetMarked(true);
    item->Invoke();
    return true;
}

// Registers a key, not an item: the message carries key and modifiers and no pointer that could
// outlive the item. Without a window nothing happens; AttachedToWindow registers the whole tree
// later.
void BMenuBar::RegisterShortcut(BMenuItem *item)
{
    BWindow *window = Window();
    uint32 modifiers = 0;
    char shortcut = item ? item->Shortcut(&modifiers) : 0;
    if (window == nullptr || shortcut == 0)
        return;
    uint32 key = Fold((unsigned char)shortcut);
    modifiers &= kShortcutModifiers;
    // The first registration of a key stays, so attaching again adds no duplicate. Which item the
    // key means is decided in FindIn when it is pressed.
    if (window->HasShortcut(key, modifiers))
        return;
    BMessage *message = new BMessage(MENU_SHORTCUT);
    message->AddInt32("key", (int32)key);
    message->AddInt32("modifiers", (int32)modifiers);
    window->AddShortcut(key, modifiers, message, this);
}

void BMenuBar::RegisterShortcuts(BMenu *menu)
{
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem *item = menu->ItemAt(i);
        RegisterShortcut(item);
        if (item->Submenu())
            RegisterShortcuts(item->Submenu());
    }
}

// --- hooks -----------------------------------------------------------------------------------

void BMenuBar::AttachedToWindow()
{
    BWindow *window = Window();
    // A window that already has a key menu bar keeps it.
    if (window->KeyMenuBar() == nullptr)
        window->SetKeyMenuBar(this);
    RegisterShortcuts(this);
    // Alt+Escape opens the bar from the keyboard.
    if (!window->HasShortcut(B_ESCAPE, 0))
        window->AddShortcut(B_ESCAPE, 0, new BMessage(MENU_OPEN_KEY), this);
    ItemsChanged();
}

void BMenuBar::DetachedFromWindow()
{
    fTracker->Cancel();
    BWindow *window = Window();
    // Another bar may hold this role, so it is given up only if it is this one's.
    if (window && window->KeyMenuBar() == this)
        window->SetKeyMenuBar(nullptr);
}

void BMenuBar::MakeFocus(bool focus)
{
    BMenu::MakeFocus(focus);
    // Tracking takes its keys through this view's KeyDown, so it ends with the focus.
    if (!focus && fTracker && fTracker->IsActive())
        fTracker->Cancel();
}

void BMenuBar::Draw(BRect)
{
    LayoutItems();
    BRect b = Bounds();
    SetHighColor(kBarBackground);
    FillRect(b);
    SetHighColor(kBorder);
    StrokeLine(BPoint(b.left, b.bottom), BPoint(b.right, b.bottom));
    for (int32 i = 0; i < CountItems(); i++)
        ItemAt(i)->Draw();
}

void BMenuBar::MouseDown(BPoint where)
{
    fTracker->PointerDown(ConvertToScreen(where));
}

void BMenuBar::MouseMoved(BPoint where, uint32, const BMessage *)
{
    if (!fTracker->IsActive())
        return;
    // The hook is not passed the buttons, so they are read from the message being handled; without
    // one they count as released.
    int32 buttons = 0;
    if (BLooper *looper = Looper()) {
        if (BMessage *current = looper->CurrentMessage())
            current->FindInt32("buttons", &buttons);
    }
    fTracker->PointerMoved(ConvertToScreen(where), (uint32)buttons);
}

void BMenuBar::MouseUp(BPoint where)
{
    fTracker->PointerUp(ConvertToScreen(where));
}

void BMenuBar::KeyDown(const char *bytes, int32 numBytes)
{
    // The tracker is asked first; a key it does not take goes on to the ordinary handling.
    if (fTracker->IsActive() && fTracker->Key(bytes, numBytes))
        return;
    BMenu::KeyDown(bytes, numBytes);
}

void BMenuBar::MessageReceived(BMessage *message)
{
    switch (message->what) {
    case MENU_POINTER: {
        // The values start at zero in case the message lacks a field. The position is used as it
        // comes, already in screen coordinates.
        int32 code = 0, buttons = 0;
        float x = 0, y = 0, dy = 0;
        message->FindInt32("code", &code);
        message->FindInt32("buttons", &buttons);
        message->FindFloat("x", &x);
        message->FindFloat("y", &y);
        message->FindFloat("dy", &dy);
        BPoint screen(x, y);
        switch ((uint32)code) {
        case B_MOUSE_DOWN: fTracker->PointerDown(screen); break;
        case B_MOUSE_UP: fTracker->PointerUp(screen); break;
        case B_MOUSE_MOVED: fTracker->PointerMoved(screen, (uint32)buttons); break;
        case B_MOUSE_WHEEL_CHANGED: fTracker->Wheel(screen, dy); break;
        default: break;
        }
        return;
    }
    case MENU_SHORTCUT: {
        int32 key = 0, modifiers = 0;
        message->FindInt32("key", &key);
        message->FindInt32("modifiers", &modifiers);
        // Dropped while tracking, so a shortcut does not invoke an item while the user is in the
        // menus.
        if (!fTracker->IsActive())
            InvokeShortcut((uint32)key, (uint32)modifiers);
        return;
    }
    // The same key opens the first menu and, while tracking, closes the menus again; an empty bar
    // ignores it.
    case MENU_OPEN_KEY:
        if (fTracker->IsActive())
            fTracker->Cancel();
        else if (CountItems() > 0)
            fTracker->OpenFromKeyboard(0, true);
        return;
    case MENU_SCROLL_TICK:
        fTracker->ScrollTick();
        return;
    case B_KEY_DOWN: {
        // A key a popup got anyway (a window manager that gave it the keyboard).
        const char *bytes = nullptr;
        if (message->FindString("bytes", &bytes) == B_OK && bytes != nullptr)
            KeyDown(bytes, (int32)strlen(bytes));
        return;
    }
    default:
        BMenu::MessageReceived(message);
    }
}
