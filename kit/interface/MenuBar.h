#pragma once
// BMenuBar: the row of menu titles at the top of a window, and the tracking of open menus.
//
// Opening: a press on a title opens its menu; releasing on an item chooses it, releasing on the
// title leaves the menu open (click-release) so that a second click chooses; press-drag-release
// works across the bar and open submenus (tracked in screen coordinates, whichever window the
// pointer events arrive at). F10 opens the first menu from the keyboard; in open menus Up and
// Down select, Right opens a submenu or moves to the next menu of the bar, Left closes a submenu
// or moves to the previous menu, Enter chooses, Escape closes one level. Before any menu of the
// window opens, the window's MenusBeginning runs, so that live menus are rebuilt first.
//
// Shortcuts: InvokeShortcut, called by the window for keys with Command (Alt), finds the enabled
// item of any menu of the bar with that character and those modifiers (MenusBeginning first, so
// items that live menus make are found) and invokes it, without opening anything.
//
// Threads: the bar, its menus and their popup windows are driven by the bar's window thread.
// Popup windows forward their input to the bar's window as messages and never lock it.

#include <memory>

#include "kit/interface/Menu.h"

class MenuTracker;

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char *name,
             uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    virtual ~BMenuBar();

    // Opens the menu of title menuIndex as the keyboard does (sticky: it stays open without a
    // button held), selecting its first item when showMenu.
    void StartMenuBar(int32 menuIndex, bool sticky = true, bool showMenu = true,
                      BRect *special = nullptr);
    // Closes every open menu without choosing anything.
    void CloseMenus();
    bool IsTracking() const;
    // The open menus, from the bar's own menu outwards (tests, benchmarks).
    int32 CountOpenMenus() const;
    BMenu *OpenMenuAt(int32 index) const;

    // Invokes the enabled item whose shortcut is key (compared without case) with exactly the
    // modifiers Shift, Option and Control given (Command must be held). Answers whether one was
    // found.
    bool InvokeShortcut(uint32 key, uint32 modifiers);
    // Finds that item without invoking it (no MenusBeginning either).
    BMenuItem *FindShortcut(uint32 key, uint32 modifiers) const;

    // --- hooks ---
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage *dragMessage) override;
    void KeyDown(const char *bytes, int32 numBytes) override;
    // Losing the focus (a click elsewhere in the window) closes open menus.
    void MakeFocus(bool focus = true) override;
    void MessageReceived(BMessage *message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;

    static constexpr rgb_color kBarBackground = {216, 216, 216, 255};

private:
    friend class MenuTracker;
    friend class BMenu;
    friend class BMenuItem;
    void RegisterShortcuts(BMenu *menu);
    void RegisterShortcut(BMenuItem *item);

    std::unique_ptr<MenuTracker> fTracker;
};
