// The popup window of an open menu, and the tracking of open menus.

#include "kit/interface/MenuWindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "kit/app/Message.h"
#include "kit/app/MessageRunner.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "kit/interface/Screen.h"

using namespace kit_private;

namespace {

// Shows open menus in popup windows and turns pointer and key input into opening, scrolling,
// choosing and closing. A popup does no tracking itself: it sends pointer events, converted to
// screen coordinates, to the bar's window. The tracker keeps the open menus in fOpen, outermost
// first, and HitTest names a place by its level there, with -1 for the bar and -2 for anywhere
// else. A session runs from Begin to End, and fSticky says whether the menus stay open with no
// button held. The tracker's state belongs to the bar's window thread; a popup is locked while its
// menu is attached or detached.
const bigtime_t kScrollInterval = 40000;

// "where" of a pointer message: two floats of B_POINT_TYPE.
BPoint WhereOf(const BMessage *message)
{
    const void *data = nullptr;
    ssize_t size = 0;
    // The size is checked before the data is read as two floats; a missing or misshapen field
    // gives a default point.
    if (message->FindData("where", B_POINT_TYPE, &data, &size) != B_OK ||
        size != 2 * (ssize_t)sizeof(float))
        return BPoint();
    const float *xy = static_cast<const float *>(data);
    return BPoint(xy[0], xy[1]);
}

BRect ScreenFrame()
{
    // Without a valid screen frame, placement assumes 1024 by 768 pixels; the edges are inclusive,
    // hence 1023 and 767.
    BRect frame = BScreen().Frame();
    if (!frame.IsValid())
        frame = BRect(0, 0, 1023, 767);
    return frame;
}

// Accepts null, so hit results can be passed straight in. An enabled submenu entry passes too, so
// code that is about to choose an item must also test Submenu().
bool Selectable(const BMenuItem *item)
{
    return item != nullptr && item->IsEnabled() && dynamic_cast<const BSeparatorItem *>(item) == nullptr;
}

// Whether view is still somewhere in window (a focus view to give the keys back to).
bool InWindow(BWindow *window, BView *view)
{
    // Walks the view tree with an explicit stack and only compares addresses. The view asked about
    // is never dereferenced, since it may have been deleted while menus were open.
    std::vector<BView *> todo;
    for (int32 i = 0; i < window->CountChildren(); i++)
        todo.push_back(window->ChildAt(i));
    while (!todo.empty()) {
        BView *v = todo.back();
        todo.pop_back();
        if (v == view)
            return true;
        for (int32 i = 0; i < v->CountChildren(); i++)
            todo.push_back(v->ChildAt(i));
    }
    return false;
}

}  // namespace

// --- PopupLock -------------------------------------------------------------------------------

PopupLock::PopupLock(const BMenu *menu) : fWindow(menu ? menu->PopupWindow() : nullptr)
{
    // A failed lock clears fWindow, so the destructor unlocks only what was really locked.
    if (fWindow && !fWindow->Lock())
        fWindow = nullptr;
}

PopupLock::~PopupLock()
{
    if (fWindow)
        fWindow->Unlock();
}

// --- MenuWindow --------------------------------------------------------------------------------

MenuWindow::MenuWindow(BRect screenFrame, BMenuBar *bar)
    : BWindow(screenFrame, "menu", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_POPUP_WINDOW | B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_AVOID_FOCUS |
                  B_WILL_ACCEPT_FIRST_CLICK),
      fScreenFrame(screenFrame),
      fBar(bar, bar->Window())
{
}

MenuWindow::~MenuWindow() = default;

void MenuWindow::DispatchMessage(BMessage *message, BHandler *handler)
{
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
    case B_MOUSE_WHEEL_CHANGED: {
        // The bar's window tracks in screen coordinates; it is never waited for.
        BPoint screen = ConvertToScreen(WhereOf(message));
        // Fields that an event lacks go out as 0, so the receiver finds the same set for every
        // kind of pointer event.
        BMessage forward(MENU_POINTER);
        forward.AddInt32("code", (int32)message->what);
        forward.AddFloat("x", screen.x);
        forward.AddFloat("y", screen.y);
        int32 buttons = 0;
        message->FindInt32("buttons", &buttons);
        forward.AddInt32("buttons", buttons);
        float dy = 0;
        message->FindFloat("be:wheel_delta_y", &dy);
        forward.AddFloat("dy", dy);
        // A timeout of 0 means the popup's thread does not wait: if the bar's window can't take
        // the message at once, the event is dropped.
        fBar.SendMessage(&forward, nullptr, 0);
        return;
    }
    case B_KEY_DOWN:
        // Keys stay with the bar's window; one that arrives here anyway goes there.
        fBar.SendMessage(message, nullptr, 0);
        return;
    case B_QUIT_REQUESTED:
        return;  // a popup is closed by its tracker only
    default:
        BWindow::DispatchMessage(message, handler);
    }
}

// --- MenuTracker -------------------------------------------------------------------------------

MenuTracker::MenuTracker(BMenuBar *bar) : fBar(bar) {}

// Ends a session still running, which closes its popups. Without one, Cancel returns at once.
MenuTracker::~MenuTracker()
{
    Cancel();
}

MenuTracker::Hit MenuTracker::HitTest(BPoint screen) const
{
    // The innermost menu is asked first because a submenu overlaps its parent by a few pixels, and
    // the pointer belongs to the one on top.
    for (int32 level = CountOpen() - 1; level >= 0; level--) {
        BMenu *menu = fOpen[level];
        MenuWindow *popup = menu->PopupWindow();
        if (popup == nullptr)
            continue;
        BRect frame = popup->ScreenFrame();
        if (!frame.Contains(screen))
            continue;
        // The menu sits at (0, 0) in its popup, so subtracting the frame's corner gives menu
        // coordinates: screen (130, 245) in a popup at (100, 200) is (30, 45).
        BPoint local(screen.x - frame.left, screen.y - frame.top);
        BRect area = menu->ItemArea();
        int32 scroll = 0;
        // When the item area is smaller than the view, the strips above and below it are scroll
        // arrows. They report a direction and no item.
        if (area != menu->Bounds()) {
            if (local.y < area.top)
                scroll = -1;
            else if (local.y > area.bottom)
                scroll = 1;
        }
        return Hit{level, scroll ? nullptr : menu->HitItem(local), scroll};
    }
    BPoint local = fBar->ConvertFromScreen(screen);
    if (fBar->Bounds().Contains(local))
        return Hit{-1, fBar->HitItem(local), 0};
    return Hit{-2, nullptr, 0};
}

void MenuTracker::Begin()
{
    fActive = true;
    fSticky = false;
    BWindow *window = fBar->Window();
    // This hook can rebuild the menus, so item pointers found before Begin must be looked up again
    // after it. The focus is read afterwards, so a change made by the hook is respected.
    window->MenusBeginning();
    fOldFocus = window->CurrentFocus();
    // The keys come to the bar while menus are open (popups leave the keyboard with the window).
    if (fOldFocus != fBar)
        fBar->MakeFocus(true);
}

// Closes everything, restores the focus, and only then acts on the chosen item; null closes
// without choosing. Calling it with no session running does nothing.
void MenuTracker::End(BMenuItem *chosen)
{
    if (!fActive || fEnding)
        return;
    // Moving the focus away from the bar makes the bar close its menus, which can lead back here;
    // the flag turns that nested call into a no-op.
    fEnding = true;
    StopScroll();
    CloseFrom(0);
    fBar->Select(nullptr);
    BWindow *window = fBar->Window();
    fActive = false;
    if (window) {
        if (fOldFocus && fOldFocus != fBar && InWindow(window, fOldFocus))
            fOldFocus->MakeFocus(true);
        else if (fBar->IsFocus())
            fBar->BView::MakeFocus(false);
    }
    fOldFocus = nullptr;
    fPressTitle = nullptr;
    if (window)
        window->MenusEnded();
    fEnding = false;
    // By now no popup is open and the tracker is idle again. In radio mode the mark is set before
    // the message is sent, so the target finds the new state.
    if (chosen) {
        if (BMenu *menu = chosen->Menu(); menu && menu->IsRadioMode())
            chosen->SetMarked(true);
        chosen->Invoke();
    }
}

void MenuTracker::Cancel()
{
    End(nullptr);
}

// Closes the given menu and all menus opened from it, leaving outer ones alone: with three levels
// open, forgetting the middle one keeps level 0. A menu that isn't open is ignored.
void MenuTracker::Forget(BMenu *menu)
{
    auto it = std::find(fOpen.begin(), fOpen.end(), menu);
    if (it != fOpen.end())
        CloseFrom((int32)(it - fOpen.begin()));
}

void MenuTracker::Open(BMenu *menu, BPoint where, float avoid, bool isTitleMenu)
{
    // Selection and scrolling left from an earlier opening are cleared, and the layout is
    // invalidated so that the size asked for next reflects the present items.
    menu->fSelected = nullptr;
    for (int32 i = 0; i < menu->CountItems(); i++)
        menu->ItemAt(i)->fSelected = false;
    menu->fScroll = 0;
    menu->fLayoutValid = false;
    float w, h;
    menu->GetPreferredSize(&w, &h);
    BRect screen = ScreenFrame();
    float screenW = screen.Width() + 1, screenH = screen.Height() + 1;
    w = std::min(w, screenW);
    h = std::min(h, screenH);
    float x = where.x, y = where.y;
    // avoid: for a title's menu, the top of the bar (a menu that does not fit below opens above
    // it when it fits there); for a submenu, the left edge of its parent (it opens on that side
    // when it does not fit on the right).
    if (x + w - 1 > screen.right)
        x = isTitleMenu ? screen.right - w + 1 : avoid - w;
    // With screen.right 1023 and a menu 200 wide that would overrun it, a title's menu moves to
    // 824. A submenu whose avoid is 902 goes to 702 and ends at 901.
    x = std::max(x, screen.left);
    // For screen.bottom 767, y 700 and height 300, a title's menu with avoid 680 opens at 380 and
    // ends at 679, just above the title. If that space were missing it would start at 468.
    if (y + h - 1 > screen.bottom) {
        if (isTitleMenu && avoid - h >= screen.top)
            y = avoid - h;
        else
            y = screen.bottom - h + 1;
    }
    y = std::max(y, screen.top);
    x = std::floor(x);
    y = std::floor(y);
    BRect frame(x, y, x + w - 1, y + h - 1);

    menu->ResizeTo(w - 1, h - 1);
    menu->MoveTo(0, 0);
    MenuWindow *popup = new MenuWindow(frame, fBar);
    // The menu is attached and fWindow set under the lock and before Show, so the popup first
    // appears with its menu in place.
    popup->Lock();
    popup->AddChild(menu);
    menu->fWindow = popup;
    popup->Unlock();
    popup->Show();
    // The position in fOpen is the menu's level, so a submenu may be opened only after deeper
    // levels than its parent's are closed.
    fOpen.push_back(menu);
}

// Closes the given level and everything deeper, innermost first; level 0 closes all popups. The
// session itself goes on until End.
void MenuTracker::CloseFrom(int32 level)
{
    if (level < 0)
        level = 0;
    // An idle fScrollLevel is -1 and never matches; otherwise scrolling stops before its menu goes
    // away.
    if (fScrollLevel >= level)
        StopScroll();
    while (CountOpen() > level) {
        BMenu *menu = fOpen.back();
        fOpen.pop_back();
        MenuWindow *popup = menu->fWindow;
        // The popup's thread may be drawing the menu: its selection changes under its lock.
        if (popup)
            popup->Lock();
        if (menu->fSelected) {
            menu->fSelected->fSelected = false;
            menu->fSelected = nullptr;
        }
        if (popup) {
            // The menu is taken out first because a window deletes its children when it goes,
            // while the menu belongs to its item and will be opened again. Quit expects the lock
            // held and disposes of the window, so no Unlock follows.
            popup->RemoveChild(menu);
            menu->fWindow = nullptr;
            popup->Quit();
        }
    }
    // The entry that opened the closed level stays selected in the level below.
}

// A title that is null, disabled or without a submenu still closes the open menus and becomes the
// bar's selection, but opens nothing.
void MenuTracker::OpenTitle(BMenuItem *title, bool selectFirst)
{
    CloseFrom(0);
    fBar->Select(title);
    BMenu *menu = title ? title->Submenu() : nullptr;
    if (menu == nullptr || !title->IsEnabled())
        return;
    BRect r = fBar->ItemFrameInView(title);
    BPoint where = fBar->ConvertToScreen(BPoint(r.left, r.bottom + 1));
    // The menu starts one pixel below the title; the title's top is passed as the edge to stay
    // above if it has to open upwards.
    Open(menu, where, fBar->ConvertToScreen(BPoint(0, r.top)).y, true);
    if (selectFirst)
        SelectIn(0, Step(menu, nullptr, 1));
}

// The level must be open. Deeper ones are closed first, so the new menu lands at level + 1.
void MenuTracker::OpenSubmenu(int32 level, BMenuItem *entry, bool selectFirst)
{
    CloseFrom(level + 1);
    BMenu *parent = fOpen[level];
    BMenu *menu = entry->Submenu();
    if (menu == nullptr || !entry->IsEnabled())
        return;
    BRect frame = parent->PopupWindow()->ScreenFrame();
    BRect r = parent->ItemFrameInView(entry);
    // The submenu overlaps its parent by a few pixels, leaving no gap for the pointer to fall
    // through; frame.left + 2 gives the same overlap on the left side.
    Open(menu, BPoint(frame.right - 2, frame.top + r.top - 1), frame.left + 2, false);
    if (selectFirst)
        SelectIn(level + 1, Step(menu, nullptr, 1));
}

void MenuTracker::SelectIn(int32 level, BMenuItem *item)
{
    if (level < 0 || level >= CountOpen())
        return;
    BMenu *menu = fOpen[level];
    menu->Select(item);
    menu->ScrollToItem(item);
}

// The pointer is over item of level (or the empty part of that menu when item is null).
void MenuTracker::OverItem(int32 level, BMenuItem *item)
{
    // A deeper menu stays only while the pointer is on the entry that opened it.
    if (CountOpen() > level + 1) {
        BMenu *next = fOpen[level + 1];
        if (item == nullptr || next->Superitem() != item)
            CloseFrom(level + 1);
        else
            CloseFrom(level + 2);
    }
    // Submenu entries are selected even when disabled; separators and other disabled items clear
    // the selection.
    SelectIn(level, Selectable(item) || (item && item->Submenu()) ? item : nullptr);
    // Opens only if nothing deeper is open. With levels 0 to 2 open and the pointer on the entry
    // that opened level 1, level 2 was closed above and level 1 stays without being reopened.
    if (item && item->Submenu() && item->IsEnabled() && CountOpen() == level + 1)
        OpenSubmenu(level, item, false);
}

// Finds the next item the keys can land on, wrapping round at the ends. With from null it starts
// before the first or after the last item: for 5 items and direction -1, start is 5 and the first
// try is 4. If none fits, it returns from, which may be null.
BMenuItem *MenuTracker::Step(BMenu *menu, BMenuItem *from, int32 direction) const
{
    int32 count = menu->CountItems();
    if (count == 0)
        return nullptr;
    int32 start = from ? menu->IndexOf(from) : (direction > 0 ? -1 : count);
    for (int32 n = 1; n <= count; n++) {
        int32 i = ((start + direction * n) % count + count) % count;
        BMenuItem *item = menu->ItemAt(i);
        if (Selectable(item) || (item->Submenu() && item->IsEnabled()))
            return item;
    }
    return from;
}

// --- pointer ---------------------------------------------------------------------------------

void MenuTracker::PointerDown(BPoint screen)
{
    fLastPointer = fPressPoint = screen;
    fMovedSincePress = false;
    Hit hit = HitTest(screen);
    // With no menus open, only a press on an enabled title starts a session.
    if (!fActive) {
        if (hit.level != -1 || hit.item == nullptr || !hit.item->IsEnabled())
            return;
        Begin();
        // MenusBeginning may have rebuilt the bar: look again.
        hit = HitTest(screen);
        if (hit.level != -1 || hit.item == nullptr) {
            End(nullptr);
            return;
        }
        fPressTitle = hit.item;
        OpenTitle(hit.item, false);
        return;
    }
    if (hit.level == -1) {
        if (hit.item == nullptr || (hit.item == fBar->SelectedItem() && fSticky)) {
            End(nullptr);  // a second click on the open title, or on the bar's empty part
            return;
        }
        // This is another title, or the selected one while not sticky; the release then decides
        // whether the menu stays open.
        fPressTitle = hit.item;
        fSticky = false;
        if (hit.item != fBar->SelectedItem())
            OpenTitle(hit.item, false);
        return;
    }
    if (hit.level >= 0) {
        // Forgetting the title keeps the coming release from counting as a click on it. The press
        // only selects; choosing waits for the release.
        fPressTitle = nullptr;
        OverItem(hit.level, hit.item);
        return;
    }
    End(nullptr);
}

void MenuTracker::PointerMoved(BPoint screen, uint32)
{
    if (!fActive)
        return;
    fLastPointer = screen;
    // Small jitter still counts as a click: after a press at (50, 10), a move to (52, 11) changes
    // nothing, but (53, 10) makes it a drag until the next press.
    if (std::fabs(screen.x - fPressPoint.x) > 2 || std::fabs(screen.y - fPressPoint.y) > 2)
        fMovedSincePress = true;
    Hit hit = HitTest(screen);
    if (hit.level >= 0 && hit.scroll != 0) {
        StartScroll(hit.level, hit.scroll);
        return;
    }
    StopScroll();
    if (hit.level == -1) {
        // Moving along the bar switches menus with or without a button held. Over a disabled title
        // the current menu stays open.
        if (hit.item && hit.item != fBar->SelectedItem() && hit.item->IsEnabled())
            OpenTitle(hit.item, false);
        return;
    }
    if (hit.level >= 0) {
        OverItem(hit.level, hit.item);
        return;
    }
    // Outside every menu: the innermost menu keeps only a selection that leads somewhere open.
    if (CountOpen() > 0) {
        int32 last = CountOpen() - 1;
        BMenuItem *selected = fOpen[last]->SelectedItem();
        if (selected && !selected->Submenu())
            SelectIn(last, nullptr);
    }
}

void MenuTracker::PointerUp(BPoint screen)
{
    if (!fActive)
        return;
    fLastPointer = screen;
    StopScroll();
    // A release where the title was pressed is a click on the title, even when the menu opened
    // over it (a tall menu, or one moved to stay on the screen).
    if (fPressTitle && !fMovedSincePress) {
        fSticky = true;
        return;
    }
    Hit hit = HitTest(screen);
    // Only an enabled item without a submenu is chosen; the remaining cases decide whether the
    // menus stay open.
    if (hit.level >= 0 && hit.item && Selectable(hit.item) && !hit.item->Submenu()) {
        End(hit.item);
        return;
    }
    if (hit.level == -1 && hit.item != nullptr && hit.item == fPressTitle) {
        fSticky = true;  // click-release on a title: the menu stays open
        return;
    }
    if (hit.level >= 0) {
        fSticky = true;  // on a separator, a disabled item, a submenu entry or a scroll arrow
        return;
    }
    if (!fSticky)
        End(nullptr);  // a press-drag-release that ended outside the menus
}

void MenuTracker::Wheel(BPoint screen, float dy)
{
    Hit hit = HitTest(screen);
    if (!fActive || hit.level < 0)
        return;
    BMenu *menu = fOpen[hit.level];
    // One wheel unit moves three items: with dy 1 and an item height of 19, the offset grows by
    // 57.
    menu->SetScroll(menu->ScrollOffset() + dy * 3 * menu->ItemHeight());
}

void MenuTracker::StartScroll(int32 level, int32 direction)
{
    // Further moves over the same arrow keep the running timer; restarting it each time would hold
    // back the next tick.
    if (fScrollRunner && fScrollLevel == level && fScrollDirection == direction)
        return;
    fScrollLevel = level;
    fScrollDirection = direction;
    BMessage tick(MENU_SCROLL_TICK);
    // Ticks arrive as messages at the bar, 40000 microseconds apart or 25 a second, so scrolling
    // runs on the bar's thread.
    fScrollRunner = std::make_unique<BMessageRunner>(BMessenger(fBar, fBar->Window()), tick,
                                                     kScrollInterval);
    // Takes the first step at once. The level and direction must already be set, because
    // ScrollTick checks them.
    ScrollTick();
}

void MenuTracker::StopScroll()
{
    fScrollRunner.reset();
    // With the level at -1, a tick already queued finds nothing to scroll.
    fScrollLevel = -1;
    fScrollDirection = 0;
}

void MenuTracker::ScrollTick()
{
    if (!fActive || fScrollLevel < 0 || fScrollLevel >= CountOpen()) {
        StopScroll();
        return;
    }
    // A resting pointer sends no moves, so each tick tests its last known place again and stops
    // once that is no longer on the same arrow.
    Hit hit = HitTest(fLastPointer);
    if (hit.level != fScrollLevel || hit.scroll != fScrollDirection) {
        StopScroll();
        return;
    }
    BMenu *menu = fOpen[fScrollLevel];
    menu->SetScroll(menu->ScrollOffset() + fScrollDirection * menu->ItemHeight());
}

// --- keys --------------------------------------------------------------------------------------

void MenuTracker::OpenFromKeyboard(int32 index, bool selectFirst)
{
    // A bad index is turned away before Begin, so it neither runs the window's hook nor moves the
    // focus.
    if (fBar->ItemAt(index) == nullptr)
        return;
    if (!fActive)
        Begin();
    // Set after Begin, which clears it.
    fSticky = true;
    BMenuItem *title = fBar->ItemAt(index);  // after MenusBeginning, which may rebuild
    if (title == nullptr) {
        End(nullptr);
        return;
    }
    OpenTitle(title, selectFirst);
}

// Acts on the innermost open menu. False means no session is running or no bytes came; while menus
// are open every other key is consumed, even one that does nothing.
bool MenuTracker::Key(const char *bytes, int32 numBytes)
{
    if (!fActive || bytes == nullptr || numBytes <= 0)
        return false;
    fSticky = true;
    // This is -1 when the selected title has no open menu; selected is then null and only the bar
    // can be navigated.
    int32 level = CountOpen() - 1;
    BMenu *menu = level >= 0 ? fOpen[level] : nullptr;
    BMenuItem *selected = menu ? menu->SelectedItem() : nullptr;
    int32 titleIndex = fBar->IndexOf(fBar->SelectedItem());
    int32 titles = fBar->CountItems();
    unsigned char c = (unsigned char)bytes[0];
    switch (c) {
    case B_ESCAPE:
        if (level > 0)
            CloseFrom(level);
        else
            End(nullptr);
        return true;
    case B_DOWN_ARROW:
    case B_UP_ARROW:
        if (menu)
            SelectIn(level, Step(menu, selected, c == B_DOWN_ARROW ? 1 : -1));
        return true;
    case B_HOME:
    case B_END:
        // Starting from null makes Step search from the outer end: forwards finds the first usable
        // item, backwards the last.
        if (menu)
            SelectIn(level, Step(menu, nullptr, c == B_HOME ? 1 : -1));
        return true;
    case B_PAGE_UP:
    case B_PAGE_DOWN:
        if (menu) {
            // About a window's height of items at a time.
            int32 steps = std::max(1, (int32)(menu->ItemArea().Height() / menu->ItemHeight()) - 1);
            BMenuItem *item = selected;
            for (int32 i = 0; i < steps; i++) {
                BMenuItem *next = Step(menu, item, c == B_PAGE_DOWN ? 1 : -1);
                int32 at = menu->IndexOf(next), was = menu->IndexOf(item);
                if (item && (c == B_PAGE_DOWN ? at < was : at > was))
                    break;  // do not wrap
                item = next;
            }
            SelectIn(level, item);
        }
        return true;
    case B_RIGHT_ARROW:
        if (menu && selected && selected->Submenu() && selected->IsEnabled()) {
            OpenSubmenu(level, selected, true);
        } else if (titles > 0) {
            // Wraps past the last title: index 4 of 5 gives 0. With no title selected, -1 also
            // leads to the first.
            OpenTitle(fBar->ItemAt((titleIndex + 1) % titles), true);
        }
        return true;
    case B_LEFT_ARROW:
        if (level > 0)
            CloseFrom(level);
        else if (titles > 0)
            OpenTitle(fBar->ItemAt(((titleIndex < 0 ? 0 : titleIndex) - 1 + titles) % titles), true);
        return true;
    case B_ENTER:
    case B_SPACE:
        if (selected && selected->Submenu())
            OpenSubmenu(level, selected, true);
        else if (Selectable(selected))
            End(selected);
        return true;
    default:
        break;
    }
    if (menu && c >= 0x20) {
        // Type to select: the next item whose label starts with the character.
        int32 count = menu->CountItems();
        // The search begins after the selection and wraps, so typing a letter repeatedly steps
        // through the items starting with it.
        int32 start = selected ? menu->IndexOf(selected) : -1;
        for (int32 n = 1; n <= count; n++) {
            BMenuItem *item = menu->ItemAt((start + n) % count);
            const char *label = item->Label();
            // The comparison covers numBytes, so a character of several UTF-8 bytes must match as
            // a whole; ASCII letters match in either case.
            if ((Selectable(item) || item->Submenu()) && label[0] != '\0' &&
                strncasecmp(label, bytes, numBytes) == 0) {
                SelectIn(level, item);
                break;
            }
        }
        return true;
    }
    return true;
}
